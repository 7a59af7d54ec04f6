// Ctrl+C during a long netlist copy, from a large template on a disk: the fault library
// makes it come just before the second block of the output goes out, so it lands at the
// same point of every run, and the copy must stop there, not at the netlist's end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "faults/fault_injection.h"
#include "support/process.h"

namespace coefgen::test {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;

constexpr std::size_t kBlock = 64 * 1024;  // the output goes out in blocks of this size

// A KCM8C template of some five megabytes: plain lines, each with a placeholder.
const std::string& largeTemplate() {
    static const std::string bytes = [] {
        std::string text = "(edif KCM8C\n";
        for (int i = 0; i < 100000; ++i) {
            text += "  (instance L" + std::to_string(i) + " (property INIT (string \"0102\")))\n";
        }
        return text + ")\n";
    }();
    return bytes;
}

const std::vector<std::string> kFlags = {"--size",  "8", "--style",  "c",  "--coefficient", "100",
                                         "--input", "s", "--output", "res"};

// The whole netlist, copied without a break.
const std::string& wholeNetlist() {
    static const std::string netlist = [] {
        TempDir folder;
        writeFile(folder / "KCM8C.KCM", largeTemplate());
        std::vector<std::string> argv = {binaryPath("coefgen").string()};
        argv.insert(argv.end(), kFlags.begin(), kFlags.end());
        RunOptions options;
        options.workDir = folder.path();
        const RunResult run = runPiped(argv, "", options);
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        return readFile(folder / "RES.EDN");
    }();
    return netlist;
}

struct EntryPoint {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    std::string brokenOff;  // what the run says
    bool keepsBeginning;    // the output written so far stays; else nothing is left
};

class BreakMidCopy : public ::testing::TestWithParam<EntryPoint> {};

// The run ends with 130 once the template's buffer it was copying is done, which holds
// less than a block more: a fourth block would fail to be written. The dialogue's output
// is the netlist's beginning, short of three blocks of some eighty; a run from flags
// leaves no file at all.
TEST_P(BreakMidCopy, StopsTheCopyAtOnce) {
    const EntryPoint& c = GetParam();
    const std::string& whole = wholeNetlist();
    ASSERT_GT(whole.size(), 40 * kBlock);
    TempDir folder;
    writeFile(folder / "KCM8C.KCM", largeTemplate());
    std::vector<std::string> argv = {binaryPath("coefgen").string()};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    RunOptions options;
    options.workDir = folder.path();
    options.extraEnvironment = faultEnvironment("RES.EDN", "break:write:2,write:EIO:4");

    const RunResult run = runPiped(argv, c.input, options);

    EXPECT_EQ(run.exitStatus, 130) << run.output;
    EXPECT_NE(run.output.find(c.brokenOff), std::string::npos) << run.output;
    if (!c.keepsBeginning) {
        EXPECT_EQ(folderSnapshot(folder.path()).size(), 1u) << "more than the template";
        return;
    }
    const std::string output = readFile(folder / "RES.EDN");
    EXPECT_GE(output.size(), 2 * kBlock);
    EXPECT_LT(output.size(), 3 * kBlock);
    EXPECT_TRUE(whole.starts_with(output)) << "not the netlist's beginning";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BreakMidCopy,
    ::testing::Values(EntryPoint{"Dialogue", {}, answersFor("res"), "*Break*", true},
                      EntryPoint{"Flags", kFlags, "", "coefgen: interrupted\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace coefgen::test
