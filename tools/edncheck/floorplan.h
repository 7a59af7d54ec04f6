// edncheck --floorplan FILE.svg: a drawing of the placed macro, for the eye.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "edncheck/netlist.h"

namespace coefgen::edncheck {

// The number of routes drawn: the longest ones, each labelled with its span.
inline constexpr int kDrawnRoutes = 10;

// An SVG picture: the CLB grid (the picture's `marks` shaded, the other CLBs dashed, rows
// from 1 at the top as the report draws them), a box for every used slice (S0, S1) listing
// its cells (outlined in red outside the marks), one arrow per carry chain through its
// slices from its first bit, the kDrawnRoutes longest general routes of at least one CLB
// from driver to farthest load labelled with their span, and the critical path of the
// timing analysis, from the left edge where x enters to the right edge where y leaves,
// labelled with its delay. Labels stand off the slice boxes; names are drawn over lines.
std::string floorplanSvg(const Netlist& netlist, const std::set<ClbSite>& marks,
                         std::string_view title);

}  // namespace coefgen::edncheck
