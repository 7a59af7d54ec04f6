// Host failures of the output that a shell or the file system brings about for real, by
// the numbers the dialogue reports: a file-size limit, a loop of symbolic links, a pipe
// whose reader has gone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "e2e/e2e_support.h"
#include "support/process.h"

namespace coefgen::test {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;

// The 20-bit multiplier, several output blocks long, written to RES.EDN.
constexpr std::string_view kAnswers = "20\n-299593\ns\nres\n";

// ulimit -f counts blocks of 512 bytes.
constexpr int kSizeLimitBlocks = 64;
constexpr std::size_t kSizeLimitBytes = kSizeLimitBlocks * 512;

const std::string& normalNetlist() {
    static const std::string netlist = [] {
        TempDir folder;
        const RunResult run = runCoefgen(folder.path(), kAnswers);
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        return readFile(folder / "RES.EDN");
    }();
    return netlist;
}

struct HostFailureCase {
    const char* name;
    std::function<void(const fs::path&)> prepare;  // makes RES.EDN, or leaves it out
    std::string shellCommands;                     // run before coefgen, in the same shell
    int number;
    std::size_t keptBytes = 0;  // not 0: RES.EDN holds the netlist's first so many bytes
};

class HostFailure : public ::testing::TestWithParam<HostFailureCase> {};

// The failure is reported with its number, never by the program being killed; the
// output entry keeps its kind (a link or a pipe is never replaced by a file) and a file
// keeps what was written before the failure.
TEST_P(HostFailure, IsReportedWithItsNumber) {
    const HostFailureCase& c = GetParam();
    ASSERT_GT(normalNetlist().size(), 3 * kSizeLimitBytes);
    TempDir folder;
    c.prepare(folder.path());
    const fs::file_type kind = fs::symlink_status(folder / "RES.EDN").type();

    const RunResult run =
        runCoefgen(folder.path(), kAnswers, {"/bin/sh", "-c", c.shellCommands + " exec \"$0\""});

    EXPECT_EQ(run.signal, 0) << strsignal(run.signal);
    EXPECT_TRUE(endsWith(run.output, failureAfterGenerating("RES.EDN", c.number))) << run.output;
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(fs::symlink_status(folder / "RES.EDN").type(), kind);
    if (c.keptBytes > 0) {
        EXPECT_TRUE(readFile(folder / "RES.EDN") == normalNetlist().substr(0, c.keptBytes))
            << "not the netlist's first " << c.keptBytes << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Output, HostFailure,
    ::testing::Values(
        // The size limit cuts the first block short; the next write fails (EFBIG).
        HostFailureCase{
            "FileSizeLimit",
            [](const fs::path& folder) { writeFile(folder / "RES.EDN", "an older netlist\r\n"); },
            "ulimit -f " + std::to_string(kSizeLimitBlocks) + ";", 61, kSizeLimitBytes},
        // Opening a link that leads back to itself (ELOOP).
        HostFailureCase{"LinkLoop",
                        [](const fs::path& folder) {
                            fs::create_symlink("LOOP.EDN", folder / "RES.EDN");
                            fs::create_symlink("RES.EDN", folder / "LOOP.EDN");
                        },
                        "", 76},
        // The reader takes the netlist's beginning and goes, while far more of it is
        // still to come than the pipe holds (EPIPE).
        HostFailureCase{"PipeReaderGone",
                        [](const fs::path& folder) {
                            ASSERT_EQ(::mkfifo((folder / "RES.EDN").c_str(), 0600), 0);
                        },
                        "head -c 4096 RES.EDN >/dev/null 2>&1 &", 57}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace coefgen::test
