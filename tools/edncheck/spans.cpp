#include "edncheck/spans.h"

#include <algorithm>

#include "device/site.h"

namespace coefgen::edncheck {

bool isGeneralInput(CellKind kind, int pin) {
    std::string_view name = pinoutOf(kind).pins.at(pin).name;
    if (kind == CellKind::kCarryMux || kind == CellKind::kCarryXor) {
        return name != "CI";
    }
    return !(kind == CellKind::kDff && name == "C");
}

SpanReport routeSpans(const Netlist& netlist) {
    const Design& design = netlist.design;
    const auto& sites = netlist.sites;
    std::vector<NetSpan> perNet(design.nets.size());
    for (std::size_t net = 0; net < netlist.driver.size(); ++net) {
        const int driver = netlist.driver[net];
        if (driver >= 0 && sites[driver]) {  // constants have no place
            perNet[net].driver = driver;
        }
    }
    for (std::size_t i = 0; i < design.instances.size(); ++i) {
        if (!sites[i]) {
            continue;
        }
        const auto& pins = netlist.pinNet[i];
        for (std::size_t pin = 0; pin + 1 < pins.size(); ++pin) {
            NetSpan& measured = perNet[pins[pin]];
            if (measured.driver < 0 ||
                !isGeneralInput(netlist.kind(static_cast<int>(i)), static_cast<int>(pin))) {
                continue;
            }
            const int distance = device::clbDistance(*sites[measured.driver], *sites[i]);
            if (measured.farthestLoad < 0 || distance > measured.span) {
                measured.span = distance;
                measured.farthestLoad = static_cast<int>(i);
            }
        }
    }
    SpanReport report;
    for (std::size_t net = 0; net < perNet.size(); ++net) {
        if (perNet[net].farthestLoad < 0) {
            continue;
        }
        perNet[net].net = static_cast<int>(net);
        report.total += perNet[net].span;
        report.largest = std::max(report.largest, perNet[net].span);
        report.nets.push_back(perNet[net]);
    }
    std::stable_sort(report.nets.begin(), report.nets.end(),
                     [](const NetSpan& a, const NetSpan& b) { return a.span > b.span; });
    return report;
}

}  // namespace coefgen::edncheck
