// edncheck --floorplan FILE.svg: a drawing of the placed macro, for the eye.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "edncheck/netlist.h"

namespace coefgen::edncheck {

// The number of routes drawn: the longest ones, each labelled with its span.
inline constexpr int kDrawnRoutes = 10;

// An SVG picture: the CLB grid (the picture's `marks` outlined, rows from 1 at the top as
// the report draws them), a box for every used slice listing its cells, one arrow per
// carry chain through its slices from its first bit, and the kDrawnRoutes longest general
// routes as lines from driver to farthest load labelled with their span.
std::string floorplanSvg(const Netlist& netlist, const std::set<ClbSite>& marks,
                         std::string_view title);

}  // namespace coefgen::edncheck
