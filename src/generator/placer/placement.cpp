#include "generator/placer/placement.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "generator/placer/path_timing.h"
#include "generator/placer/placement_search.h"
#include "generator/placer/placement_units.h"
#include "generator/placer/region.h"
#include "generator/placer/slice_grid.h"

namespace coefgen::generator {

namespace {

// Gives every instance of every unit the site of its slot.
void applyLayout(MultiplierNetlist& netlist, const SliceGrid& grid, const PlacementUnits& units,
                 const std::vector<int>& unitSlots) {
    for (std::size_t unit = 0; unit < units.units.size(); ++unit) {
        const device::SliceSite& site = grid.site(siteOfSlot(unitSlots[unit]));
        for (int instance : units.units[unit]) {
            netlist.instances.at(instance).site = site;
        }
    }
    for (const Instance& instance : netlist.instances) {
        if (device::primitiveCell(instance.cell).occupiesSite && !instance.site) {
            throw std::runtime_error("instance without a site: " + instance.name);
        }
    }
}

}  // namespace

void placeGroups(MultiplierNetlist& netlist, const PlacementGroups& groups,
                 const PictureMarks& marks, const PlacerSettings& settings) {
    const SliceGrid grid(marks);
    const PlacementUnits units = readPlacementUnits(netlist, groups);
    if (units.fewestSlices() > grid.sliceBudget()) {
        throw std::runtime_error("the design needs " + std::to_string(units.fewestSlices()) +
                                 " slices, the figure allows " +
                                 std::to_string(grid.sliceBudget()));
    }
    PathTiming timing(netlist, units, grid.columns());
    applyLayout(netlist, grid, units, searchLayout(grid, units, settings, timing));
}

void placeInOwnRegion(MultiplierNetlist& netlist, const PlacementGroups& groups,
                      const PlacerSettings& settings) {
    const PlacementUnits units = readPlacementUnits(netlist, groups);
    if (units.units.empty()) {
        return;  // wires and constants alone: a multiplier sized to K = 0 or 2^k
    }
    PictureMarks region = regionFor(units);
    const LayoutStart start = firstLayout(SliceGrid(region), units, settings);
    // The search may use no more slices than the first layout: it keeps or lowers the
    // slice figure.
    std::vector<bool> used(region.sliceBudget, false);
    region.sliceBudget = 0;
    for (int slot : start.unitSlots) {
        if (!used[siteOfSlot(slot)]) {
            used[siteOfSlot(slot)] = true;
            ++region.sliceBudget;
        }
    }
    // No picture promises a speed: the search aims below what the first layout gives.
    PathTiming timing(netlist, units, static_cast<int>(region.markedRows.size()));
    {
        const SliceGrid first(region);
        std::vector<device::SliceSite> sites;
        for (int slot : start.unitSlots) {
            sites.push_back(first.site(siteOfSlot(slot)));
        }
        region.promisedTime = timing.measure(sites) * settings.ownRegionTimingPercent / 100;
    }
    const SliceGrid grid(region);
    applyLayout(netlist, grid, units, searchLayoutFrom(grid, units, settings, timing, start));
}

}  // namespace coefgen::generator
