// General routes and their spans. The placer's cost and placedSpans count the same
// routes; edncheck measures the spans of a written netlist with code of its own, and the
// two stay apart on purpose: tests/edncheck/spans_test.cpp holds them equal, so that a
// mistake on either side shows up instead of being shared.
#pragma once

#include "generator/model/netlist_model.h"

namespace coefgen::generator {

// True when general routing reaches the pin: every input but a carry input (CI) and a
// DFF's clock, which have paths of their own.
bool isGeneralInput(const Instance& instance, const Pin& pin);

struct SpanFigures {
    int largest = 0;
    int total = 0;
};

// The spans of a placed netlist in CLBs (device::clbDistance): per net, the largest
// distance from its driver to a load on a general input; nets that a port or GND drives
// count for nothing.
SpanFigures placedSpans(const MultiplierNetlist& netlist);

}  // namespace coefgen::generator
