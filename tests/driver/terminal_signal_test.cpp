// Signals while the program waits at a pseudo-terminal: Ctrl+C typed or sent, the
// signals that end it, a hang-up it was told to ignore, and job control. On every way
// out the terminal gets its settings back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "support/dialogue.h"
#include "support/process.h"
#include "support/screen.h"

namespace coefgen::test {
namespace {

namespace fs = std::filesystem;

// ---- Ctrl+C

// Ctrl+C typed at the keyboard arrives as a key; an interrupt sent from outside arrives
// as a signal. Both end the entry and the run exactly alike.
enum class BreakWay { kTypedKey, kSignal };

void PrintTo(BreakWay way, std::ostream* os) {
    *os << (way == BreakWay::kTypedKey ? "TypedKey" : "Signal");
}

class Break : public ::testing::TestWithParam<BreakWay> {};

TEST_P(Break, DuringAnEntryEndsTheRunAfterOneKey) {
    TerminalRun run;
    ASSERT_TRUE(run.answer(kOperandPrompt, "8\r"));
    ASSERT_TRUE(run.answer(kStylePrompt, "c\r"));
    ASSERT_TRUE(run.answer(kCoefficientPrompt, "12"));
    ASSERT_TRUE(run.session().waitUntilWaitingForKey());
    const std::size_t entryShown = run.session().output().size();
    if (GetParam() == BreakWay::kTypedKey) {
        run.session().send("\x03");
    } else {
        kill(run.session().pid(), SIGINT);
    }
    ASSERT_TRUE(run.session().waitFor("Hit any key to return to system")) << run.session().output();
    // Still waiting for the key: keys pending from before the wait are gone.
    ASSERT_TRUE(run.session().waitUntilWaitingForKey());
    EXPECT_FALSE(run.session().exited());
    // The cursor goes after the entry, "*Break*" follows right there and ends the line;
    // no refusal of the half-typed entry.
    EXPECT_EQ(run.session().output().substr(entryShown),
              "\r\x1b[39C12\x1b[J\r\x1b[41C*Break*\r\r\n\r\r\nHit any key to return to system");
    // The key press ends the key wait's line (the terminal gives CR LF as CR CR LF).
    const std::size_t waitShown = run.session().output().size();
    run.session().send("x");
    EXPECT_EQ(run.session().waitExit(), 130);
    EXPECT_EQ(run.session().output().substr(waitShown), "\r\r\n");
    EXPECT_TRUE(settingsAsAtStart(run.session()));
}

INSTANTIATE_TEST_SUITE_P(Ways, Break, ::testing::Values(BreakWay::kTypedKey, BreakWay::kSignal));

// ---- signals that end the program

struct EndingCase {
    const char* name;
    int signalNumber;
    std::vector<Answer> answers;
};

void PrintTo(const EndingCase& c, std::ostream* os) {
    *os << c.name;
}

class EndingSignal : public ::testing::TestWithParam<EndingCase> {};

// With an entry half typed in insert mode: the signal still ends the process by its
// own action, the terminal gets its settings back, and no output file appears.
TEST_P(EndingSignal, RestoresTheTerminalAndEnds) {
    const EndingCase& c = GetParam();
    TerminalRun run;
    ASSERT_TRUE(sendAnswers(run.session(), c.answers));
    ASSERT_TRUE(run.session().waitUntilWaitingForKey());
    EXPECT_TRUE(settingsRaw(run.session()));
    kill(run.session().pid(), c.signalNumber);

    EXPECT_EQ(run.session().waitExit(), -1);
    EXPECT_EQ(run.session().signal(), c.signalNumber);
    EXPECT_TRUE(settingsAsAtStart(run.session()));
    EXPECT_FALSE(fs::exists(run.folder() / "TEST.EDN"));
}

const std::vector<Answer> kUpToFileName = {{kOperandPrompt, "8\r"},
                                           {kStylePrompt, "c\r"},
                                           {kCoefficientPrompt,
                                            "1\x1b[D\x1b[2~"
                                            "10\r"},
                                           {kModePrompt, "s\r"},
                                           {kNamePrompt, "te\x1b[2~st\x1b[D"}};

INSTANTIATE_TEST_SUITE_P(
    DuringAnEntry, EndingSignal,
    ::testing::Values(EndingCase{"TermAtOperandSize", SIGTERM, {{kOperandPrompt, "1"}}},
                      EndingCase{"HangUpAtOperandSize", SIGHUP, {{kOperandPrompt, "1"}}},
                      EndingCase{"TermAtFileName", SIGTERM, kUpToFileName},
                      EndingCase{"HangUpAtFileName", SIGHUP, kUpToFileName},
                      EndingCase{"QuitAtFileName", SIGQUIT, kUpToFileName},
                      EndingCase{"TermAfterRefusedEntry",
                                 SIGTERM,
                                 {{kOperandPrompt, "abc\r"}, {"Redo from start", "1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a hang-up the program was started to ignore

// Started as nohup starts it: a hang-up during an entry changes nothing, and the run
// completes with its netlist.
TEST(HangUpIgnored, AtTheStartStaysIgnoredAndTheRunCompletes) {
    PtyOptions options;
    options.ignoredSignals = {SIGHUP};
    TerminalRun run(options);
    ASSERT_TRUE(run.answerUpToFileName());
    run.session().send("te");
    ASSERT_TRUE(run.session().waitUntilWaitingForKey());
    kill(run.session().pid(), SIGHUP);
    run.session().send("st\r");
    EXPECT_TRUE(run.session().waitFor("File complete")) << run.session().output();
    EXPECT_EQ(run.session().waitExit(), 0);
    EXPECT_EQ(run.session().signal(), 0);
    EXPECT_EQ(readFile(run.folder() / "TEST.EDN"), fixtureNetlist("TEST"));
}

// ---- a run from flags

// A batch whose reports nobody reads fills their pipe, and the run waits to write the
// next: SIGTERM still ends it there, with 143 and the netlists written so far named.
TEST(EndingSignalFromFlags, EndsARunThatWaitsToWriteItsReport) {
    TempDir folder;
    std::string batch;
    for (int tap = 0; tap < 200; ++tap) {  // far more reports than a pipe holds
        batch += "t" + std::to_string(tap) + " 8 c " + std::to_string(tap + 1) + " s\n";
    }
    writeFile(folder / "taps.txt", batch);
    TempDir control;
    const fs::path reports = control / "reports";
    ASSERT_EQ(::mkfifo(reports.c_str(), 0600), 0);
    // Open for reading, never read.
    const int unread = ::open(reports.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(unread, 0);
    PtyOptions options;
    options.workDir = folder.path();
    options.standardOutput = reports;
    PtySession session({binaryPath("coefgen").string(), "--batch", "taps.txt"}, options);

    ASSERT_TRUE(session.waitUntilBlockedIn(SYS_write)) << session.output();
    kill(session.pid(), SIGTERM);
    const int status = session.waitExit();
    ::close(unread);

    EXPECT_EQ(status, 143);
    EXPECT_NE(session.output().find("coefgen: interrupted by SIGTERM\r\n"
                                    "coefgen: written before the interruption: T0.EDN, T1.EDN, "),
              std::string::npos)
        << session.output();
}

// ---- job control

// Stopped from outside during an entry (kill -TSTP), the program first gives the
// terminal its settings back, so the shell works normally meanwhile. Continued, it puts
// the line editor back in raw mode and shows the prompt and the entry again on a line
// of their own, the cursor where it was; typing goes on from there.
TEST(JobControl, StopRestoresTheTerminalAndContinueRedrawsTheEntry) {
    PtyOptions options;
    options.asJob = true;
    TerminalRun run(options);
    ASSERT_TRUE(run.answerUpToFileName());
    run.session().send("tesx\x1b[D");
    ASSERT_TRUE(run.session().waitUntilWaitingForKey());

    kill(run.session().pid(), SIGTSTP);
    ASSERT_TRUE(run.session().waitUntilStopped()) << run.session().output();
    EXPECT_TRUE(settingsAsAtStart(run.session()));

    const std::size_t beforeContinue = run.session().output().size();
    kill(run.session().pid(), SIGCONT);
    ASSERT_TRUE(run.session().waitUntil([&] {
        return run.session().output().size() > beforeContinue &&
               run.session().processState().state == 'S';
    }));
    ASSERT_TRUE(run.session().waitUntilWaitingForKey());
    EXPECT_TRUE(settingsRaw(run.session()));
    Screen screen(25, 80);
    screen.feed(run.session().output());
    const int row = screen.lastRowStartingWith(kNamePrompt);
    ASSERT_GE(row, 0) << screen.picture();
    EXPECT_EQ(screen.row(row), kNamePrompt + "tesx") << screen.picture();
    EXPECT_EQ(screen.cursorRow(), row) << screen.picture();
    EXPECT_EQ(screen.cursorColumn(), static_cast<int>(kNamePrompt.size()) + 3) << screen.picture();

    run.session().send("t\r");
    EXPECT_TRUE(run.session().waitFor("Generating EDN file TEST.EDN......"))
        << run.session().output();
    EXPECT_EQ(run.session().waitExit(), 0);
    EXPECT_TRUE(settingsAsAtStart(run.session()));
}

}  // namespace
}  // namespace coefgen::test
