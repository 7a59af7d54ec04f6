// coefgen's command line at its edges, through the real program: a batch file given
// request flags or at its size limit, help that cannot be printed, template failures by
// their messages, what a batch says it wrote before a failure, and Ctrl+C between two
// netlists of a batch (made to come at a known point by the fault library).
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

struct FlagRun {
    std::string errors;  // standard error
    int exitStatus = -1;
};

// The program with the arguments in the folder, its standard output sent to
// `standardOutput`.
FlagRun runFlags(const fs::path& folder, const std::vector<std::string>& arguments,
                 std::vector<std::string> environment = {},
                 const std::string& standardOutput = "/dev/null") {
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" >\"$COEFGEN_STDOUT\"", "sh",
                                     binaryPath("coefgen").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    RunOptions options;
    options.workDir = folder;
    options.timeout = std::chrono::seconds(60);
    environment.push_back("COEFGEN_STDOUT=" + standardOutput);
    options.extraEnvironment = std::move(environment);
    const RunResult run = runPiped(argv, "", options);
    return {run.output, run.exitStatus};
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// ---- usage errors of a batch

struct RequestFlag {
    const char* name;
    std::vector<std::string> arguments;
    const char* flag;
};

class BatchWithARequestFlag : public ::testing::TestWithParam<RequestFlag> {};

// Every flag of a single request is refused beside --batch, before or after it, and the
// batch, which is good, writes nothing.
TEST_P(BatchWithARequestFlag, IsAUsageErrorThatWritesNothing) {
    const RequestFlag& c = GetParam();
    TempDir folder;
    writeFile(folder / "taps.txt", "tap 8 c 3 s\n");
    const auto before = folderSnapshot(folder.path());

    const FlagRun run = runFlags(folder.path(), c.arguments);

    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_TRUE(run.errors.starts_with("coefgen: ")) << run.errors;
    EXPECT_TRUE(contains(run.errors, "--batch")) << run.errors;
    EXPECT_TRUE(contains(run.errors, c.flag)) << run.errors;
    EXPECT_EQ(folderSnapshot(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    EveryRequestFlag, BatchWithARequestFlag,
    ::testing::Values(
        RequestFlag{"Size", {"--batch", "taps.txt", "--size", "8"}, "--size"},
        RequestFlag{"Style", {"--style", "C", "--batch", "taps.txt"}, "--style"},
        RequestFlag{"Coefficient", {"--batch", "taps.txt", "--coefficient=3"}, "--coefficient"},
        RequestFlag{"Input", {"--input", "s", "--batch=taps.txt"}, "--input"},
        RequestFlag{"Output", {"--batch", "taps.txt", "--output", "tap"}, "--output"}),
    [](const auto& info) { return std::string(info.param.name); });

constexpr std::size_t kLargestBatch = 1024 * 1024;

struct BatchSize {
    const char* name;
    std::size_t bytes;
    int exitStatus;
};

class BatchFileOfSize : public ::testing::TestWithParam<BatchSize> {};

// One order and a comment that fills the file to its size: a file of 1 MiB is a batch,
// one byte more is refused before anything is written.
TEST_P(BatchFileOfSize, IsTakenUpToOneMebibyte) {
    const BatchSize& c = GetParam();
    TempDir folder;
    std::string batch = "tap 8 c 3 s\n#";
    batch += std::string(c.bytes - batch.size() - 1, 'x') + "\n";
    ASSERT_EQ(batch.size(), c.bytes);
    writeFile(folder / "taps.txt", batch);

    const FlagRun run = runFlags(folder.path(), {"--batch", "taps.txt", "--quiet"});

    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.errors;
    EXPECT_EQ(fs::exists(folder / "TAP.EDN"), c.exitStatus == 0);
    if (c.exitStatus != 0) {
        EXPECT_TRUE(run.errors.starts_with("coefgen: --batch 'taps.txt': longer than 1024 KiB"))
            << run.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Limit, BatchFileOfSize,
                         ::testing::Values(BatchSize{"Exactly", kLargestBatch, 0},
                                           BatchSize{"OneByteMore", kLargestBatch + 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- failures

// The help and the version that cannot be printed end with status 1, never 0, and one
// line that says which text could not be written and why.
TEST(HelpAndVersion, ThatCannotBePrintedEndWithOneAndSaySo) {
    TempDir folder;
    const struct {
        const char* flag;
        const char* line;
    } cases[] = {
        {"--help", "coefgen: cannot write the help to standard output: No space left on device\n"},
        {"-h", "coefgen: cannot write the help to standard output: No space left on device\n"},
        {"--version",
         "coefgen: cannot write the version to standard output: No space left on device\n"},
        {"-V", "coefgen: cannot write the version to standard output: No space left on device\n"},
    };
    for (const auto& c : cases) {
        const FlagRun run = runFlags(folder.path(), {c.flag}, {}, "/dev/full");
        EXPECT_EQ(run.exitStatus, 1) << c.flag;
        EXPECT_EQ(run.errors, c.line) << c.flag;
    }
}

struct TemplateFailure {
    const char* name;
    std::string templateBytes;
    std::string faults;  // aimed at the template
    std::string line;    // on standard error
};

class FailingTemplate : public ::testing::TestWithParam<TemplateFailure> {};

// What went wrong with the template, by its name, and the error's standard message.
TEST_P(FailingTemplate, IsNamedWithTheErrorsMessage) {
    const TemplateFailure& c = GetParam();
    TempDir folder;
    writeFile(folder / "KCM8C.KCM", c.templateBytes);

    const FlagRun run = runFlags(
        folder.path(),
        {"--size", "8", "--style", "c", "--coefficient", "100", "--input", "s", "--output", "res"},
        faultEnvironment("KCM8C.KCM", c.faults));

    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errors, "coefgen: " + c.line + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailingTemplate,
    ::testing::Values(
        TemplateFailure{"EndsInsideALine", "(edif KCM8C\n)", "",
                        "bad template KCM8C.KCM: Input past end of file (error 62)"},
        TemplateFailure{"ReadFails", std::string(kSmallTemplate), "read:EIO:1",
                        "cannot read the template KCM8C.KCM: Device I/O error (error 57)"},
        TemplateFailure{"ReadFailsOnTheMedium", std::string(kSmallTemplate), "read:EMEDIUMTYPE:1",
                        "cannot read the template KCM8C.KCM: Disk-media error (error 72)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct OutputFolder {
    const char* name;
    std::vector<std::string> arguments;
    std::string prefix;  // of every path in the messages
};

class BatchFailingMidway : public ::testing::TestWithParam<OutputFolder> {};

// The third output is a folder: the two netlists before it are listed exactly, each by
// its path, with one slash after the output folder however it was given.
TEST_P(BatchFailingMidway, ListsWhatWasWrittenBeforeTheFailure) {
    const OutputFolder& c = GetParam();
    TempDir folder;
    writeFile(folder / "taps.txt", "one 8 c 3 s\ntwo 8 c 5 s\nthree 8 c 7 s\nfour 8 c 9 s\n");
    const fs::path outputs = folder / c.prefix;
    fs::create_directories(outputs / "THREE.EDN");
    std::vector<std::string> arguments = {"--batch", "taps.txt", "--quiet"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

    const FlagRun run = runFlags(folder.path(), arguments);

    EXPECT_EQ(run.exitStatus, 1);
    const std::string& p = c.prefix;
    EXPECT_TRUE(contains(run.errors, "coefgen: cannot create " + p +
                                         "THREE.EDN: Path/File access error (error 75)\n"))
        << run.errors;
    EXPECT_TRUE(contains(
        run.errors, "\ncoefgen: written before the failure: " + p + "ONE.EDN, " + p + "TWO.EDN\n"))
        << run.errors;
    EXPECT_TRUE(fs::exists(outputs / "ONE.EDN"));
    EXPECT_TRUE(fs::exists(outputs / "TWO.EDN"));
    EXPECT_FALSE(fs::exists(outputs / "FOUR.EDN"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BatchFailingMidway,
    ::testing::Values(OutputFolder{"CurrentFolder", {}, ""},
                      OutputFolder{"Folder", {"-C", "out"}, "out/"},
                      OutputFolder{"FolderEndingInASlash", {"-C", "out/"}, "out/"},
                      OutputFolder{"FolderTwoDeep", {"--directory=out/sub/"}, "out/sub/"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a report that fails midway

// The second report is refused (at a known point, by the fault library): the first stays
// printed, no later one is tried, and every netlist is written before the run ends with 1.
TEST(BatchReport, FailingMidwayStopsNoNetlist) {
    TempDir folder;
    writeFile(folder / "taps.txt", "one 8 c 3 s\ntwo 8 c 5 s\nthree 8 c 7 s\n");
    const fs::path printed = folder / "printed.txt";

    const FlagRun run = runFlags(folder.path(), {"--batch", "taps.txt"},
                                 faultEnvironment("NONE", "stdout:EIO:TWO is"), printed.string());

    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errors,
              "coefgen: cannot write the report to standard output: Input/output error\n"
              "coefgen: written all the same: ONE.EDN, TWO.EDN, THREE.EDN\n");
    const std::string report = readFile(printed);
    EXPECT_TRUE(contains(report, "component ONE is")) << report;
    EXPECT_FALSE(contains(report, "component THREE is")) << report;
    for (const char* netlist : {"ONE.EDN", "TWO.EDN", "THREE.EDN"}) {
        EXPECT_GT(fs::file_size(folder / netlist), 1000u) << netlist;
    }
}

// ---- Ctrl+C between two netlists

struct BreakPoint {
    const char* name;
    const char* closedLast;  // Ctrl+C comes once this netlist is closed
    bool olderSecond;        // SECOND.EDN holds an older netlist beforehand
    std::string written;     // the netlists the run says it wrote
};

class BreakBetweenNetlists : public ::testing::TestWithParam<BreakPoint> {};

// Ctrl+C once a netlist is written ends the batch there with 130: the next netlist is
// never begun, its file neither created nor emptied, and after the last netlist the run
// still ends as broken off.
TEST_P(BreakBetweenNetlists, EndsTheBatchBeforeTheNextNetlist) {
    const BreakPoint& c = GetParam();
    TempDir folder;
    writeFile(folder / "taps.txt", "first 8 c 3 s\nsecond 12 r -5 u\n");
    if (c.olderSecond) {
        writeFile(folder / "SECOND.EDN", "an older netlist\r\n");
    }
    const auto before = folderSnapshot(folder.path());

    const FlagRun run = runFlags(folder.path(), {"--batch", "taps.txt", "--quiet"},
                                 faultEnvironment(c.closedLast, "break:close"));

    EXPECT_EQ(run.exitStatus, 130);
    EXPECT_EQ(run.errors, "coefgen: interrupted\ncoefgen: written before the interruption: " +
                              c.written + "\n");
    EXPECT_TRUE(fs::exists(folder / "FIRST.EDN"));
    auto after = folderSnapshot(folder.path());
    after.erase("FIRST.EDN");
    if (c.written.ends_with("SECOND.EDN")) {
        EXPECT_GT(fs::file_size(folder / "SECOND.EDN"), 1000u);
    } else {
        EXPECT_EQ(after, before) << "more than FIRST.EDN created or touched";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BreakBetweenNetlists,
    ::testing::Values(BreakPoint{"BeforeANewFile", "FIRST.EDN", false, "FIRST.EDN"},
                      BreakPoint{"BeforeAnOlderFile", "FIRST.EDN", true, "FIRST.EDN"},
                      BreakPoint{"AfterTheLast", "SECOND.EDN", false, "FIRST.EDN, SECOND.EDN"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a second failure while the files are closed

struct SecondFailure {
    const char* name;
    std::vector<std::string> arguments;
    std::string batch;  // taps.txt, where the run reads one
    const char* file;   // the faults hit this netlist
    const char* faults;
    int exitStatus;
    std::string errors;
};

class FailureWhileClosing : public ::testing::TestWithParam<SecondFailure> {};

// After a write error or Ctrl+C, closing the netlist fails as well (a full quota that
// only close reports): that is one more line, after the first, and before what a batch
// says it wrote; the status stays that of the first. Only a netlist written in place is
// closed then, here one whose name leads to a device; one written whole is dropped.
TEST_P(FailureWhileClosing, IsReportedAfterTheFirst) {
    const SecondFailure& c = GetParam();
    TempDir folder;
    if (!c.batch.empty()) {
        writeFile(folder / "taps.txt", c.batch);
    }
    fs::create_symlink("/dev/null", folder / c.file);

    const FlagRun run = runFlags(folder.path(), c.arguments, faultEnvironment(c.file, c.faults));

    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_EQ(run.errors, c.errors);
}

const std::vector<std::string> kLargestFromFlags = {
    "--size", "20", "--coefficient", "-299593", "--input", "s", "--output", "res", "-q"};

INSTANTIATE_TEST_SUITE_P(
    Table, FailureWhileClosing,
    ::testing::Values(SecondFailure{"AfterAWriteError", kLargestFromFlags, "", "RES.EDN",
                                    "write:EIO:2,close:EDQUOT", 1,
                                    "coefgen: cannot write RES.EDN: Device I/O error (error 57)\n"
                                    "coefgen: cannot write RES.EDN: Disk full (error 61)\n"},
                      SecondFailure{"AfterABreak", kLargestFromFlags, "", "RES.EDN",
                                    "break:write:2,close:EDQUOT", 130,
                                    "coefgen: interrupted\n"
                                    "coefgen: cannot write RES.EDN: Disk full (error 61)\n"},
                      SecondFailure{
                          "InABatch",
                          {"--batch", "taps.txt", "-q"},
                          "first 8 c 3 s\nsecond 20 r -5 u\nthird 8 c 5 s\n",
                          "SECOND.EDN",
                          "write:ENOSPC:2,close:EIO",
                          1,
                          "coefgen: cannot write SECOND.EDN: Disk full (error 61)\n"
                          "coefgen: cannot write SECOND.EDN: Device I/O error (error 57)\n"
                          "coefgen: written before the failure: FIRST.EDN\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace coefgen::test
