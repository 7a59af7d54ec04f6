/*
 * Places a design by gathering its instances into units, searching for a slot for each unit, and
 * giving the slot's slice to each instance of that unit. Capacity is tested before the search and
 * missing sites after it; either failure throws.
 */
#include "templategen/placement.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "templategen/path_timing.h"
#include "templategen/placement_search.h"
#include "templategen/placement_units.h"
#include "templategen/slice_grid.h"

namespace coefgen::templategen {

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
    const std::vector<int> unitSlots = searchLayout(grid, units, settings, timing);
    // unitSlots runs parallel to units.units, so one index serves both.
    for (std::size_t unit = 0; unit < units.units.size(); ++unit) {
        const device::SliceSite& site = grid.site(siteOfSlot(unitSlots[unit]));
        for (int instance : units.units[unit]) {
            netlist.instances.at(instance).site = site;
        }
    }
    // Finds instances that no unit covered; cells that occupy no site may stay without one. The
    // netlist already holds the new sites when this throws.
    for (const Instance& instance : netlist.instances) {
        if (device::primitiveCell(instance.cell).occupiesSite && !instance.site) {
            throw std::runtime_error("instance without a site: " + instance.name);
        }
    }
}

}  // namespace coefgen::templategen
