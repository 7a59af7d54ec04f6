// Faults from outside, through the real program: input that ends early, a disk that
// fills up, an output that nobody reads, a huge template without line ends, and bytes
// of every value in templates and answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/process.h"

namespace coefgen::test {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;
using namespace std::chrono_literals;
using namespace std::string_literals;

// ---- input that ends before an answer

struct EndOfInputCase {
    const char* name;
    std::string answers;
    std::string lastPrompt;
};

class EndOfInput : public ::testing::TestWithParam<EndOfInputCase> {};

// Error 62 at whichever question the input runs out, and nothing in the folder is
// created or touched: not even a netlist of the name that is never asked for.
TEST_P(EndOfInput, ReportsSixtyTwoAndLeavesTheFolderAlone) {
    const EndOfInputCase& c = GetParam();
    TempDir folder;
    writeFile(folder / "KCM8C.KCM", kSmallTemplate);
    writeFile(folder / "KCM20R.KCM", kSmallTemplate);
    writeFile(folder / "TEST.EDN", "old netlist\r\n");
    const auto before = folderSnapshot(folder.path());

    const RunResult run = runCoefgen(folder.path(), c.answers);

    const std::string report = unexpectedErrorReport(62);
    ASSERT_TRUE(endsWith(run.output, report)) << run.output;
    // The last prompt shown is the one whose answer was missing; its line is ended
    // after whatever part of an answer it got.
    const std::string beforeReport = run.output.substr(0, run.output.size() - report.size());
    const std::size_t prompt = beforeReport.rfind(c.lastPrompt);
    ASSERT_NE(prompt, std::string::npos) << run.output;
    const std::string afterPrompt = beforeReport.substr(prompt + c.lastPrompt.size());
    EXPECT_TRUE(endsWith(afterPrompt, "\r\n") && afterPrompt.find("\r\n") == afterPrompt.size() - 2)
        << afterPrompt;
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(folderSnapshot(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    AtEachQuestion, EndOfInput,
    ::testing::Values(EndOfInputCase{"OperandSize", "", kOperandPrompt},
                      EndOfInputCase{"Style", "8\n", kStylePrompt},
                      EndOfInputCase{"Coefficient", "8\nc\n", kCoefficientPrompt},
                      EndOfInputCase{"TwentyBitCoefficient", "20\n", kCoefficientPrompt},
                      EndOfInputCase{"InputMode", "8\nc\n100\n", kModePrompt},
                      EndOfInputCase{"FileName", "8\nc\n100\ns\n", kNamePrompt},
                      EndOfInputCase{"AfterRefusals", "x\n8\nq\nc\n999\n-5\nq\n", kModePrompt},
                      EndOfInputCase{"PartialFileName", "8\nc\n100\ns\ntest", kNamePrompt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a disk that fills up

// A template of `lines` lines of `length` bytes each.
std::string templateOfLines(int lines, std::size_t length) {
    std::string text;
    for (int line = 0; line < lines; ++line) {
        text += std::string(length, static_cast<char>('a' + line % 26)) + "\n";
    }
    return text;
}

// /dev/full takes nothing: the failure comes when the first buffer is written out,
// at the close for a small netlist and while the lines are written for a large one.
TEST(DiskFull, DeviceThatTakesNothing) {
    for (const std::string& text : {std::string(kSmallTemplate), templateOfLines(40, 3000)}) {
        TempDir folder;
        writeFile(folder / "KCM8C.KCM", text);
        fs::create_symlink("/dev/full", folder / "RES.EDN");

        const RunResult run = runCoefgen(folder.path(), answersFor("res"));

        EXPECT_TRUE(endsWith(run.output, failureAfterGenerating("RES.EDN", 61))) << run.output;
        EXPECT_EQ(run.output.find("File complete"), std::string::npos);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_TRUE(fs::is_symlink(folder / "RES.EDN"));
    }
}

struct FillCase {
    const char* name;
    std::string templateText;
};

class DiskFills : public ::testing::TestWithParam<FillCase> {};

// A 16 KiB tmpfs as the disk. The contract: the output file holds every line written
// before the failure, as far as the disk took it, so it is exactly the first bytes of
// the netlist that a roomy disk gets, as many as the disk had room for (the write-out
// buffer is larger than the disk, so this is checked to the byte, not to a buffer).
TEST_P(DiskFills, KeepsWhatTheDiskTook) {
    COEFGEN_SKIP_UNLESS_ROOT("mounting a small disk");
    const FillCase& c = GetParam();
    TempDir roomy;
    fs::create_directory(roomy / "D");
    writeFile(roomy / "KCM8C.KCM", c.templateText);
    const RunResult full = runCoefgen(roomy.path(), answersFor("D\\res"));
    ASSERT_EQ(full.exitStatus, 0) << full.output;
    const std::string netlist = readFile(roomy / "D" / "RES.EDN");

    TempDir folder;
    fs::create_directory(folder / "D");
    writeFile(folder / "KCM8C.KCM", c.templateText);
    TmpfsMount disk(folder / "D", "size=16k");
    const std::uintmax_t room = disk.freeBytes();
    ASSERT_LT(room, netlist.size());

    const RunResult run = runCoefgen(folder.path(), answersFor("D\\res"));

    EXPECT_TRUE(endsWith(run.output, failureAfterGenerating("D\\RES.EDN", 61))) << run.output;
    EXPECT_EQ(run.exitStatus, 1);
    const std::string kept = readFile(folder / "D" / "RES.EDN");
    EXPECT_EQ(kept.size(), room);
    EXPECT_TRUE(kept == netlist.substr(0, kept.size())) << "not the start of the netlist";
}

// Where the disk's last byte falls: inside the first line, a middle line, the last
// line (that one only fails when the file is closed).
INSTANTIATE_TEST_SUITE_P(
    AtLine, DiskFills,
    ::testing::Values(FillCase{"First", std::string(30000, 'f') + "\n" + templateOfLines(4, 100)},
                      FillCase{"Middle", templateOfLines(40, 3000)},
                      FillCase{"Last", templateOfLines(5, 3000) + std::string(9000, 'l') + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- output that nobody reads

// Standard output a pipe whose reader has gone (coefgen | head that ended): the first
// write fails, and the run ends with status 1 instead of being killed by SIGPIPE.
TEST(ClosedOutput, EndsTheRunWithStatusOne) {
    TempDir folder;
    writeFile(folder / "KCM8C.KCM", kSmallTemplate);
    RunOptions options;
    options.workDir = folder.path();
    options.outputClosed = true;
    const RunResult run = runPiped({binaryPath("coefgen").string()}, answersFor("out"), options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_FALSE(run.timedOut);
}

// ---- a huge template without line ends

long childPeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

struct HugeCase {
    const char* name;
    std::string start;    // written at the front; the rest of the 1 GB is 00h bytes
    std::string netlist;  // what the output file holds afterwards
};

class HugeTemplate : public ::testing::TestWithParam<HugeCase> {};

// 1 GB (sparse, so it costs no disk) whose line grows past 32,767 bytes: error 5 as
// soon as it does, without reading on, holding the line, or taking long.
TEST_P(HugeTemplate, EndsWithFiveOnceTheLineIsTooLong) {
    const HugeCase& c = GetParam();
    TempDir folder;
    writeFile(folder / "KCM8C.KCM", c.start);
    {
        const int fd = ::open((folder / "KCM8C.KCM").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
        ::close(fd);
    }
    const auto started = std::chrono::steady_clock::now();
    const RunResult run = runCoefgen(folder.path(), answersFor("res"));
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_TRUE(endsWith(run.output, failureAfterGenerating("RES.EDN", 5))) << run.output;
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(readFile(folder / "RES.EDN") == c.netlist);
    EXPECT_LT(took, 1s);
    EXPECT_LT(childPeakKilobytes(), 200 * 1024) << "the program held far more than one line";
}

INSTANTIATE_TEST_SUITE_P(OneGigabyte, HugeTemplate,
                         ::testing::Values(HugeCase{"NoLineEndAtAll", "", ""},
                                           HugeCase{"LongestLineThenNone",
                                                    std::string(32767, 'A') + "\n",
                                                    std::string(32767, 'A') + "\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- templates that cannot be read as text

struct HostileTemplateCase {
    const char* name;
    void (*make)(const fs::path& templateFile);
    bool asNobody;
    int errorNumber;
    bool outputCreated;  // the template was opened, so the output file was created
};

class HostileTemplate : public ::testing::TestWithParam<HostileTemplateCase> {};

// A template that cannot be opened leaves no output file (the template is opened
// first); one that never ends a line is cut off at the length limit.
TEST_P(HostileTemplate, EndsWithItsNumber) {
    const HostileTemplateCase& c = GetParam();
    TempDir folder;
    fs::permissions(folder.path(), fs::perms::all);
    c.make(folder / "KCM8C.KCM");
    if (c.asNobody) {
        COEFGEN_SKIP_UNLESS_ROOT("running the program as another user");
    }

    const RunResult run = runCoefgen(folder.path(), answersFor("res"),
                                     c.asNobody ? kAsNobody : std::vector<std::string>{});

    EXPECT_TRUE(endsWith(run.output, failureAfterGenerating("RES.EDN", c.errorNumber)))
        << run.output;
    EXPECT_EQ(run.output.find("File complete"), std::string::npos);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(fs::exists(folder / "RES.EDN"), c.outputCreated);
    if (c.outputCreated) {
        EXPECT_EQ(fs::file_size(folder / "RES.EDN"), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HostileTemplate,
    ::testing::Values(
        HostileTemplateCase{"Directory", [](const fs::path& file) { fs::create_directory(file); },
                            false, 75, false},
        HostileTemplateCase{"Unreadable",
                            [](const fs::path& file) {
                                writeFile(file, kSmallTemplate);
                                fs::permissions(file, fs::perms::none);
                            },
                            true, 75, false},
        HostileTemplateCase{"EndlessZeros",
                            [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
                            false, 5, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- bytes of every value

// Every byte but the line ends and 1Ah stands in a line and comes out unchanged, the
// 00h and 80h-FFh bytes included; the design name is still replaced beside them.
TEST(EveryByte, PassesThroughTemplateLines) {
    std::string line;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n' && byte != 0x1A) {
            line += static_cast<char>(byte);
        }
    }
    TempDir folder;
    writeFile(folder / "KCM8C.KCM", line + "\n\x80KCM8C\xff\x00\n\0\n"s);

    const RunResult run = runCoefgen(folder.path(), answersFor("res"));

    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(readFile(folder / "RES.EDN") == line + "\r\n\x80RES\xff\x00\r\n\0\r\n"s);
}

// Bytes from 80h up in an answer are no letters a-z: upper-casing leaves them, and as
// no VHDL identifier holds them the name is asked for again. A 00h byte makes a number
// entry bad.
TEST(EveryByte, PassesThroughAnswers) {
    TempDir folder;
    writeFile(folder / "KCM8C.KCM", kSmallTemplate);
    const std::string answers = "8\0\n8\n\xe3\nc\n100\ns\n\xe9t\xff\nok\n"s;

    const RunResult run = runCoefgen(folder.path(), answers);

    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("\r\nRedo from start\r\n" + kOperandPrompt), std::string::npos);
    EXPECT_NE(run.output.find(kStylePrompt + "\xe3\r\n" + kStylePrompt), std::string::npos);
    EXPECT_NE(
        run.output.find(kNamePrompt + "\xe9t\xff\r\nName must be a valid VHDL identifier\r\n" +
                        kNamePrompt + "ok\r\n"),
        std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(folder / "\xe9T\xff.EDN"));
    EXPECT_TRUE(fs::exists(folder / "OK.EDN"));
}

// Typed at a terminal, bytes from 80h up are characters like any other: the line
// editor places them, and they reach the name question, which refuses them.
TEST(EveryByte, PassesThroughTheTerminal) {
    TempDir folder;
    writeFile(folder / "KCM8C.KCM", kSmallTemplate);
    PtySession session({binaryPath("coefgen").string()}, folder.path());
    ASSERT_TRUE(sendAnswers(session, typicalAnswers("\xe9t\xff\x80\r")));
    // The prompt again, after the keys typed last; the message stands before it.
    ASSERT_TRUE(sendAnswers(session, {{kNamePrompt, "ok\r"}}));
    EXPECT_NE(session.output().find("\xe9t\xff\x80"), std::string::npos);
    EXPECT_NE(session.output().find("Name must be a valid VHDL identifier"), std::string::npos);
    ASSERT_TRUE(session.waitFor("end component;")) << session.output();
    EXPECT_EQ(session.waitExit(), 0);
    EXPECT_NE(session.output().find("component OK is"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "\xe9T\xff\x80.EDN"));
}

}  // namespace
}  // namespace coefgen::test
