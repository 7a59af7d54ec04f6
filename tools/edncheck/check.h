// The rules of the device that a connected netlist must keep beyond its connections,
// and the figures of the template's report that its resources must match.
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "edncheck/netlist.h"

namespace coefgen::edncheck {

// The verdict of the rules on one netlist.
struct CheckResult {
    std::vector<std::string> failures;
    // Pipelined style: every path from x to y crosses the stage count of DFFs.
    bool pipelineBalanced = false;
};

// The carry rules; every DFF clocked by clk, and no DFF in the combinatorial style; in
// the pipelined style, every path from x to y through the stage count of DFFs.
CheckResult checkNetlist(const Netlist& netlist);

// A speed the report's "Expected performance" promises: a clock ("165MHz") or a delay
// ("13.5ns").
struct PromisedSpeed {
    std::string text;  // as printed
    double value = 0;
    bool megahertz = false;

    double nanoseconds() const { return megahertz ? 1000.0 / value : value; }
};

// What the placement report claims of a template.
struct ReportFigures {
    int clbCount = 0;
    int sliceCount = 0;
    std::set<ClbSite> marks;
    std::optional<PromisedSpeed> promised;
};

// Reads the resource text ("13 CLB (20 slices)"), the "*" marks of a picture and the
// expected performance, the texts standing right of the grid in any rows; nothing where
// no row holds the resource text.
std::optional<ReportFigures> figuresFromPicture(std::span<const std::string_view> pictureRows);

// Used slices within the report's figure and occupied CLBs exactly the picture's marks.
std::vector<std::string> compareWithReport(const Resources& resources,
                                           const ReportFigures& figures);

}  // namespace coefgen::edncheck
