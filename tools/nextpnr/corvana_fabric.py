# The Corvana fabric for nextpnr-generic, and the timing of its cells: run it as the
# --pre-pack script on a netlist that `edncheck --nextpnr-json` wrote. The fabric is as
# large as the netlist needs: its rows and grid columns are those its cells are bound to,
# the bits of x and y those it has. Its delays are the device model's, which the netlist
# carries (corvana_delays.py).
#
# Per CLB two slices, each with two LUT4, CARRY_MUX, CARRY_XOR and DFF sites. General
# routing: every CLB joins each of its four neighbours by TRACKS single-length wires in
# each direction (HOP a wire); any cell output reaches any wire leaving its CLB through one
# switch, any wire entering a CLB reaches any cell input of it through one switch (SWITCH
# each), and a wire passing a CLB goes on along the same track in any other direction. A
# route within one CLB takes one of LOCAL wires between the two switches, so every
# uncongested route costs 2 SWITCH + HOP * d, the model's ROUTE_BASE + ROUTE_PER_CLB * d.
# The dedicated paths (a carry, a half sum, a register's data within its slice) are wires
# of no delay, and only where the slice has them. x is offered at the left edge of every
# row, y leaves at the right edge of any row, and the clock is a global line of no delay.
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corvana_delays import device_delays  # noqa: E402

DELAYS = device_delays(ctx)
SWITCH = DELAYS["ROUTE_BASE"] / 2
HOP = DELAYS["ROUTE_PER_CLB"]

TRACKS = 24
LOCAL = 16  # one for every cell output of a CLB: a route within it never waits

PINS = {
    "LUT4": (["I0", "I1", "I2", "I3"], "O"),
    "CARRY_MUX": (["S", "DI", "CI"], "O"),
    "CARRY_XOR": (["LI", "CI"], "O"),
    "DFF": (["D", "C"], "Q"),
}
KINDS = list(PINS)

# The side a wire enters a CLB from, by the step it took.
SIDES = {(0, 1): "W", (0, -1): "E", (1, 0): "N", (-1, 0): "S"}


def site(row, column):
    return "R%dC%d" % (row, column)


def bel(row, column, slice_, kind, index):
    return "%s.S%d.%s_%d" % (site(row, column), slice_, kind, index)


def pin_wire(bel_name, pin):
    return bel_name + "." + pin


def extent():
    """The rows and grid columns of CLBs, and the bits of x and y, that the cells need."""
    rows = columns = x_bits = y_bits = 0
    right_edge = None
    for _, cell in ctx.cells:
        name = cell.attrs["BEL"]
        clb = re.fullmatch(r"R(\d+)C(\d+)\.S[01]\.[A-Z_0-9]+", name)
        sink = re.fullmatch(r"R(\d+)C(\d+)\.YOUT(\d+)", name)
        source = re.fullmatch(r"XIN(\d+)", name)
        if sink:
            rows = max(rows, int(sink.group(1)))
            right_edge = int(sink.group(2))
            y_bits = max(y_bits, int(sink.group(3)) + 1)
        elif clb:
            rows = max(rows, int(clb.group(1)))
            columns = max(columns, int(clb.group(2)))
        elif source:
            x_bits = max(x_bits, int(source.group(1)) + 1)
    if right_edge is not None:
        columns = max(columns, right_edge - 1)
    return rows, columns, x_bits, y_bits


ROWS, COLUMNS, X_BITS, Y_BITS = extent()
RIGHT_EDGE = COLUMNS + 1


def add_wire(name, row, column):
    ctx.addWire(name=name, type="WIRE", x=column, y=row)


def add_pip(source, destination, delay, row, column):
    ctx.addPip(name=source + ">" + destination, type="PIP", srcWire=source,
               dstWire=destination, delay=ctx.getDelayFromNS(delay), loc=Loc(column, row, 0))


def entering(row, column, side, track):
    """The wire that enters CLB (row, column) from the neighbour on `side`."""
    return "%s.IN_%s.%d" % (site(row, column), side, track)


def neighbours(row, column):
    """The CLBs a wire may leave (row, column) for, with the side it enters them from;
    the right edge of the last column is where y leaves."""
    for (dr, dc), side in SIDES.items():
        r, c = row + dr, column + dc
        if 1 <= r <= ROWS and (1 <= c <= COLUMNS or (c == RIGHT_EDGE and dr == 0)):
            yield r, c, side


