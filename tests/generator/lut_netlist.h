// A netlist of LUT4s alone, one a half slice, for the placer's tests: each group is one
// instance, a chain bit a half-sum LUT (fixed content), a loose one a table LUT.
#pragma once

#include <string>
#include <vector>

#include "generator/arithmetic/architecture.h"

namespace coefgen::generator::test {

struct LutNetlist {
    MultiplierNetlist netlist;
    PlacementGroups groups;

    int addLut(const std::string& name, bool halfSum) {
        Instance lut;
        lut.name = name;
        lut.cell = CellKind::kLut4;
        lut.role = halfSum ? LutRole::kFixed : LutRole::kTable;
        lut.output = {"O", static_cast<int>(netlist.netNames.size())};
        netlist.netNames.push_back(name + "_o");
        netlist.instances.push_back(lut);
        return static_cast<int>(netlist.instances.size()) - 1;
    }

    // Drives the load's first inputs from the drivers' outputs.
    void feed(int load, const std::vector<int>& drivers) {
        std::vector<Pin>& inputs = netlist.instances[load].inputs;
        inputs.clear();
        for (std::size_t pin = 0; pin < drivers.size(); ++pin) {
            inputs.push_back({device::primitiveCell(CellKind::kLut4).inputs[pin],
                              netlist.instances[drivers[pin]].output.net});
        }
    }
};

// Chains of the given bit counts, then `looseHalves` loose LUTs, none of them connected.
inline LutNetlist lutNetlist(const std::vector<int>& chainBits, int looseHalves) {
    LutNetlist luts;
    for (int bits : chainBits) {
        std::vector<SliceHalf> chain;
        for (int bit = 0; bit < bits; ++bit) {
            chain.push_back(
                {luts.addLut("h" + std::to_string(luts.netlist.instances.size()), true)});
        }
        luts.groups.chains.push_back(chain);
    }
    for (int i = 0; i < looseHalves; ++i) {
        luts.groups.loose.push_back(
            {luts.addLut("l" + std::to_string(luts.netlist.instances.size()), false)});
    }
    return luts;
}

}  // namespace coefgen::generator::test
