#include "timing/timing_analysis.h"

#include <algorithm>
#include <string_view>

#include "device/delays.h"
#include "device/fabric.h"

namespace coefgen::timing {

namespace {

using namespace device::delays;

// The inputs the rules name, by their place in the shared cell list.
constexpr int kDffData = 0;
constexpr int kMuxCarryIn = 2;
static_assert(device::primitiveCell(CellKind::kDff).inputs[kDffData] == "D");
static_assert(device::primitiveCell(CellKind::kCarryMux).inputs[kMuxCarryIn] == "CI");

std::string_view pinName(CellKind kind, int pin) {
    return device::primitiveCell(kind).inputs[pin];
}

std::string pinText(const TimingCell& cell, int pin) {
    return cell.name + "." + std::string(pinName(cell.kind, pin));
}

std::string outputText(const TimingCell& cell) {
    return cell.name + "." + std::string(device::primitiveCell(cell.kind).output);
}

std::string inputBitText(int bit) {
    return "x(" + std::to_string(bit) + ")";
}

std::string outputBitText(int bit) {
    return "y(" + std::to_string(bit) + ")";
}

class Analyser {
  public:
    explicit Analyser(const TimingView& view)
        : view_(view), output_(view.cells.size()), worstPin_(view.cells.size(), -1) {}

    TimingAnalysis run() {
        for (int cell : view_.order) {
            propagate(cell);
        }
        TimingAnalysis analysis;
        analysis.pipelined = view_.pipelined;
        for (std::size_t cell = 0; cell < view_.cells.size(); ++cell) {
            if (view_.cells[cell].kind != CellKind::kDff) {
                continue;
            }
            if (auto at = arrivalAt(static_cast<int>(cell), kDffData)) {
                analysis.endpoints.push_back({pinText(view_.cells[cell], kDffData),
                                              static_cast<int>(cell), -1, *at + kSetup});
            }
        }
        for (std::size_t bit = 0; bit < view_.outputs.size(); ++bit) {
            if (auto at = outputArrival(static_cast<int>(bit))) {
                analysis.endpoints.push_back(
                    {outputBitText(static_cast<int>(bit)), -1, static_cast<int>(bit), *at});
            }
        }
        std::stable_sort(
            analysis.endpoints.begin(), analysis.endpoints.end(),
            [](const TimingEndpoint& a, const TimingEndpoint& b) { return a.arrival > b.arrival; });
        if (!analysis.endpoints.empty()) {
            analysis.critical = trace(analysis.endpoints.front());
        }
        return analysis;
    }

  private:
    int inputReady() const { return view_.pipelined ? kRegisteredInput : 0; }

    void propagate(int cell) {
        const TimingCell& c = view_.cells[cell];
        if (c.kind == CellKind::kDff) {
            output_[cell] = kClockToQ;
            return;
        }
        for (std::size_t pin = 0; pin < c.inputs.size(); ++pin) {
            const auto at = arrivalAt(cell, static_cast<int>(pin));
            const auto through = arcDelay(c.kind, pinName(c.kind, static_cast<int>(pin)));
            if (at && through && (!output_[cell] || *at + *through > *output_[cell])) {
                output_[cell] = *at + *through;
                worstPin_[cell] = static_cast<int>(pin);
            }
        }
    }

    // Whether the load's input takes this driver over a wire the silicon has.
    bool dedicated(int driver, int load, int pin) const {
        const TimingCell& from = view_.cells[driver];
        const TimingCell& to = view_.cells[load];
        return device::fabric::isDedicatedPath(
            {from.kind, from.site, carryBitOf(view_, driver) == 1},
            {to.kind, pinName(to.kind, pin), to.site});
    }

    // How the load's input is reached, and the CLBs its route spans: a route from the left
    // edge (a bit of x), a dedicated wire, or a general route from the driver.
    struct Link {
        TimingStep::Kind kind = TimingStep::Kind::kRoute;
        int clbs = 0;
    };

    Link linkInto(int load, int pin) const {
        const TimingCell& to = view_.cells[load];
        const TimingSource& source = to.inputs[pin];
        if (source.kind == TimingSource::Kind::kInput) {
            return {TimingStep::Kind::kPortRoute, to.site.column};
        }
        if (dedicated(source.index, load, pin)) {
            return {TimingStep::Kind::kDedicated, 0};
        }
        return {TimingStep::Kind::kRoute,
                device::clbDistance(view_.cells[source.index].site, to.site)};
    }

    static int linkDelay(const Link& link) {
        switch (link.kind) {
            case TimingStep::Kind::kDedicated:
                return 0;
            case TimingStep::Kind::kPortRoute:
                return device::fabric::inputPortDelay(link.clbs);
            default:
                return routeDelay(link.clbs);
        }
    }

