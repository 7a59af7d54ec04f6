/*
 * Turns the grouped instances of a netlist into numbered units, then works out which nets between
 * those units cost route. readPlacementUnits numbers the chain bits first and the loose halves
 * after them; readNets inverts that numbering to find the unit of an instance, and from it the
 * driver and loads of a net. Unit numbers are indices into `units`, and the other lists refer to
 * units by them.
 */
#include "generator/placer/placement_units.h"

#include <algorithm>
#include <stdexcept>

#include "generator/placer/route_spans.h"
#include "generator/placer/slice_grid.h"

namespace coefgen::generator {

namespace {

int addUnit(PlacementUnits& units, const SliceHalf& instances) {
    units.units.push_back(instances);
    return static_cast<int>(units.units.size()) - 1;
}

void readNets(PlacementUnits& units, const MultiplierNetlist& netlist) {
    std::vector<int> unitOf(netlist.instances.size(), -1);
    for (std::size_t unit = 0; unit < units.units.size(); ++unit) {
        for (int instance : units.units[unit]) {
            unitOf.at(instance) = static_cast<int>(unit);
        }
    }
    units.nets.assign(netlist.netNames.size(), {});
    for (std::size_t i = 0; i < netlist.instances.size(); ++i) {
        const Instance& instance = netlist.instances[i];
        // Only a cell that occupies no site may stay outside the units; the net it drives keeps
        // driver -1 and so is never routed.
        if (unitOf[i] < 0 && device::primitiveCell(instance.cell).occupiesSite) {
            throw std::logic_error("instance in no placement group: " + instance.name);
        }
        if (unitOf[i] >= 0) {
            units.nets[instance.output.net].driver = unitOf[i];
        }
    }
    // A second pass, because an instance can read a net whose driver comes later in the netlist.
    for (std::size_t i = 0; i < netlist.instances.size(); ++i) {
        const Instance& instance = netlist.instances[i];
        for (const Pin& pin : instance.inputs) {
            UnitNet& net = units.nets[pin.net];
            if (unitOf[i] < 0 || net.driver < 0 || !isGeneralInput(instance, pin)) {
                continue;
            }
            if (std::find(net.loads.begin(), net.loads.end(), unitOf[i]) == net.loads.end()) {
                net.loads.push_back(unitOf[i]);
            }
            // Set outside the duplicate check, since an earlier pin of the same unit may already
            // have entered it as a load.
            if (instance.cell == CellKind::kLut4 && instance.role == LutRole::kFixed) {
                net.feedsAdderOperand = true;
            }
        }
    }
    units.netsOfUnit.assign(units.units.size(), {});
    for (std::size_t n = 0; n < units.nets.size(); ++n) {
        const UnitNet& net = units.nets[n];
        if (net.driver < 0 || net.loads.empty()) {
            continue;
        }
        units.routedNets.push_back(static_cast<int>(n));
        auto touch = [&](int unit) {
            auto& list = units.netsOfUnit[unit];
            // Nets come in ascending order, so looking at the last entry is enough to list a unit
            // once when it both drives and loads net n.
            if (list.empty() || list.back() != static_cast<int>(n)) {
                list.push_back(static_cast<int>(n));
            }
        };
        touch(net.driver);
        for (int load : net.loads) {
            touch(load);
        }
    }
}

}  // namespace

int PlacementUnits::chainSlices(int chain) const {
    // Rounds up: five bits at two a slice give (5 + 2 - 1) / 2 = 3 slices.
    return (static_cast<int>(chains[chain].size()) + kSlotsPerSite - 1) / kSlotsPerSite;
}

int PlacementUnits::fewestSlices() const {
    int slices = (static_cast<int>(loose.size()) + kSlotsPerSite - 1) / kSlotsPerSite;
    for (std::size_t chain = 0; chain < chains.size(); ++chain) {
        slices += chainSlices(static_cast<int>(chain));
    }
    return slices;
}

PlacementUnits readPlacementUnits(const MultiplierNetlist& netlist, const PlacementGroups& groups) {
    PlacementUnits units;
    for (const auto& chain : groups.chains) {
        std::vector<int> bits;
        for (const SliceHalf& bit : chain) {
            bits.push_back(addUnit(units, bit));
        }
        units.chains.push_back(std::move(bits));
    }
    for (const SliceHalf& half : groups.loose) {
        units.loose.push_back(addUnit(units, half));
    }
    // Must follow both loops, as it needs the complete list of units.
    readNets(units, netlist);
    return units;
}

}  // namespace coefgen::generator
