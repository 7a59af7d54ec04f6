// How the Corvana fabric joins one cell to another: which connections run on a wire the
// silicon has (no delay) and what every other connection costs. The one rule that the
// timing analysis, the placer's estimate and the netlist builder apply; the delays
// themselves live in device/delays.h.
#pragma once

#include <string_view>

#include "device/primitive_cells.h"
#include "device/site.h"

namespace coefgen::device::fabric {

// The dedicated wire a connection may take, by the cells' kinds and the load's input
// alone, before any placement: a carry (a CARRY_MUX O into a CI), or a same-slice wire
// (a LUT4 into S or LI; a LUT4 or CARRY_XOR into a DFF's D).
enum class DedicatedWire { kNone, kCarry, kSameSlice };

// The wire the connection may take; kNone where no placement makes it dedicated. A
// kCarry connection is dedicated where the load sits as a carry chain puts it (see
// isDedicatedPath), a kSameSlice one where both cells share a slice.
DedicatedWire dedicatedWire(CellKind driver, CellKind load, std::string_view loadPin);

// The driving end of a placed connection. `upperCarryBit`: a CARRY_MUX whose own CI comes
// from the CARRY_MUX of its slice, the upper of the slice's two carry bits.
struct PlacedDriver {
    CellKind kind = CellKind::kLut4;
    SliceSite site;
    bool upperCarryBit = false;
};

// The loading end: the cell, the input the connection enters, and the site.
struct PlacedLoad {
    CellKind kind = CellKind::kLut4;
    std::string_view pin;
    SliceSite site;
};

// True when the fabric has the connection as a wire of its own: a CARRY_MUX O into the CI
// of a CARRY_MUX of its slice, or of a CARRY_MUX in the slice directly above (row - 1,
// same column and slice index) when the driver is the upper carry bit; a CARRY_MUX O into
// the CI of a CARRY_XOR of its slice or the slice directly above; a same-slice wire
// (dedicatedWire) between two cells of one slice.
bool isDedicatedPath(const PlacedDriver& driver, const PlacedLoad& load);

// The delay of a placed connection in ps: 0 on a dedicated path, else a general route
// over the CLB distance between the two sites.
int connectionDelay(const PlacedDriver& driver, const PlacedLoad& load);

// The route from a bit of x, offered at the macro's left edge, to a load in grid column
// `column`, in ps.
int inputPortDelay(int column);

// The route from a driver in grid column `column` to a bit of y, leaving at the right
// edge of a picture `width` grid columns wide, in ps.
int outputPortDelay(int column, int width);

}  // namespace coefgen::device::fabric
