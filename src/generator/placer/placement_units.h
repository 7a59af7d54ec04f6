// What the placer moves: units of half a slice (a table bit, an adder bit, a register),
// the carry chains they form, and the nets between them that cost route.
#pragma once

#include <vector>

#include "generator/arithmetic/architecture.h"

namespace coefgen::generator {

// A net as the placer sees it.
struct UnitNet {
    int driver = -1;                 // the unit that drives it, or -1 (a port, GND)
    std::vector<int> loads;          // the units it reaches on general inputs, each once
    bool feedsAdderOperand = false;  // one of them is an adder bit's half-sum LUT
};

struct PlacementUnits {
    std::vector<SliceHalf> units;              // per unit, its instances
    std::vector<std::vector<int>> chains;      // per chain, its bits' units from bit 0
    std::vector<int> loose;                    // the units in no chain
    std::vector<UnitNet> nets;                 // by net of the netlist
    std::vector<int> routedNets;               // the nets with a driving unit and loads
    std::vector<std::vector<int>> netsOfUnit;  // per unit, the routed nets it is on

    // The slices a chain takes: two bits a slice.
    int chainSlices(int chain) const;
    // The slices the units need at the fewest: their chains, the loose units in pairs.
    int fewestSlices() const;
};

// The units of the groups (the chains' bits first, then the loose ones) and their nets.
// Throws std::logic_error when an instance that occupies a site is in no group.
PlacementUnits readPlacementUnits(const MultiplierNetlist& netlist, const PlacementGroups& groups);

}  // namespace coefgen::generator
