// The multiplier architecture shared by all templates: one LUT4 table per needed bit of
// each digit's partial product, a tree of carry-chain adders, and for the pipelined style
// a register stage after every level of the tree; the 20-bit pipeline cuts its sums into
// low and high chains, its carries passed on from stage to stage.
#pragma once

#include <string_view>
#include <vector>

#include "templategen/netlist_model.h"

namespace coefgen::templategen {

// The instances of one bit, which fill half a slice: a table bit's LUT4 and its DFF, an
// adder bit's half-sum LUT4, CARRY_MUX, CARRY_XOR and DFF, or one register.
using SliceHalf = std::vector<int>;

struct PlacementGroups {
    // Each adder's carry bits, least significant first; two a slice, they climb one slice
    // column from the bottom.
    std::vector<std::vector<SliceHalf>> chains;
    // Bits that may go anywhere.
    std::vector<SliceHalf> loose;
};

struct Architecture {
    MultiplierNetlist netlist;
    PlacementGroups groups;
};

// x is read in digits of this many bits, each one table; the report picture has one grid
// column per digit.
inline constexpr int kDigitBits = 4;

// The unplaced multiplier for one of the catalogue's operand sizes (device::kOperandSizes).
// Throws std::invalid_argument for any other size.
Architecture buildArchitecture(std::string_view templateName, int operandSize, bool pipelined);

}  // namespace coefgen::templategen
