// Self-checking test benches for the models that edncheck writes: the bench drives x on
// every clock, checks each y against x * K (or its rounded bits from L up) computed by the
// simulator's own arithmetic at the pipeline's latency, stops with failure at the first
// wrong product, and reports how many it checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "edncheck/hdl_models.h"
#include "edncheck/multiplication.h"

namespace coefgen::edncheck {

struct BenchRequest {
    std::string modelName;   // the entity or module, as the model names it
    std::string sourceName;  // the netlist the model was written from
    int operandSize = 8;
    int outputWidth = 16;  // of y
    int latency = 0;       // clocks from x to y; 0 for a combinatorial model (no clk port)
    Multiplication function;
    std::uint64_t seed = 1;  // of the random inputs where not every x is tried
};

// The inputs a bench presents, in order: every x up to 16 bits; for 20 bits the corners
// (ends of the range, single bits, every digit value alone) and 4096 random x.
std::vector<std::uint32_t> benchInputs(int operandSize, std::uint64_t seed);

// The text of the bench in the language.
std::string testBench(const BenchRequest& request, HdlLanguage language);

}  // namespace coefgen::edncheck
