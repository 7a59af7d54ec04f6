// The device rules that a netlist must satisfy, the template it implements, and the
// resources it uses.
#pragma once

#include <array>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design.h"

namespace coefgen::edncheck {

// Which template a design implements, read from its ports.
struct Identity {
    int operandSize = 0;
    bool pipelined = false;

    std::string templateName() const;
    // Clock edges from x to y in the pipelined style: 2, 3, 3, 4 for 8, 12, 16, 20 bits.
    int stageCount() const;
};

using ClbSite = std::pair<int, int>;  // row, grid column

// A PLACE property read: row and grid column of the CLB, slice 0 or 1.
struct SliceSite {
    int row = 0;
    int column = 0;
    int slice = 0;
    auto operator<=>(const SliceSite&) const = default;
    ClbSite clb() const { return {row, column}; }
};

struct Resources {
    std::array<int, device::kCellKindCount> cellCounts{};  // by CellKind
    int slices = 0;
    std::set<ClbSite> occupiedClbs;

    int count(CellKind kind) const { return cellCounts[static_cast<int>(kind)]; }
};

struct CheckResult {
    std::vector<std::string> failures;
    std::optional<Identity> identity;
    Resources resources;
    std::vector<std::optional<SliceSite>> sites;  // per instance: its readable PLACE, if any
    // Everything below is meaningful only when `wired` is true: every input pin and every
    // used output port bit on exactly one net with exactly one driver, no loop, and every
    // LUT4 with a hexadecimal INIT word.
    bool wired = false;
    std::vector<std::vector<int>> pinNet;   // per instance, per pin: its net or -1
    std::vector<std::vector<int>> portNet;  // per port, per bit: its net or -1
    std::vector<int> evaluationOrder;       // instances, every driver before its loads
    // Pipelined style: every path from x to y crosses the stage count of DFFs.
    bool pipelineBalanced = false;
};

// Checks the design read from a file; `readerFailures` are those found while reading.
CheckResult checkDesign(const Design& design, std::vector<std::string> readerFailures);

// Per net, the instance whose output is on it (the first one, where several are), or -1
// for a net that no instance drives. `checked` holds the pin nets of `design`.
std::vector<int> netDrivers(const Design& design, const CheckResult& checked);

// What the placement report claims of a template.
struct ReportFigures {
    int clbCount = 0;
    int sliceCount = 0;
    std::set<ClbSite> marks;
};

// Reads the resource text ("13 CLB (20 slices)") and the "*" marks of a picture.
std::optional<ReportFigures> figuresFromPicture(std::span<const std::string_view> pictureRows);

// Used slices within the report's figure and occupied CLBs exactly the picture's marks.
std::vector<std::string> compareWithReport(const Resources& resources,
                                           const ReportFigures& figures);

std::string clbName(const ClbSite& site);
// "R3C2.S1".
std::string siteName(const SliceSite& site);

}  // namespace coefgen::edncheck
