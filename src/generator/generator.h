// The generator as coefgen uses it: a multiplier of any input width and coefficient,
// generated, placed and written as an EDIF netlist, with the facts its report states.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generator/arithmetic/rounding.h"
#include "generator/arithmetic/widths.h"

namespace coefgen::generator {

struct GenerationRequest {
    int inputBits = 0;        // of x: kLeastInputBits ... kMostInputBits
    int coefficientBits = 0;  // 1 ... kMostCoefficientBits; y has inputBits + this many
    bool pipelined = false;
    std::int64_t coefficient = 0;  // held by coefficientBits in two's complement
    bool signedInput = true;
    // Made for this coefficient alone (arithmetic/sized_multiplier.h), y as wide as x * K
    // needs; coefficientBits plays no part.
    bool fitCoefficient = false;
    // y keeps the product's bits from this one up, rounded so; a lowest bit above 0, a
    // rounding other than down or a target period makes the netlist for K alone, as
    // fitCoefficient does.
    int lowestBit = 0;
    Rounding rounding = Rounding::kDown;
    // Pipelined only: the longest clock period (ps) the pipeline must meet under the device
    // model, made with the fewest stages that meet it; 0 for the default pipeline.
    int targetPeriod = 0;
};

// Thrown by generateMultiplier when no pipeline meets the target period; `fastest` is the
// shortest period (ps) the multiplier reaches.
struct UnreachablePeriod : std::invalid_argument {
    UnreachablePeriod(int fastestPeriod, const std::string& what)
        : std::invalid_argument(what), fastest(fastestPeriod) {}
    int fastest;
};

struct GeneratedMultiplier {
    std::string edifText;  // the netlist file, CR LF line ends
    int outputBits = 0;    // of y
    int stages = 0;        // DFFs on every path from x to y; 0 when combinatorial
    std::vector<std::pair<int, int>> occupiedClbs;  // row, grid column; in order
    int slices = 0;                                 // in use
    // Under the device model at grade -5, in ps: the clock period when pipelined, the
    // delay from x to y when combinatorial.
    int timing = 0;
};

// The multiplier for the request, its design cell named `designName` (an EDIF
// identifier). Throws std::invalid_argument for a width out of range or a coefficient
// that its width does not hold, UnreachablePeriod when the target period is.
GeneratedMultiplier generateMultiplier(const GenerationRequest& request,
                                       std::string_view designName);

// The shortest placed period of the pipelines of exactly `stages` stages that a target
// period may choose from for the pipelined request (INT_MAX when there is none): the
// default one and those of every stage budget.
int fastestWithStages(const GenerationRequest& request, int stages);

}  // namespace coefgen::generator
