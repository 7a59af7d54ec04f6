// The timing analysis's view (timing/timing_analysis.h) of a placed netlist in the
// generator's model, so that the report of a generated multiplier states what the device
// model gives it.
#pragma once

#include "generator/model/netlist_model.h"
#include "timing/timing_analysis.h"

namespace coefgen::generator {

// The view of a placed netlist, its ports beside a picture `pictureWidth` grid columns
// wide. Throws std::logic_error when a cell that occupies a site has none.
timing::TimingView timingViewOf(const MultiplierNetlist& netlist, int pictureWidth);

}  // namespace coefgen::generator
