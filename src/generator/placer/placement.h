// Placing a template's cells on the CLBs that its report picture marks: every carry chain
// climbing one slice column, the rest placed to keep the general routes short. The units
// behind it: slice_grid (the sites), placement_units (what moves), layout_cost (a layout
// and its cost, move by move), placement_search (the search), placer_settings (its
// numbers).
#pragma once

#include "generator/arithmetic/architecture.h"
#include "generator/placer/picture_marks.h"
#include "generator/placer/placer_settings.h"

namespace coefgen::generator {

// Gives every instance in the groups its site: each chain's bits two a slice up adjacent
// slices of one slice column (same grid column, same slice index), its lowest bit at the
// bottom; every marked CLB at least one instance, no slice outside the marks, at most the
// slice figure in use; and among such layouts one with short general routes (a search
// that is the same on every run for the same settings). Throws std::runtime_error when
// the groups do not fit.
void placeGroups(MultiplierNetlist& netlist, const PlacementGroups& groups,
                 const PictureMarks& marks, const PlacerSettings& settings = {});

// Gives every instance its site as placeGroups does, in a region of its own instead of a
// picture's marks (generator/region.h): from a first layout there, with at most as many
// slices as that layout uses, aiming at a share of its timing
// (PlacerSettings::ownRegionTimingPercent), and leaving CLBs of the region empty where it
// likes; the picture is drawn afterwards from the CLBs it occupies. Throws std::runtime_error when
// the groups do not fit the region, which is made to hold them.
void placeInOwnRegion(MultiplierNetlist& netlist, const PlacementGroups& groups,
                      const PlacerSettings& settings);

}  // namespace coefgen::generator
