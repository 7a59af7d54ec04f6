// Where a cell stands on the device: a slice of a CLB, written in a netlist as the PLACE
// text "RrCc.Ss", and the distance general routing has to cover between two CLBs.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace coefgen::device {

// Row from 1 at the top, grid column from 1 at the left, slice 0 or 1.
struct SliceSite {
    int row = 0;
    int column = 0;
    int slice = 0;
    auto operator<=>(const SliceSite&) const = default;
};

// The largest row or column a PLACE text may name.
inline constexpr int kMaxGridIndex = 9999;

// "R3C2.S1".
std::string placeText(const SliceSite& site);
// "R3C2": the CLB of a site.
std::string clbText(int row, int column);
// The site of a PLACE text in exactly the form placeText writes (no leading zero, no
// blank, slice 0 or 1); nothing for any other text.
std::optional<SliceSite> parsePlaceText(std::string_view text);

// The span rule: general routing costs by the Manhattan distance in CLBs between the
// driver's CLB and the load's. Dedicated paths (carry, same slice), the clock, the
// constants and the ports are not general routes and have no span.
inline int clbDistance(const SliceSite& a, const SliceSite& b) {
    const int rows = a.row > b.row ? a.row - b.row : b.row - a.row;
    const int columns = a.column > b.column ? a.column - b.column : b.column - a.column;
    return rows + columns;
}

}  // namespace coefgen::device
