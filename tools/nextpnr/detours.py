# After routing on the Corvana fabric (run it as nextpnr-generic's --post-route script):
# compares every routed connection with what it costs on an empty fabric, and writes one
# line per connection that took longer (a detour around congestion) or, which would be a
# fault of the fabric, shorter, to the file that CORVANA_DETOURS names.
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corvana_delays import device_delays  # noqa: E402

DELAYS = device_delays(ctx)
EPSILON = 1e-4


def routed_delay(net, wires, sink):
    """The delay of the pips from the net's source to the sink wire."""
    total = 0.0
    wire = sink
    while True:
        pip = wires[wire].pip
        if pip is None or str(pip) == "":
            return total
        total += ctx.getPipDelay(pip).maxDelay()
        wire = ctx.getPipSrcWire(pip)


def uncongested_delay(net, user):
    """An arc's cost on an empty fabric: nothing over a dedicated wire, else the device
    model's general route (x, offered in every row, has no rows to cover)."""
    source = ctx.getBelPinWire(net.driver.cell.bel, net.driver.port)
    sink = ctx.getBelPinWire(user.cell.bel, user.port)
    for pip in ctx.getPipsUphill(sink):
        if ctx.getPipSrcWire(pip) == source and ctx.getPipDelay(pip).maxDelay() == 0:
            return 0.0
    start = ctx.getBelLocation(net.driver.cell.bel)
    end = ctx.getBelLocation(user.cell.bel)
    rows = 0 if net.driver.cell.type == "CV_XIN" else abs(start.y - end.y)
    return DELAYS["ROUTE_BASE"] + DELAYS["ROUTE_PER_CLB"] * (abs(start.x - end.x) + rows)


lines = []
for name, net in ctx.nets:
    if net.driver.cell is None or net.driver.cell.type == "CV_CLOCK":
        continue
    wires = {wire: binding for wire, binding in net.wires}
    for user in net.users:
        sink = ctx.getBelPinWire(user.cell.bel, user.port)
        routed = routed_delay(net, wires, sink)
        best = uncongested_delay(net, user)
        if abs(routed - best) > EPSILON:
            lines.append("%s %s -> %s.%s: routed %.2f ns, uncongested %.2f ns\n"
                         % ("detour" if routed > best else "shortcut", name, user.cell.name,
                            user.port, routed, best))
with open(os.environ["CORVANA_DETOURS"], "w") as out:
    out.writelines(lines)
