#include "generator/placer/route_spans.h"

#include <algorithm>
#include <vector>

namespace coefgen::generator {

bool isGeneralInput(const Instance& instance, const Pin& pin) {
    if (instance.cell == CellKind::kCarryMux || instance.cell == CellKind::kCarryXor) {
        return pin.name != "CI";
    }
    return !(instance.cell == CellKind::kDff && pin.name == "C");
}

SpanFigures placedSpans(const MultiplierNetlist& netlist) {
    std::vector<int> driver(netlist.netNames.size(), -1);
    for (std::size_t i = 0; i < netlist.instances.size(); ++i) {
        if (netlist.instances[i].site) {
            driver[netlist.instances[i].output.net] = static_cast<int>(i);
        }
    }
    std::vector<int> span(netlist.netNames.size(), 0);
    for (const Instance& instance : netlist.instances) {
        for (const Pin& pin : instance.inputs) {
            const int from = driver[pin.net];
            if (from >= 0 && instance.site && isGeneralInput(instance, pin)) {
                span[pin.net] =
                    std::max(span[pin.net],
                             device::clbDistance(*netlist.instances[from].site, *instance.site));
            }
        }
    }
    SpanFigures figures;
    for (int value : span) {
        figures.total += value;
        figures.largest = std::max(figures.largest, value);
    }
    return figures;
}

}  // namespace coefgen::generator
