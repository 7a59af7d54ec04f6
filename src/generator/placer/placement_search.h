// The search for a layout: the chain layouts ranked by the routes between chains, then
// from each of the best a threshold-accepting search over moves of half slices, slices
// and chains.
#pragma once

#include <vector>

#include "generator/placer/path_timing.h"
#include "generator/placer/placement_units.h"
#include "generator/placer/placer_settings.h"
#include "generator/placer/slice_grid.h"

namespace coefgen::generator {

// The slot of every unit (by unit) in the cheapest layout found that keeps every rule of
// the picture: each chain up one slice column from its lowest bit, every marked CLB
// occupied, at most the slice figure in use. The same on every run and machine for the
// same settings. Routes cost by `timing`'s measure too (see LayoutCost). Throws
// std::runtime_error when a chain fits no slice column or no layout keeps the rules.
std::vector<int> searchLayout(const SliceGrid& grid, const PlacementUnits& units,
                              const PlacerSettings& settings, PathTiming& timing);

// Where a search begins: every chain's place, and the slot of every loose unit (by unit;
// the chain bits' entries are ignored), one that keeps every rule of the grid.
struct LayoutStart {
    std::vector<ChainPlace> chainPlaces;
    std::vector<int> unitSlots;
};

// As searchLayout, from one given start instead of the ranked chain layouts.
std::vector<int> searchLayoutFrom(const SliceGrid& grid, const PlacementUnits& units,
                                  const PlacerSettings& settings, PathTiming& timing,
                                  const LayoutStart& start);

}  // namespace coefgen::generator
