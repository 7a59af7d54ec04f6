// Failures of the host's file calls that no local disk produces on cue, made by the
// syscall_faults preload library under the real program: a write or a close that fails
// (a disk error, a full disk or quota reported late, as network file systems do), an
// open that fails, calls interrupted by signals, and memory running out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "faults/fault_injection.h"
#include "support/process.h"

namespace coefgen::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBlock = 64 * 1024;  // the output goes out in blocks of this size

// The 20-bit multiplier, the largest netlist: several blocks long.
constexpr std::string_view kAnswers = "20\n-299593\ns\nres\n";

// Runs in the folder with `faults` aimed at the output file RES.EDN.
RunOptions faultOptions(const fs::path& folder, const std::string& faults) {
    RunOptions options;
    options.workDir = folder;
    options.mergeStandardError = false;
    options.timeout = std::chrono::seconds(60);
    options.extraEnvironment = faultEnvironment("RES.EDN", faults);
    return options;
}

// The dialogue run in the folder with `faults` aimed at its output file RES.EDN.
RunResult runWithFaults(const fs::path& folder, const std::string& faults) {
    return runPiped({binaryPath("coefgen").string()}, kAnswers, faultOptions(folder, faults));
}

struct Normal {
    RunResult run;
    std::string netlist;
};

const Normal& normalRun() {
    static const Normal normal = [] {
        TempDir folder;
        Normal result;
        result.run = runCoefgen(folder.path(), kAnswers);
        result.netlist = readFile(folder / "RES.EDN");
        return result;
    }();
    return normal;
}

enum class Kept { kNothing, kBlocks, kWhole };

struct FaultCase {
    const char* name;
    const char* faults;
    int number;  // in the report
    Kept kept;   // what the output file holds afterwards
    std::size_t blocks = 0;
};

class FileFault : public ::testing::TestWithParam<FaultCase> {};
using test::PrintTo;

// The failure ends the run with the report and its number, never "File complete"; the
// file holds what was written before it.
TEST_P(FileFault, IsReportedWithItsNumber) {
    const FaultCase& c = GetParam();
    const Normal& normal = normalRun();
    ASSERT_EQ(normal.run.exitStatus, 0) << normal.run.output;
    ASSERT_GT(normal.netlist.size(), 3 * kBlock);
    TempDir folder;

    const RunResult run = runWithFaults(folder.path(), c.faults);

    EXPECT_TRUE(endsWith(run.output, failureAfterGenerating("RES.EDN", c.number))) << run.output;
    EXPECT_EQ(run.output.find("File complete"), std::string::npos);
    EXPECT_EQ(run.exitStatus, 1);
    switch (c.kept) {
        case Kept::kNothing:
            EXPECT_FALSE(fs::exists(folder / "RES.EDN"));
            break;
        case Kept::kBlocks:
            EXPECT_TRUE(readFile(folder / "RES.EDN") == normal.netlist.substr(0, c.blocks * kBlock))
                << "not the first " << c.blocks << " blocks of the netlist";
            break;
        case Kept::kWhole:
            EXPECT_TRUE(readFile(folder / "RES.EDN") == normal.netlist);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Output, FileFault,
    ::testing::Values(FaultCase{"EioAtFirstWrite", "write:EIO:1", 57, Kept::kBlocks, 0},
                      FaultCase{"EioAtThirdWrite", "write:EIO:3", 57, Kept::kBlocks, 2},
                      FaultCase{"EnospcAtFirstWrite", "write:ENOSPC:1", 61, Kept::kBlocks, 0},
                      FaultCase{"EnospcAtThirdWrite", "write:ENOSPC:3", 61, Kept::kBlocks, 2},
                      FaultCase{"EioAtClose", "close:EIO", 57, Kept::kWhole},
                      FaultCase{"EnospcAtClose", "close:ENOSPC", 61, Kept::kWhole},
                      FaultCase{"QuotaAtClose", "close:EDQUOT", 61, Kept::kWhole},
                      FaultCase{"EioAtOpen", "open:EIO", 57, Kept::kNothing},
                      FaultCase{"QuotaAtOpen", "open:EDQUOT", 67, Kept::kNothing}),
    [](const auto& info) { return std::string(info.param.name); });

// A signal that interrupts every call once changes nothing: the same screen, the same
// netlist to the byte.
TEST(InterruptedCalls, EveryReadWriteAndOpenOnceLeavesTheRunUnchanged) {
    const Normal& normal = normalRun();
    TempDir folder;

    const RunResult run = runWithFaults(folder.path(), "interrupt");

    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(run.output == normal.run.output) << run.output;
    EXPECT_TRUE(readFile(folder / "RES.EDN") == normal.netlist);
}

// The allocations of at least the given size fail: the 64 KiB read buffer of the
// template, the write buffer of the output.
TEST(OutOfMemory, EndsWithFourteen) {
    for (const char* bytes : {"65536", "131072"}) {
        SCOPED_TRACE(bytes);
        TempDir folder;
        const RunResult run = runWithFaults(folder.path(), std::string("new:") + bytes);
        EXPECT_TRUE(endsWith(run.output, failureAfterGenerating("RES.EDN", 14))) << run.output;
        EXPECT_EQ(run.exitStatus, 1);
    }
}

// The same from flags: one line that says what could not be made, never "bad template".
TEST(OutOfMemory, EndsAFlagRunWithOneLine) {
    TempDir folder;
    RunOptions options = faultOptions(folder.path(), "new:65536");
    options.mergeStandardError = true;
    const RunResult run = runPiped({binaryPath("coefgen").string(), "--size", "20", "--coefficient",
                                    "-299593", "--input", "s", "--output", "res"},
                                   "", options);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, "coefgen: cannot generate RES.EDN: Out of string space (error 14)\n");
}

// The line `line` of the program's source file `file`.
std::string sourceLine(const std::string& file, int line) {
    const char* sourceDir = std::getenv("COEFGEN_SOURCE_DIR");
    std::istringstream text(readFile(fs::path(sourceDir != nullptr ? sourceDir : ".") / file));
    std::string content;
    for (int at = 1; at <= line && std::getline(text, content); ++at) {
    }
    return content;
}

// A failure while the trap closes the files gets the default report; its location is
// the place in the file layer that raised it, not the error type's own file.
TEST(DefaultReport, NamesTheFailedOperation) {
    TempDir folder;
    const RunResult run = runWithFaults(folder.path(), "write:EIO:2,close:ENOSPC");

    const std::string report = failureAfterGenerating("RES.EDN", 57);
    const std::size_t at = run.output.find(report);
    ASSERT_NE(at, std::string::npos) << run.output;
    const std::string rest = run.output.substr(at + report.size());
    std::smatch location;
    ASSERT_TRUE(std::regex_match(
        rest, location,
        std::regex("\r\nDisk full in module COEFGEN at ([a-z_]+\\.cpp):([0-9]+)\r\n")))
        << rest;
    EXPECT_EQ(location[1], "file_layer.cpp");
    // The file layer raises through fail() and failFromHost().
    EXPECT_TRUE(
        std::regex_search(sourceLine("src/runtime/" + location[1].str(), std::stoi(location[2])),
                          std::regex(R"(\b(fail|failFromHost)\()")))
        << "line " << location[2] << " raises nothing";
    EXPECT_EQ(run.exitStatus, 1);
}

}  // namespace
}  // namespace coefgen::test
