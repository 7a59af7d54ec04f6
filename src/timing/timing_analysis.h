// Static timing analysis of a placed netlist under the Corvana device model (speed grade
// -5, device/delays.h): cell delays, dedicated carry and same-slice paths, general routes
// by CLB distance, the ports at the macro's edges, the clock and the constants left out.
// It reads a small view of its own, which edncheck makes of a netlist it has read and the
// generator of the netlist it has placed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/primitive_cells.h"
#include "device/site.h"

namespace coefgen::timing {

using device::CellKind;
using device::SliceSite;

// What drives one input: a cell's output, a bit of x, the clock, a constant, or nothing.
struct TimingSource {
    enum class Kind { kNone, kCell, kInput, kClock, kConstant };
    Kind kind = Kind::kNone;
    int index = -1;  // the cell, or the bit of x
};

struct TimingCell {
    CellKind kind = CellKind::kLut4;
    std::string name;
    SliceSite site;
    std::vector<TimingSource> inputs;  // in the cell's pin order
};

// What the analysis reads of a netlist: its placed cells (no GND or VCC), the source of
// every input and of every bit of y, and the width of the picture the ports stand beside.
struct TimingView {
    bool pipelined = false;
    int width = 0;      // W: the picture's grid columns; y leaves at column W + 1
    int inputBits = 0;  // of x
    std::vector<TimingCell> cells;
    std::vector<TimingSource> outputs;  // per bit of y, least significant first
    std::vector<int> order;             // cells, every driver before its loads
};

// Which of the two carry bits of its slice a CARRY_MUX is: 1 (the upper) when its CI comes
// from a CARRY_MUX of the same slice, else 0.
int carryBitOf(const TimingView& view, int cell);

// Times are whole picoseconds: every delay of the model is a multiple of 50 ps. Arrivals
// add up along a path, which may be as long as the netlist: 64 bits hold any of them.
using Picoseconds = long long;

struct TimingStep {
    enum class Kind { kLaunch, kRoute, kDedicated, kPortRoute, kCell, kSetup };
    Kind kind = Kind::kLaunch;
    int cell = -1;  // the cell passed, launching or capturing; the load of a route
    int pin = -1;   // the input of `cell` a route ends at or the cell is passed from
    int delay = 0;
    Picoseconds arrival = 0;  // the running total
    std::string point;        // the pin or port reached: "lut7.I1", "reg3.Q", "y(12)"
    std::string text;         // what the delay is: "general route from R5C2, 1 CLB"
};

struct TimingEndpoint {
    std::string name;  // "reg7.D" or "y(12)"
    int cell = -1;     // the capturing DFF, or -1 for a bit of y
    int outputBit = -1;
    Picoseconds arrival = 0;  // setup included
};

struct TimingPath {
    std::string from;  // "x(3)" or the launching DFF
    TimingEndpoint to;
    std::vector<TimingStep> steps;
};

struct TimingAnalysis {
    bool pipelined = false;  // the figure is a clock period (style R) or a delay (style C)
    std::vector<TimingEndpoint> endpoints;  // every timed endpoint, the latest first
    std::optional<TimingPath> critical;     // nothing when no path is timed
    // The period or the delay in ps; 0 when nothing is timed.
    Picoseconds figure() const { return endpoints.empty() ? 0 : endpoints.front().arrival; }
};

// The arrival at every endpoint and the critical path, by the rules of the device model.
TimingAnalysis analyseTiming(const TimingView& view);

}  // namespace coefgen::timing
