// A run from flags or a batch writes each netlist whole or not at all: a failure, Ctrl+C,
// SIGTERM or SIGHUP part way through leaves an existing netlist as it was and no
// temporary file behind, and the run says what it wrote and ends with its status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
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

constexpr std::string_view kOlder = "an older netlist\r\n";

// The 20-bit multiplier, several output blocks long, written to RES.EDN.
const std::vector<std::string> kLongNetlist = {
    "--size", "20", "--coefficient", "-299593", "--input", "s", "--output", "res", "--quiet"};

// coefgen with `arguments` in the folder, standard error with its output; `shell` runs
// first in the same shell, and `faults` hit the file named `target`.
RunResult runFlags(const fs::path& folder, const std::vector<std::string>& arguments,
                   const std::string& faults, const std::string& shell = "",
                   const std::string& target = "RES.EDN") {
    std::vector<std::string> argv = {"/bin/sh", "-c", shell + " exec \"$@\"", "sh",
                                     binaryPath("coefgen").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    RunOptions options;
    options.workDir = folder;
    options.timeout = std::chrono::seconds(60);
    if (!faults.empty()) {
        options.extraEnvironment = faultEnvironment(target, faults);
    }
    return runPiped(argv, "", options);
}

struct EndCase {
    const char* name;
    std::string faults;
    std::string shell;
    int exitStatus;
    std::string output;
};

class EndedMidway : public ::testing::TestWithParam<EndCase> {};

// With an older netlist of the name and without one: afterwards the folder is as it was,
// the older netlist byte for byte.
TEST_P(EndedMidway, LeavesTheFolderAsItWas) {
    const EndCase& c = GetParam();
    for (const bool older : {true, false}) {
        SCOPED_TRACE(older ? "over an older netlist" : "a new netlist");
        TempDir folder;
        if (older) {
            writeFile(folder / "RES.EDN", kOlder);
        }
        const auto before = folderSnapshot(folder.path());

        const RunResult run = runFlags(folder.path(), kLongNetlist, c.faults, c.shell);

        EXPECT_EQ(run.signal, 0) << strsignal(run.signal);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(folderSnapshot(folder.path()), before);
        if (older) {
            EXPECT_TRUE(readFile(folder / "RES.EDN") == kOlder) << "the older netlist changed";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Flags, EndedMidway,
    ::testing::Values(
        EndCase{"DiskFullAtFirstWrite", "write:ENOSPC:1", "", 1,
                "coefgen: cannot write RES.EDN: Disk full (error 61)\n"},
        EndCase{"DeviceErrorAtThirdWrite", "write:EIO:3", "", 1,
                "coefgen: cannot write RES.EDN: Device I/O error (error 57)\n"},
        EndCase{"DeviceErrorAtClose", "close:EIO", "", 1,
                "coefgen: cannot write RES.EDN: Device I/O error (error 57)\n"},
        // SIGXFSZ is ignored: the write past the limit fails (EFBIG).
        EndCase{"FileSizeLimit", "", "ulimit -f 64;", 1,
                "coefgen: cannot write RES.EDN: Disk full (error 61)\n"},
        EndCase{"CreationRefused", "open:EACCES", "", 1,
                "coefgen: cannot create RES.EDN: Path/File access error (error 75)\n"},
        EndCase{"Break", "break:write:2", "", 130, "coefgen: interrupted\n"},
        EndCase{"Terminate", "signal:SIGTERM:write:2", "", 143,
                "coefgen: interrupted by SIGTERM\n"},
        EndCase{"HangUp", "signal:SIGHUP:write:2", "", 129, "coefgen: interrupted by SIGHUP\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The batch of three whose second netlist is on its way when the signal comes.
constexpr std::string_view kBatch = "a 8 c 3 s\nb 20 r -299593 s\nc 8 c 7 s\n";

struct BatchSignal {
    const char* name;
    const char* signalName;
    int exitStatus;
};

class SignalDuringBatch : public ::testing::TestWithParam<BatchSignal> {};

// The batch stops as after Ctrl+C: it names the signal and what it had written, the
// netlist on its way keeps its older file, the next is never made.
TEST_P(SignalDuringBatch, StopsAndSaysWhatWasWritten) {
    const BatchSignal& c = GetParam();
    TempDir folder;
    writeFile(folder / "taps.txt", kBatch);
    writeFile(folder / "B.EDN", kOlder);

    const RunResult run = runFlags(folder.path(), {"--batch", "taps.txt", "--quiet"},
                                   std::string("signal:") + c.signalName + ":write:2", "", "B.EDN");

    EXPECT_EQ(run.signal, 0) << strsignal(run.signal);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    const std::string interrupted =
        std::string(c.signalName) == "SIGINT" ? "" : std::string(" by ") + c.signalName;
    EXPECT_EQ(run.output, "coefgen: interrupted" + interrupted +
                              "\ncoefgen: written before the interruption: A.EDN\n");
    EXPECT_TRUE(readFile(folder / "B.EDN") == kOlder) << "the older netlist changed";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A.EDN", "B.EDN", "taps.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringBatch,
                         ::testing::Values(BatchSignal{"Break", "SIGINT", 130},
                                           BatchSignal{"Terminate", "SIGTERM", 143},
                                           BatchSignal{"HangUp", "SIGHUP", 129}),
                         [](const auto& info) { return std::string(info.param.name); });

// Started as nohup starts it, the batch takes no notice of a hang-up: every netlist is
// written, the one on its way as a run without the signal writes it.
TEST(SignalDuringBatch, HangUpIgnoredAtTheStartStaysIgnored) {
    TempDir quiet;
    writeFile(quiet / "taps.txt", kBatch);
    ASSERT_EQ(runFlags(quiet.path(), {"--batch", "taps.txt", "--quiet"}, "").exitStatus, 0);
    TempDir folder;
    writeFile(folder / "taps.txt", kBatch);

    const RunResult run = runFlags(folder.path(), {"--batch", "taps.txt", "--quiet"},
                                   "signal:SIGHUP:write:2", "trap '' HUP;", "B.EDN");

    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(folderSnapshot(folder.path()).size(), 4u);
    for (const char* name : {"A.EDN", "B.EDN", "C.EDN"}) {
        EXPECT_TRUE(readFile(folder / name) == readFile(quiet / name)) << name;
    }
}

// A new netlist is made for reading and writing by all, less the umask, as the dialogue
// makes it; one written over an older file keeps that file's permissions.
TEST(ReplacedNetlist, KeepsThePermissions) {
    TempDir folder;
    writeFile(folder / "OLD.EDN", kOlder);
    ::chmod((folder / "OLD.EDN").c_str(), 0604);
    const mode_t previous = ::umask(027);  // the program inherits it
    const std::vector<std::string> request = {"--size", "8",       "--style", "c", "--coefficient",
                                              "100",    "--input", "s",       "-q"};
    std::vector<std::string> fresh = request;
    fresh.insert(fresh.end(), {"--output", "fresh"});
    std::vector<std::string> over = request;
    over.insert(over.end(), {"--output", "old"});
    const RunResult made = runFlags(folder.path(), fresh, "");
    const RunResult replaced = runFlags(folder.path(), over, "");
    ::umask(previous);

    ASSERT_EQ(made.exitStatus, 0) << made.output;
    ASSERT_EQ(replaced.exitStatus, 0) << replaced.output;
    const auto modeOf = [&](const char* name) {
        struct stat status {};
        EXPECT_EQ(::stat((folder / name).c_str(), &status), 0);
        return status.st_mode & 07777;
    };
    EXPECT_EQ(modeOf("FRESH.EDN"), 0640u);
    EXPECT_EQ(modeOf("OLD.EDN"), 0604u);
    EXPECT_TRUE(readFile(folder / "OLD.EDN").starts_with("(edif OLD")) << "not replaced";
}

// A symbolic link of the name is replaced by the netlist; the file it led to keeps what
// it held.
TEST(ReplacedNetlist, ReplacesALinkNotTheFileItLeadsTo) {
    TempDir folder;
    writeFile(folder / "OTHER.EDN", kOlder);
    fs::create_symlink("OTHER.EDN", folder / "RES.EDN");

    const RunResult run = runFlags(folder.path(), kLongNetlist, "");

    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_FALSE(fs::is_symlink(folder / "RES.EDN"));
    EXPECT_TRUE(readFile(folder / "RES.EDN").starts_with("(edif RES"));
    EXPECT_TRUE(readFile(folder / "OTHER.EDN") == kOlder) << "the linked file changed";
}

}  // namespace
}  // namespace coefgen::test
