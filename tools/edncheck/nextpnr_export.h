// The placed netlist as nextpnr-generic reads it (Yosys JSON), for routing on the Corvana
// fabric of tools/nextpnr/corvana_fabric.py.
#pragma once

#include <string>

#include "edncheck/timing.h"

namespace coefgen::edncheck {

// The JSON netlist of module `top`: every cell bound (attribute BEL) to its site of the
// fabric, "R3C2.S1.LUT4_0"; each bit of x a source cell "$x(i)" and each timed bit of y a
// sink cell "$y(i)" at the right edge of its driver's row, with a clock source "$clk" in
// style R; and the cell of nextpnrDelaysCell(). Constants drive nothing: their inputs are
// left unconnected, as they are not timed.
std::string nextpnrJson(const TimingView& view, const std::string& top);

// The entry of "cells" that carries the delays of the device model (device/delays.h), so
// that the fabric times what edncheck times: the cell "$delays" of type CV_DELAYS bound to
// DELAYS, whose attributes are every cell arc ("LUT4.I0", "CARRY_MUX.S"), "DFF.CLOCK_TO_Q",
// "DFF.SETUP", "ROUTE_BASE" and "ROUTE_PER_CLB" (a route across d CLBs takes base + d per
// CLB) and "X_READY" (x after the clock edge, style R), each in whole ps.
std::string nextpnrDelaysCell();

}  // namespace coefgen::edncheck