def build_clbs():
    for row in range(1, ROWS + 1):
        for column in range(1, COLUMNS + 1):
            for slice_ in (0, 1):
                for k, kind in enumerate(KINDS):
                    inputs, output = PINS[kind]
                    for index in (0, 1):
                        name = bel(row, column, slice_, kind, index)
                        ctx.addBel(name=name, type="CV_" + kind,
                                   loc=Loc(column, row, 8 * slice_ + 2 * k + index),
                                   gb=False, hidden=False)
                        for pin in inputs:
                            add_wire(pin_wire(name, pin), row, column)
                            ctx.addBelInput(bel=name, name=pin, wire=pin_wire(name, pin))
                        add_wire(pin_wire(name, output), row, column)
                        ctx.addBelOutput(bel=name, name=output, wire=pin_wire(name, output))
            for track in range(LOCAL):
                add_wire("%s.LOCAL.%d" % (site(row, column), track), row, column)
    for row in range(1, ROWS + 1):
        for column in range(1, RIGHT_EDGE + 1):
            for side in "NSEW":
                for track in range(TRACKS):
                    add_wire(entering(row, column, side, track), row, column)


def cell_pins(row, column):
    """The general inputs and the outputs of the cells of a CLB (the clock apart)."""
    inputs, outputs = [], []
    for slice_ in (0, 1):
        for kind in KINDS:
            pins, output = PINS[kind]
            for index in (0, 1):
                name = bel(row, column, slice_, kind, index)
                inputs += [pin_wire(name, pin) for pin in pins if pin != "C"]
                outputs.append(pin_wire(name, output))
    return inputs, outputs


def build_general_routing():
    for row in range(1, ROWS + 1):
        for column in range(1, COLUMNS + 1):
            inputs, outputs = cell_pins(row, column)
            locals_ = ["%s.LOCAL.%d" % (site(row, column), t) for t in range(LOCAL)]
            arriving = [(side, entering(row, column, side, t), t)
                        for side in "NSEW" for t in range(TRACKS)]
            leaving = list(neighbours(row, column))
            for output in outputs:
                for r, c, side in leaving:
                    for track in range(TRACKS):
                        add_pip(output, entering(r, c, side, track), SWITCH + HOP, row, column)
                for wire in locals_:
                    add_pip(output, wire, SWITCH, row, column)
            for wire in [w for _, w, _ in arriving] + locals_:
                for pin in inputs:
                    add_pip(wire, pin, SWITCH, row, column)
            # A wire goes on along its track; it does not turn back to where it came from.
            for side, wire, track in arriving:
                for r, c, onward in leaving:
                    if exit_side(row, column, r, c) != side:
                        add_pip(wire, entering(r, c, onward, track), HOP, row, column)


def exit_side(row, column, r, c):
    """The side of CLB (row, column) that a wire leaving it for (r, c) goes out of."""
    return {(0, 1): "E", (0, -1): "W", (1, 0): "S", (-1, 0): "N"}[(r - row, c - column)]


def build_dedicated_paths():
    for row in range(1, ROWS + 1):
        for column in range(1, COLUMNS + 1):
            for slice_ in (0, 1):
                here = lambda kind, index: bel(row, column, slice_, kind, index)
                luts = [pin_wire(here("LUT4", i), "O") for i in (0, 1)]
                sums = [pin_wire(here("CARRY_XOR", i), "O") for i in (0, 1)]
                carries = [pin_wire(here("CARRY_MUX", i), "O") for i in (0, 1)]
                below = ([pin_wire(bel(row + 1, column, slice_, "CARRY_MUX", i), "O")
                          for i in (0, 1)] if row < ROWS else [])
                # The carry: the lower bit into the upper, the upper bit of the slice
                # below into the lower; a sum bit from any carry of its slice or below.
                add_pip(carries[0], pin_wire(here("CARRY_MUX", 1), "CI"), 0, row, column)
                if below:
                    add_pip(below[1], pin_wire(here("CARRY_MUX", 0), "CI"), 0, row, column)
                for index in (0, 1):
                    for carry in carries + below:
                        add_pip(carry, pin_wire(here("CARRY_XOR", index), "CI"), 0, row, column)
                    # The half sums, and the registers' data.
                    for lut in luts:
                        add_pip(lut, pin_wire(here("CARRY_MUX", index), "S"), 0, row, column)
                        add_pip(lut, pin_wire(here("CARRY_XOR", index), "LI"), 0, row, column)
                    for data in luts + sums:
                        add_pip(data, pin_wire(here("DFF", index), "D"), 0, row, column)


