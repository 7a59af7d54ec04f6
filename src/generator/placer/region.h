// Where a generated multiplier stands. No picture comes before it, as one does for a
// template: the placer gets a rectangle of CLBs chosen for its units and a first layout in
// it, and the report's picture is drawn afterwards from the CLBs it occupies.
#pragma once

#include "generator/placer/picture_marks.h"
#include "generator/placer/placement_search.h"
#include "generator/placer/placement_units.h"
#include "generator/placer/slice_grid.h"

namespace coefgen::generator {

// A rectangle from R1C1, every CLB of it marked and none needing to be occupied: as many
// rows as the tallest carry chain has slices (about square without chains), and enough
// grid columns for a slice column per chain and for the slices the units need at the
// fewest with a quarter to spare. The slice budget is every slice of it.
PictureMarks regionFor(const PlacementUnits& units);

// A first layout that keeps the grid's rules (it never needs every CLB occupied): the
// chains widest first, each at the place whose routes to the chains placed before it are
// the shortest (the first such place of SliceGrid::chainPlaces on a tie); then the loose
// units, those sharing a net with a placed unit first, each in the free slot nearest to
// the placed units it shares nets with. Throws std::runtime_error when a chain finds no
// place or a unit no slot.
LayoutStart firstLayout(const SliceGrid& grid, const PlacementUnits& units,
                        const PlacerSettings& settings);

}  // namespace coefgen::generator
