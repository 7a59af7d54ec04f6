// Loading and checking a fixture's text as the command does, and the fixtures most
// tests start from.
#pragma once

#include <string>
#include <vector>

#include "edncheck/check.h"
#include "edncheck/fixture_netlist.h"
#include "edncheck/netlist.h"
#include "report/report.h"

namespace coefgen::edncheck::test {

struct Checked {
    LoadedNetlist loaded;
    std::vector<std::string> failures;  // of the loading, then of the checks
    bool pipelineBalanced = false;

    const Netlist& netlist() const { return *loaded.netlist; }
};

inline Checked checkText(const std::string& text) {
    Checked checked;
    checked.loaded = loadNetlist(text);
    checked.failures = checked.loaded.failures;
    if (checked.loaded.netlist) {
        CheckResult result = checkNetlist(*checked.loaded.netlist);
        checked.failures.insert(checked.failures.end(), result.failures.begin(),
                                result.failures.end());
        checked.pipelineBalanced = result.pipelineBalanced;
    }
    return checked;
}

// The CLBs that a template's picture marks, for placing a fixture to match it.
inline std::vector<std::pair<int, int>> picturedClbs(const char* templateName) {
    auto figures = figuresFromPicture(coefgen::findReportBlock(templateName)->pictureRows);
    return {figures->marks.begin(), figures->marks.end()};
}

// The 8-bit fixtures placed as their templates' pictures mark: KCM8C by 100 for signed
// x, KCM8R by -77 for unsigned x.
inline FixtureNetlist combinatorial8() {
    return kcmFixture({8, false, 100, true, picturedClbs("KCM8C")});
}

inline FixtureNetlist pipelined8() {
    return kcmFixture({8, true, -77, false, picturedClbs("KCM8R")});
}

// The one-line failures joined, for readable expectations.
inline std::string joined(const std::vector<std::string>& failures) {
    std::string text;
    for (const auto& failure : failures) {
        text += failure + "\n";
    }
    return text;
}

}  // namespace coefgen::edncheck::test
