#include "edncheck/timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "device/site.h"
#include "timing/time_text.h"

namespace coefgen::edncheck {

namespace {

// "meets" or "misses by 0.02 ns": a figure against an allowed time, both in ns. A miss
// shows at least 0.01, so that it never reads as none.
std::string verdict(double figure, double allowed) {
    const double excess = figure - allowed;
    if (excess <= 1e-9) {
        return "meets";
    }
    return "misses by " + timing::roundedNanosecondsText(std::max(excess, 0.01)) + " ns";
}

const char* figureName(const TimingAnalysis& analysis) {
    return analysis.pipelined ? "period" : "delay";
}

}  // namespace

std::optional<TimingView> timingView(const Netlist& netlist, int pictureWidth) {
    const Design& design = netlist.design;
    TimingView view;
    view.pipelined = netlist.identity.pipelined;
    view.width = pictureWidth;
    view.inputBits = static_cast<int>(netlist.xNets().size());
    std::vector<int> cellOf(design.instances.size(), -1);
    for (std::size_t i = 0; i < design.instances.size(); ++i) {
        if (!pinoutOf(design.instances[i].kind).placed) {
            continue;
        }
        if (!netlist.sites[i]) {
            return std::nullopt;
        }
        cellOf[i] = static_cast<int>(view.cells.size());
        view.cells.push_back(
            {netlist.kind(static_cast<int>(i)), design.instances[i].name, *netlist.sites[i], {}});
        view.width = std::max(view.width, netlist.sites[i]->column);
    }
    std::vector<TimingSource> sourceOfNet(design.nets.size());
    for (std::size_t net = 0; net < netlist.driver.size(); ++net) {
        if (const int driver = netlist.driver[net]; driver >= 0) {
            sourceOfNet[net] = cellOf[driver] >= 0
                                   ? TimingSource{TimingSource::Kind::kCell, cellOf[driver]}
                                   : TimingSource{TimingSource::Kind::kConstant, -1};
        }
    }
    for (int bit = 0; bit < view.inputBits; ++bit) {
        if (const int net = netlist.xNets()[bit]; net >= 0) {
            sourceOfNet[net] = {TimingSource::Kind::kInput, bit};
        }
    }
    if (netlist.clkPort && netlist.portNet[*netlist.clkPort][0] >= 0) {
        sourceOfNet[netlist.portNet[*netlist.clkPort][0]] = {TimingSource::Kind::kClock, -1};
    }
    for (std::size_t i = 0; i < design.instances.size(); ++i) {
        if (cellOf[i] < 0) {
            continue;
        }
        const auto& pins = netlist.pinNet[i];
        for (std::size_t pin = 0; pin + 1 < pins.size(); ++pin) {
            view.cells[cellOf[i]].inputs.push_back(pins[pin] >= 0 ? sourceOfNet[pins[pin]]
                                                                  : TimingSource{});
        }
    }
    for (const int net : netlist.yNets()) {
        view.outputs.push_back(net >= 0 ? sourceOfNet[net] : TimingSource{});
    }
    for (const int instance : netlist.evaluationOrder) {
        if (cellOf[instance] >= 0) {
            view.order.push_back(cellOf[instance]);
        }
    }
    return view;
}

std::string nanoseconds(timing::Picoseconds picoseconds) {
    return timing::roundedNanosecondsText(picoseconds / 1000.0) + " ns";
}

std::string timingSummary(const TimingAnalysis& analysis,
                          const std::optional<PromisedSpeed>& promised,
                          std::optional<int> constraint) {
    if (analysis.endpoints.empty()) {
        return "timing: no path is timed (every endpoint takes a constant)";
    }
    const timing::Picoseconds figure = analysis.figure();
    std::string line = std::string("timing: ") + figureName(analysis) + " " + nanoseconds(figure);
    if (analysis.pipelined) {
        line += " (" + std::to_string(timing::reachedMegahertz(figure)) + " MHz)";
    }
    line += " under the device model";
    if (promised) {
        line += "; the report promises " + promised->text;
        if (promised->megahertz) {
            line += " (" + timing::roundedNanosecondsText(promised->nanoseconds()) + " ns)";
        }
        line += ": " + verdict(figure / 1000.0, promised->nanoseconds());
    }
    if (constraint) {
        line += "; the constraint " + nanoseconds(*constraint) + ": " +
                verdict(figure / 1000.0, *constraint / 1000.0);
    }
    return line;
}

std::optional<std::string> constraintFailure(const TimingAnalysis& analysis, int constraint) {
    if (analysis.figure() <= constraint) {
        return std::nullopt;
    }
    return std::string("timing: ") + figureName(analysis) + " " + nanoseconds(analysis.figure()) +
           " misses the constraint " + nanoseconds(constraint) + " (" +
           (analysis.pipelined ? "--period" : "--max-delay") + ") by " +
           nanoseconds(analysis.figure() - constraint);
}

std::vector<std::string> timingReport(const TimingAnalysis& analysis, int moreEndpoints) {
    std::vector<std::string> lines;
    if (!analysis.critical) {
        return lines;
    }
    const TimingPath& path = *analysis.critical;
    lines.push_back(std::string("critical path: ") + path.from + " to " + path.to.name + ", " +
                    figureName(analysis) + " " + nanoseconds(path.to.arrival));
    std::size_t pointWidth = 0;
    for (const TimingStep& step : path.steps) {
        pointWidth = std::max(pointWidth, step.point.size());
    }
    lines.push_back("    delay  arrival");
    for (const TimingStep& step : path.steps) {
        char numbers[40];
        std::snprintf(numbers, sizeof numbers, "%9.2f %8.2f  ", step.delay / 1000.0,
                      step.arrival / 1000.0);
        lines.push_back(numbers + step.point +
                        std::string(pointWidth + 2 - step.point.size(), ' ') + step.text);
    }
    const int shown = std::min<int>(moreEndpoints, static_cast<int>(analysis.endpoints.size()) - 1);
    if (shown > 0) {
        lines.push_back("next worst endpoints:");
    }
    for (int k = 1; k <= shown; ++k) {
        char number[24];
        std::snprintf(number, sizeof number, "%9.2f  ", analysis.endpoints[k].arrival / 1000.0);
        lines.push_back(number + analysis.endpoints[k].name);
    }
    return lines;
}

}  // namespace coefgen::edncheck
