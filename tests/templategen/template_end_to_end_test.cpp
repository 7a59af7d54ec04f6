// Every template through the real program and the netlist checker: coefgen fills it for a
// coefficient and input mode, and edncheck proves that the netlist multiplies, keeps the
// device rules, the picture's CLBs and the pipeline depth.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/dialogue.h"
#include "support/process.h"

namespace coefgen {
namespace {

using test::binaryPath;
using test::readFile;
using test::TempDir;

struct TemplateCase {
    std::string name;
    int operandSize;
    std::string style;  // the answer to the style question; none for 20 bits
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TemplateCase& entry, std::ostream* out) {
    *out << entry.name;
}

const std::vector<TemplateCase> kTemplates = {
    {"KCM8C", 8, "c"},   {"KCM8R", 8, "r"},   {"KCM12C", 12, "c"}, {"KCM12R", 12, "r"},
    {"KCM16C", 16, "c"}, {"KCM16R", 16, "r"}, {"KCM20R", 20, ""},
};

std::vector<std::int64_t> coefficientsFor(int operandSize) {
    const std::int64_t lowest = -(std::int64_t{1} << (operandSize - 1));
    const std::int64_t highest = -lowest - 1;
    return {0, 1, -1, lowest, highest, lowest + 1, highest - 1, 100, -5, highest / 3};
}

std::string answers(const TemplateCase& entry, std::int64_t coefficient, char mode) {
    std::string text = std::to_string(entry.operandSize) + "\n";
    if (!entry.style.empty()) {
        text += entry.style + "\n";
    }
    return text + std::to_string(coefficient) + "\n" + mode + "\ntest\n";
}

test::RunOptions inFolder(const TempDir& dir) {
    test::RunOptions options;
    options.workDir = dir.path();
    return options;
}

// A 20-bit proof simulates every input: more time than an interactive run needs.
test::RunOptions checkerOptions() {
    test::RunOptions options;
    options.timeout = std::chrono::milliseconds(120000);
    return options;
}

// edncheck's verdict on the netlist, with its report for the failure message.
::testing::AssertionResult provesProduct(const TempDir& dir, std::int64_t coefficient, char mode) {
    const test::RunResult check = test::runPiped(
        {binaryPath("edncheck").string(), (dir / "TEST.EDN").string(), "--coefficient",
         std::to_string(coefficient), "--mode", std::string(1, mode)},
        "", checkerOptions());
    if (check.exitStatus == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "K=" << coefficient << " mode " << mode
                                         << ": edncheck exit " << check.exitStatus << "\n"
                                         << check.output;
}

class TemplateEndToEnd : public testing::TestWithParam<TemplateCase> {};

TEST_P(TemplateEndToEnd, EveryFilledNetlistMultipliesInBothInputModes) {
    const TemplateCase& entry = GetParam();
    for (std::int64_t coefficient : coefficientsFor(entry.operandSize)) {
        for (char mode : {'S', 'U'}) {
            TempDir dir;
            const char typed = static_cast<char>(mode - 'A' + 'a');
            const test::RunResult run =
                test::runPiped({binaryPath("coefgen").string()}, answers(entry, coefficient, typed),
                               inFolder(dir));
            ASSERT_EQ(run.exitStatus, 0) << run.output;
            ASSERT_NE(run.output.find("File complete"), std::string::npos) << run.output;
            const std::string netlist = readFile(dir / "TEST.EDN");
            // The template name stood only where the design is named: all of it renamed.
            EXPECT_EQ(netlist.find(entry.name), std::string::npos);
            EXPECT_NE(netlist.find("(edif TEST\r\n"), std::string::npos);
            EXPECT_TRUE(provesProduct(dir, coefficient, mode));
        }
    }
}

TEST_P(TemplateEndToEnd, AtATerminalTheDesignerGetsAWorkingNetlist) {
    const TemplateCase& entry = GetParam();
    const std::int64_t coefficient = -(std::int64_t{1} << (entry.operandSize - 1)) + 3;
    TempDir dir;
    std::vector<test::Answer> answers = {
        {test::kOperandPrompt, std::to_string(entry.operandSize) + "\r"}};
    if (!entry.style.empty()) {
        answers.push_back({test::kStylePrompt, entry.style + "\r"});
    }
    answers.push_back({test::kCoefficientPrompt, std::to_string(coefficient) + "\r"});
    answers.push_back({test::kModePrompt, "s\r"});
    answers.push_back({test::kNamePrompt, "test\r"});
    test::PtySession session({binaryPath("coefgen").string()}, dir.path());
    ASSERT_TRUE(test::sendAnswers(session, answers));
    ASSERT_TRUE(session.waitFor("end component;")) << session.output();
    session.send("\r");
    EXPECT_EQ(session.waitExit(), 0);
    EXPECT_TRUE(provesProduct(dir, coefficient, 'S'));
}

INSTANTIATE_TEST_SUITE_P(AllTemplates, TemplateEndToEnd, testing::ValuesIn(kTemplates),
                         [](const testing::TestParamInfo<TemplateCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace coefgen