def build_ports_and_clock():
    ctx.addBel(name="CLOCK", type="CV_CLOCK", loc=Loc(0, 0, 255), gb=True, hidden=False)
    # Where the $delays cell sits: it has no pins.
    ctx.addBel(name="DELAYS", type="CV_DELAYS", loc=Loc(0, 0, 254), gb=False, hidden=False)
    add_wire("CLOCK.O", 0, 0)
    ctx.addBelOutput(bel="CLOCK", name="O", wire="CLOCK.O")
    clocked = [pin_wire(bel(r, c, s, "DFF", i), "C")
               for r in range(1, ROWS + 1) for c in range(1, COLUMNS + 1)
               for s in (0, 1) for i in (0, 1)]
    for bit in range(X_BITS):
        name = "XIN%d" % bit
        ctx.addBel(name=name, type="CV_XIN", loc=Loc(0, 0, bit), gb=False, hidden=False)
        for pin, add in (("O", ctx.addBelOutput), ("C", ctx.addBelInput)):
            add_wire(pin_wire(name, pin), 0, 0)
            add(bel=name, name=pin, wire=pin_wire(name, pin))
        clocked.append(pin_wire(name, "C"))
        # Offered in every row: through the output switch onto any track into column 1.
        for row in range(1, ROWS + 1):
            for track in range(TRACKS):
                add_pip(pin_wire(name, "O"), entering(row, 1, "W", track), SWITCH + HOP, row, 1)
    for row in range(1, ROWS + 1):
        for bit in range(Y_BITS):
            name = "%s.YOUT%d" % (site(row, RIGHT_EDGE), bit)
            ctx.addBel(name=name, type="CV_YOUT", loc=Loc(RIGHT_EDGE, row, bit), gb=False,
                       hidden=False)
            for pin in ("I", "C"):
                add_wire(pin_wire(name, pin), row, RIGHT_EDGE)
                ctx.addBelInput(bel=name, name=pin, wire=pin_wire(name, pin))
            clocked.append(pin_wire(name, "C"))
            for track in range(TRACKS):
                add_pip(entering(row, RIGHT_EDGE, "W", track), pin_wire(name, "I"), SWITCH,
                        row, RIGHT_EDGE)
    for wire in clocked:
        add_pip("CLOCK.O", wire, 0, 0, 0)


def connected(cell, port):
    return any(name == port and info.net is not None for name, info in cell.ports)


def add_cell_timing():
    ns = ctx.getDelayFromNS
    for name, cell in ctx.cells:
        kind = cell.type[len("CV_"):]
        if kind in ("LUT4", "CARRY_MUX", "CARRY_XOR"):
            for pin in PINS[kind][0]:
                ctx.addCellTimingDelay(cell=name, fromPort=pin, toPort=PINS[kind][1],
                                       delay=ns(DELAYS[kind + "." + pin]))
        elif kind == "DFF":
            ctx.addCellTimingClock(cell=name, port="C")
            ctx.addCellTimingSetupHold(cell=name, port="D", clock="C",
                                       setup=ns(DELAYS["DFF.SETUP"]), hold=ns(0))
            ctx.addCellTimingClockToOut(cell=name, port="Q", clock="C",
                                        clktoq=ns(DELAYS["DFF.CLOCK_TO_Q"]))
        elif kind == "XIN":
            # Without a clock (style C) x is a start of its own, at time 0; with one it is
            # ready X_READY after the edge, from the designer's register.
            clocked = connected(cell, "C")
            if clocked:
                ctx.addCellTimingClock(cell=name, port="C")
            ctx.addCellTimingClockToOut(cell=name, port="O", clock="C",
                                        clktoq=ns(DELAYS["X_READY"] if clocked else 0))
        elif kind == "YOUT":
            clocked = connected(cell, "C")
            if clocked:
                ctx.addCellTimingClock(cell=name, port="C")
            ctx.addCellTimingSetupHold(cell=name, port="I", clock="C",
                                       setup=ns(DELAYS["DFF.SETUP"] if clocked else 0),
                                       hold=ns(0))


build_clbs()
build_general_routing()
build_dedicated_paths()
build_ports_and_clock()
add_cell_timing()
# The router's estimate of a remaining route: a hop for every CLB still to cover, never
# more than the route costs, so that it finds the shortest one. (nextpnr's router drops a
# route dearer than twice its estimate and some 1.5 ns: a route base beyond some 3 ns
# would leave no route at all.)
ctx.setDelayScaling(scale=ctx.getDelayFromNS(HOP), offset=0)
