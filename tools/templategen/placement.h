// Placing a template's cells on the CLBs that its report picture marks: every carry chain
// climbing one slice column, the rest placed to keep the general routes short.
#pragma once

#include <string_view>
#include <vector>

#include "templategen/architecture.h"

namespace coefgen::templategen {

struct PictureMarks {
    int sliceBudget = 0;
    // Per grid column (index 0 is column 1): its marked rows, from the top.
    std::vector<std::vector<int>> markedRows;
};

// Reads the marks and the slice figure of a report picture with `columns` grid columns.
// Throws std::runtime_error when the picture names no slice figure.
PictureMarks readPictureMarks(const std::vector<std::string_view>& pictureRows, int columns);

// Gives every instance in the groups its site: each chain's bits two a slice up adjacent
// slices of one slice column (same grid column, same slice index), its lowest bit at the
// bottom; every marked CLB at least one instance, no slice outside the marks, at most the
// slice figure in use; and among such layouts one with short general routes (a search
// that is the same on every run). Throws std::runtime_error when the groups do not fit.
void placeGroups(MultiplierNetlist& netlist, const PlacementGroups& groups,
                 const PictureMarks& marks);

struct SpanFigures {
    int largest = 0;
    int total = 0;
};

// The spans of a placed design in CLBs: per net, the largest Manhattan distance from its
// driver to a load on a general input (not CI, not a DFF's clock); nets that a port or
// GND drives count for nothing.
SpanFigures placedSpans(const MultiplierNetlist& netlist);

}  // namespace coefgen::templategen
