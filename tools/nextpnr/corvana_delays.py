# The delays of the device model, in ns, as `edncheck --nextpnr-json` writes them into the
# netlist: the attributes of its cell $delays (CV_DELAYS), in ps. The fabric holds no delay
# of its own, so it times exactly what edncheck times.


def device_delays(ctx):
    """Every delay of the netlist's $delays cell by its name ("LUT4.I0", "ROUTE_BASE"), in
    ns; a netlist without one (not written by edncheck) is refused."""
    for _, cell in ctx.cells:
        if cell.type == "CV_DELAYS":
            # Besides the delays: its BEL, and what nextpnr adds once it is placed.
            return {key: int(value) / 1000 for key, value in cell.attrs
                    if key != "BEL" and not key.startswith("NEXTPNR_")}
    raise RuntimeError("the netlist has no cell $delays with the device model's delays: "
                       "write it with edncheck --nextpnr-json")