    // The connection into an input as a step of a path, with the text that shows it.
    TimingStep connection(int load, int pin) const {
        const TimingCell& to = view_.cells[load];
        const Link link = linkInto(load, pin);
        TimingStep step;
        step.kind = link.kind;
        step.cell = load;
        step.pin = pin;
        step.delay = linkDelay(link);
        step.point = pinText(to, pin);
        if (link.kind == TimingStep::Kind::kPortRoute) {
            step.text = "route from the left edge to column " + std::to_string(link.clbs);
        } else if (link.kind == TimingStep::Kind::kDedicated) {
            step.text = pinName(to.kind, pin) == "CI" ? "dedicated carry" : "dedicated, same slice";
        } else {
            const SliceSite& from = view_.cells[to.inputs[pin].index].site;
            step.text = "general route from " + device::clbText(from.row, from.column) + ", " +
                        std::to_string(link.clbs) + (link.clbs == 1 ? " CLB" : " CLBs");
        }
        return step;
    }

    // When a change reaches the input; nothing for the clock, a constant, no driver, or a
    // driver nothing timed reaches.
    std::optional<Picoseconds> arrivalAt(int cell, int pin) const {
        const auto start = settled(view_.cells[cell].inputs[pin]);
        return start ? std::optional(*start + linkDelay(linkInto(cell, pin))) : std::nullopt;
    }

    // When the source settles at its own pin.
    std::optional<Picoseconds> settled(const TimingSource& source) const {
        if (source.kind == TimingSource::Kind::kInput) {
            return inputReady();
        }
        return source.kind == TimingSource::Kind::kCell ? output_[source.index] : std::nullopt;
    }

    // The grid column a source drives from: x passed straight on to y starts at the
    // left edge.
    int columnOf(const TimingSource& source) const {
        return source.kind == TimingSource::Kind::kCell ? view_.cells[source.index].site.column : 0;
    }

    int outputRouteDelay(const TimingSource& source) const {
        return device::fabric::outputPortDelay(columnOf(source), view_.width);
    }

    std::optional<Picoseconds> outputArrival(int bit) const {
        const TimingSource& source = view_.outputs[bit];
        const auto start = settled(source);
        if (!start) {
            return std::nullopt;
        }
        return *start + outputRouteDelay(source) + (view_.pipelined ? kSetup : 0);
    }

    // The steps from the launch to `end`, following the latest input of every cell.
    TimingPath trace(const TimingEndpoint& end) const {
        std::vector<TimingStep> backwards;
        TimingSource source;
        if (end.cell >= 0) {
            backwards.push_back(
                {TimingStep::Kind::kSetup, end.cell, kDffData, kSetup, 0, end.name, "DFF setup"});
            backwards.push_back(connection(end.cell, kDffData));
            source = view_.cells[end.cell].inputs[kDffData];
        } else {
            source = view_.outputs[end.outputBit];
            if (view_.pipelined) {
                backwards.push_back({TimingStep::Kind::kSetup, -1, -1, kSetup, 0, end.name,
                                     "setup of the capturing register"});
            }
            backwards.push_back(
                {TimingStep::Kind::kPortRoute, -1, -1, outputRouteDelay(source), 0, end.name,
                 "route from column " + std::to_string(columnOf(source)) + " to the right edge"});
        }
        TimingPath path;
        path.to = end;
        while (source.kind == TimingSource::Kind::kCell) {
            const int cell = source.index;
            const TimingCell& c = view_.cells[cell];
            if (c.kind == CellKind::kDff) {
                backwards.push_back({TimingStep::Kind::kLaunch, cell, -1, kClockToQ, 0,
                                     outputText(c),
                                     "DFF at " + device::placeText(c.site) + ", clock to Q"});
                path.from = c.name;
                break;
            }
            const int pin = worstPin_[cell];
            backwards.push_back({TimingStep::Kind::kCell, cell, pin,
                                 *arcDelay(c.kind, pinName(c.kind, pin)), 0, outputText(c),
                                 std::string(device::primitiveCell(c.kind).name) + " at " +
                                     device::placeText(c.site) + ", " +
                                     std::string(pinName(c.kind, pin)) + " to " +
                                     std::string(device::primitiveCell(c.kind).output)});
            backwards.push_back(connection(cell, pin));
            source = c.inputs[pin];
        }
        if (source.kind == TimingSource::Kind::kInput) {
            path.from = inputBitText(source.index);
            backwards.push_back({TimingStep::Kind::kLaunch, -1, -1, inputReady(), 0, path.from,
                                 view_.pipelined
                                     ? "ready after the clock edge (the designer's register)"
                                     : "offered at time 0"});
        }
        Picoseconds total = 0;
        for (auto step = backwards.rbegin(); step != backwards.rend(); ++step) {
            total += step->delay;
            step->arrival = total;
            path.steps.push_back(*step);
        }
        return path;
    }

    const TimingView& view_;
    std::vector<std::optional<Picoseconds>> output_;  // per cell: when its output settles
    std::vector<int> worstPin_;                       // per cell: the input that settles last
};

}  // namespace

int carryBitOf(const TimingView& view, int cell) {
    const TimingCell& mux = view.cells[cell];
    if (mux.kind != CellKind::kCarryMux) {
        return 0;
    }
    const TimingSource& carry = mux.inputs[kMuxCarryIn];
    return carry.kind == TimingSource::Kind::kCell &&
                   view.cells[carry.index].kind == CellKind::kCarryMux &&
                   view.cells[carry.index].site == mux.site
               ? 1
               : 0;
}

TimingAnalysis analyseTiming(const TimingView& view) {
    return Analyser(view).run();
}

}  // namespace coefgen::timing
