// Two runs that write a netlist of the same name at the same time. The fault library
// holds the first at a chosen write while the second runs from start to end; the name
// then holds one whole netlist at every moment, and the one renamed last in the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "faults/fault_injection.h"
#include "support/process.h"

namespace coefgen::test {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;

// Several output blocks long, and one block short: both written to RES.EDN.
const std::vector<std::string> kLong = {"--size", "20",       "--coefficient", "-299593", "--input",
                                        "s",      "--output", "res",           "-q"};
const std::vector<std::string> kShort = {
    "--size", "8", "--style", "c", "--coefficient", "100", "--input", "s", "--output", "res", "-q"};

RunResult runFlags(const fs::path& folder, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {}) {
    std::vector<std::string> argv = {binaryPath("coefgen").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    RunOptions options;
    options.workDir = folder;
    options.timeout = std::chrono::seconds(60);
    options.extraEnvironment = environment;
    return runPiped(argv, "", options);
}

// The netlist that a run alone writes.
std::string netlistOf(const std::vector<std::string>& arguments) {
    TempDir folder;
    const RunResult run = runFlags(folder.path(), arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    return readFile(folder / "RES.EDN");
}

struct RaceCase {
    const char* name;
    std::vector<std::string> held;  // the run held at its write
    const char* heldWrite;          // the fault that holds it
    std::vector<std::string> other;
};

class TwoWriters : public ::testing::TestWithParam<RaceCase> {};

TEST_P(TwoWriters, LeaveOneWholeNetlist) {
    const RaceCase& c = GetParam();
    const std::string heldNetlist = netlistOf(c.held);
    const std::string otherNetlist = netlistOf(c.other);
    ASSERT_NE(heldNetlist, otherNetlist);
    TempDir folder;
    TempDir control;
    const fs::path fifo = control / "hold";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> environment = faultEnvironment("RES.EDN", c.heldWrite);
    environment.push_back("COEFGEN_HOLD=" + fifo.string());

    RunResult heldRun;
    std::thread held([&] {
        heldRun = runFlags(folder.path(), c.held, environment);
        // Ended without being held: the open below must not wait for ever.
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
        }
    });
    // Returns once the held run waits at its write.
    const int release = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    const RunResult otherRun = runFlags(folder.path(), c.other);
    const std::string meanwhile = readFile(folder / "RES.EDN");
    if (release >= 0) {
        ::close(release);
    }
    held.join();

    ASSERT_GE(release, 0);
    EXPECT_EQ(otherRun.exitStatus, 0) << otherRun.output;
    EXPECT_EQ(heldRun.exitStatus, 0) << heldRun.output;
    EXPECT_TRUE(meanwhile == otherNetlist) << "not the second run's netlist while the first waits";
    EXPECT_TRUE(readFile(folder / "RES.EDN") == heldNetlist)
        << "not the netlist renamed last, byte for byte";
    EXPECT_EQ(folderSnapshot(folder.path()).size(), 1u) << "a temporary file was left";
}

// The long netlist held after its first block, and the short one held before its only
// block: the one that a file emptied and written in place would have laid over the
// start of the other.
INSTANTIATE_TEST_SUITE_P(
    HeldAt, TwoWriters,
    ::testing::Values(RaceCase{"LongAfterItsFirstBlock", kLong, "hold:write:2", kShort},
                      RaceCase{"ShortBeforeItsOnlyBlock", kShort, "hold:write:1", kLong}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace coefgen::test
