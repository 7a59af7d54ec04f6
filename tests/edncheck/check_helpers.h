// Reading a fixture's text through the checker, as the command does.
#pragma once

#include <string>
#include <vector>

#include "check.h"
#include "design.h"
#include "edif_reader.h"
#include "report/report.h"

namespace coefgen::edncheck::test {

struct Checked {
    Design design;
    CheckResult result;
};

inline Checked checkText(const std::string& text) {
    Checked checked;
    std::vector<std::string> failures;
    checked.design = readDesign(parseEdif(text), failures);
    checked.result = checkDesign(checked.design, std::move(failures));
    return checked;
}

// The CLBs that a template's picture marks, for placing a fixture to match it.
inline std::vector<std::pair<int, int>> picturedClbs(const char* templateName) {
    auto figures = figuresFromPicture(coefgen::findReportBlock(templateName)->pictureRows);
    return {figures->marks.begin(), figures->marks.end()};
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
