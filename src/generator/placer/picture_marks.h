// Where a template may stand: the CLBs that its report picture marks, the slice figure of
// its resource line, and the speed its performance line promises.
#pragma once

#include <string_view>
#include <vector>

namespace coefgen::generator {

struct PictureMarks {
    int sliceBudget = 0;
    // The period ("165MHz": 10^6 / 165 ps, rounded down) or delay ("13.5ns") the picture
    // promises, in ps; 0 when it names none.
    int promisedTime = 0;
    // Per grid column (index 0 is column 1): its marked rows, from the top.
    std::vector<std::vector<int>> markedRows;
    // A template's picture is drawn before its placement, so every mark must be occupied;
    // a generated multiplier's region (generator/region.h) is drawn after it, from what
    // is occupied, and may keep CLBs empty.
    bool everyMarkOccupied = true;
};

// Reads the marks, the slice figure and the promised speed of a report picture with
// `columns` grid columns.
// Throws std::runtime_error when the picture names no slice figure.
PictureMarks readPictureMarks(const std::vector<std::string_view>& pictureRows, int columns);

}  // namespace coefgen::generator
