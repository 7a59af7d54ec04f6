// Reading a multiplier's coefficient and input mode back from the netlist itself, proving
// that function, and finding the partial-product LUT that spoils it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "design.h"

namespace coefgen::edncheck {

// A multiplier's function: y = x * coefficient, x read signed or unsigned.
struct Multiplication {
    long long coefficient = 0;
    bool signedInput = true;

    bool operator==(const Multiplication&) const = default;
};

// What y at x = 1 and at x = 2^(N-1) (only the top bit set) say about the netlist. If any
// coefficient and mode explain it, these are the ones: x = 1 gives K in both modes, and
// the top bit weighs +2^(N-1) unsigned but -2^(N-1) signed, which differ unless K = 0.
struct InferredFunction {
    long long coefficient = 0;        // y at x = 1, read as a 2N-bit two's-complement number
    bool coefficientInRange = false;  // within the signed range of N bits
    bool fitsSigned = false;          // y at the top bit is x * K with x signed
    bool fitsUnsigned = false;        // ... with x unsigned (both when K = 0)
};

// The check result must be wired and name the template (so must it for all below).
InferredFunction inferFunction(const Design& design, const CheckResult& checked);

// The function that most inputs with a single non-zero digit agree on: what the netlist
// was meant to compute even where a LUT is wrong. None when no coefficient in range is
// shown by more than one such input.
std::optional<Multiplication> likelyFunction(const Design& design, const CheckResult& checked);

// A partial-product LUT that disagrees with the tables of a function.
struct StrayLut {
    std::string instance;
    std::string init;
    int table = 0;  // 1 = the least significant digit of x
    // Where putting one word of the table into this LUT alone mends every x whose other
    // digits are 0: that word. Otherwise the LUT's INIT is none of the table's words, and
    // this is empty.
    std::string neededWord;
};

// The LUT4s that take one digit of x on I0 ... I3 (directly or through DFFs) and
// disagree with that digit's table for the function, in the order of the digits and of
// the netlist.
std::vector<StrayLut> straysFrom(const Design& design, const CheckResult& checked,
                                 const Multiplication& function);

struct FunctionProof {
    std::vector<std::string> lines;     // what was read and shown to hold
    std::vector<std::string> failures;  // each a line of its own
    // The function expected, or the one read from a netlist that computes it; none when
    // the netlist computes no product and none was expected.
    std::optional<Multiplication> function;
};

// Proves y = x * K for every x, for the expected function or, without one, for the one
// read from the netlist; for a pipelined netlist also on a random clocked stream. A
// failure says which function the netlist computes instead, or which partial-product LUT
// disagrees with the function most inputs show.
FunctionProof proveMultiplier(const Design& design, const CheckResult& checked,
                              const std::optional<Multiplication>& expected, std::uint64_t seed,
                              int clocks);

}  // namespace coefgen::edncheck
