// The multiplier architecture shared by all templates: one LUT4 table per needed bit of
// each digit's partial product, a tree of carry-chain adders, and for the pipelined style
// a register stage after every level of the tree.
#pragma once

#include <string_view>
#include <vector>

#include "netlist_model.h"

namespace coefgen::templategen {

// The instances that share one slice.
using SliceGroup = std::vector<int>;

struct PlacementGroups {
    // Each adder's slices, least significant bits first (registers of passed-through bits,
    // then the carry chain); they belong in consecutive slices of one grid column.
    std::vector<std::vector<SliceGroup>> chains;
    // Slices that may go anywhere.
    std::vector<SliceGroup> loose;
};

struct Architecture {
    Design design;
    PlacementGroups groups;
};

// The unplaced multiplier for an operand size of 8, 12, 16 or 20 bits.
Architecture buildArchitecture(std::string_view templateName, int operandSize, bool pipelined);

}  // namespace coefgen::templategen
