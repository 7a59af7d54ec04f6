// The lengths of the general routes of a placed netlist, in CLBs.
#pragma once

#include <vector>

#include "edncheck/netlist.h"

namespace coefgen::edncheck {

struct NetSpan {
    int net = -1;
    int span = 0;
    int driver = -1;        // instance
    int farthestLoad = -1;  // instance
};

struct SpanReport {
    int largest = 0;
    long long total = 0;        // over as many nets as the netlist has: more than an int holds
    std::vector<NetSpan> nets;  // every measured net, the longest first
};

// Whether a load on this pin of the cell is reached over general routing: every input
// but the dedicated carry inputs (CI) and the clock of a DFF.
bool isGeneralInput(CellKind kind, int pin);

// The span of a net is the largest CLB distance (device::clbDistance) from its driver to
// any load on a general input; nets driven by a port or a constant, and loads that are
// ports, count for nothing. Instances without a readable PLACE are left out. The template
// generator's placer measures spans with code of its own, and keeps it on purpose: a test
// holds the two measures equal on every shipped template, so a slip in either shows.
SpanReport routeSpans(const Netlist& netlist);

}  // namespace coefgen::edncheck
