#include "spans.h"

#include <algorithm>
#include <cstdlib>

namespace coefgen::edncheck {

bool isGeneralInput(CellKind kind, int pin) {
    std::string_view name = primitiveOf(kind).pins.at(pin).name;
    if (kind == CellKind::kCarryMux || kind == CellKind::kCarryXor) {
        return name != "CI";
    }
    return !(kind == CellKind::kDff && name == "C");
}

int clbDistance(const SliceSite& a, const SliceSite& b) {
    return std::abs(a.row - b.row) + std::abs(a.column - b.column);
}

SpanReport measureSpans(const Design& design, const CheckResult& checked) {
    std::vector<NetSpan> perNet(design.nets.size());
    const std::vector<int> drivers = netDrivers(design, checked);
    for (std::size_t net = 0; net < drivers.size(); ++net) {
        if (drivers[net] >= 0 && checked.sites[drivers[net]]) {  // constants have no place
            perNet[net].driver = drivers[net];
        }
    }
    for (std::size_t i = 0; i < design.instances.size() && i < checked.pinNet.size(); ++i) {
        const auto& kind = design.instances[i].kind;
        if (!kind || !checked.sites[i]) {
            continue;
        }
        const auto& pins = checked.pinNet[i];
        for (std::size_t pin = 0; pin + 1 < pins.size(); ++pin) {
            const int net = pins[pin];
            if (net < 0 || !isGeneralInput(*kind, static_cast<int>(pin))) {
                continue;
            }
            NetSpan& measured = perNet[net];
            if (measured.driver < 0) {
                continue;
            }
            const int distance = clbDistance(*checked.sites[measured.driver], *checked.sites[i]);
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
