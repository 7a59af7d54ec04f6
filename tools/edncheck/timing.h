// Timing in edncheck: the view that the analysis (timing/timing_analysis.h) reads, made of
// a netlist read from its file, and the lines the check prints of the analysis.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "edncheck/check.h"
#include "edncheck/netlist.h"
#include "timing/timing_analysis.h"

namespace coefgen::edncheck {

using timing::analyseTiming;
using timing::carryBitOf;
using timing::TimingAnalysis;
using timing::TimingCell;
using timing::TimingEndpoint;
using timing::TimingPath;
using timing::TimingSource;
using timing::TimingStep;
using timing::TimingView;

// The view of a netlist, its ports beside a picture `pictureWidth` columns wide (0
// without a picture; a netlist reaching farther right widens it to its own widest
// occupied column). Nothing when a cell has no readable PLACE.
std::optional<TimingView> timingView(const Netlist& netlist, int pictureWidth);

// "7.60 ns".
std::string nanoseconds(timing::Picoseconds picoseconds);

// The check's line: "timing: period 7.60 ns (131 MHz) under the device model; the report
// promises 132MHz (7.58 ns): misses by 0.02 ns", with the constraint's verdict where one
// is given (in ps). The MHz shown is rounded down: the whole MHz the netlist reaches.
std::string timingSummary(const TimingAnalysis& analysis,
                          const std::optional<PromisedSpeed>& promised,
                          std::optional<int> constraint);

// The failure of a missed constraint, or nothing.
std::optional<std::string> constraintFailure(const TimingAnalysis& analysis, int constraint);

// The critical path as a timing report prints it, every step with its delay and the
// running total, then the next `moreEndpoints` worst endpoints.
std::vector<std::string> timingReport(const TimingAnalysis& analysis, int moreEndpoints = 5);

}  // namespace coefgen::edncheck
