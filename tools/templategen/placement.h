// Placing a template's slices on the CLBs that its report picture marks.
#pragma once

#include <string_view>
#include <vector>

#include "architecture.h"

namespace coefgen::templategen {

struct Floorplan {
    int sliceBudget = 0;
    // Per grid column (index 0 is column 1): its marked rows, from the top.
    std::vector<std::vector<int>> markedRows;
};

// Reads the marks and the slice figure of a report picture with `columns` grid columns.
Floorplan readFloorplan(const std::vector<std::string_view>& pictureRows, int columns);

// Gives every instance in the groups its site: each carry chain in consecutive slices of
// one column, every marked CLB at least one slice, no slice outside the marks. Throws
// std::runtime_error when the groups do not fit the floorplan.
void placeGroups(Design& design, const PlacementGroups& groups, const Floorplan& floorplan);

}  // namespace coefgen::templategen
