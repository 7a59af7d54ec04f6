// Every x of a netlist's operand size against y = x * K: the netlist compiled to word
// operations over 256 lanes (x bits 0 ... 7 vary across the lanes), the x bits above
// them counted through, the work shared among threads.
#pragma once

#include <cstdint>
#include <optional>

#include "edncheck/netlist.h"

namespace coefgen::edncheck {

struct InputComparison {
    std::uint64_t inputs = 0;      // every x: 2^N
    std::uint64_t mismatches = 0;  // the x whose y is not x * K
    // The first of them (the smallest bit pattern), with the y it gives and the one
    // wanted, as bit patterns of y.
    std::optional<std::uint64_t> firstX;
    std::uint64_t firstY = 0;
    std::uint64_t firstWanted = 0;
};

// Compares y with the W-bit two's-complement form of x * K, the DFFs passing D straight
// through, for every x, x read signed or unsigned. `threads` 0: one per core.
InputComparison compareEveryInput(const Netlist& netlist, long long coefficient, bool signedInput,
                                  int threads = 0);

}  // namespace coefgen::edncheck
