// The program at a pseudo-terminal, as a designer runs it: the line editor's keys,
// Ctrl+C during an entry, and the terminal's settings put back on every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "fixture.h"
#include "support/dialogue.h"
#include "support/process.h"

namespace coefgen::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The settings that raw mode changes and that must come back unchanged.
constexpr tcflag_t kLocalFlags = ICANON | ECHO | ISIG | IEXTEN;
constexpr tcflag_t kInputFlags = ICRNL | IXON;

::testing::AssertionResult settingsAsAtStart(const PtySession& session) {
    termios now = session.terminalSettings();
    const termios& start = session.initialSettings();
    if ((now.c_lflag & kLocalFlags) == (start.c_lflag & kLocalFlags) &&
        (now.c_iflag & kInputFlags) == (start.c_iflag & kInputFlags) &&
        now.c_cc[VMIN] == start.c_cc[VMIN] && now.c_cc[VTIME] == start.c_cc[VTIME]) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "terminal settings not restored";
}

class TerminalRun {
  public:
    TerminalRun() : session_({binaryPath("coefgen").string()}, folder_.path()) {}

    PtySession& session() { return session_; }
    const TemplateFolder& folder() const { return folder_; }

    // Waits for the prompt, then types the keys.
    ::testing::AssertionResult answer(const std::string& prompt, const std::string& keys) {
        return sendAnswers(session_, {{prompt, keys}});
    }

    // Answers up to the file name question and waits for it.
    ::testing::AssertionResult answerUpToFileName() {
        return sendAnswers(session_, typicalAnswers(""));
    }

  private:
    TemplateFolder folder_;
    PtySession session_;
};

struct EditCase {
    std::string name;
    std::string keys;  // typed at the file name question, Enter added
    std::string outputFileName;
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class LineEditing : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineEditing, ShapesTheFileName) {
    const EditCase& c = GetParam();
    TerminalRun run;
    ASSERT_TRUE(run.answerUpToFileName());
    // While an entry is typed the terminal is in raw mode.
    EXPECT_EQ(run.session().terminalSettings().c_lflag & (ICANON | ECHO), 0u);
    run.session().send(c.keys + "\r");
    EXPECT_TRUE(run.session().waitFor("Generating EDN file " + c.outputFileName + "......"))
        << run.session().output();
    EXPECT_EQ(run.session().waitExit(), 0);
    EXPECT_TRUE(settingsAsAtStart(run.session()));
}

const std::string kEsc = "\x1b";

INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditing,
    ::testing::Values(
        EditCase{"Plain", "test", "TEST.EDN"},
        EditCase{"OverwriteThenIns", "abcd" + kEsc + "[H" + "xy" + kEsc + "[2~" + "q", "XYQCD.EDN"},
        EditCase{"BackspaceBothCodes", "testtx\x7f\b", "TEST.EDN"},
        EditCase{"HomeVariants", "bc" + kEsc + "[1~" + "a" + kEsc + "OH" + "z", "ZC.EDN"},
        EditCase{"LeftAndDel", "abc" + kEsc + "[D" + kEsc + "[D" + kEsc + "[3~", "AC.EDN"},
        EditCase{"WordLeftAndCtrlEnd", "one two" + kEsc + "[1;5D" + kEsc + "[1;5F", "ONE.EDN"},
        // The blank, no part of a name, goes again once the word moves are done.
        EditCase{"WordRightAndEnd",
                 "ab cd" + kEsc + "[H" + kEsc + "[1;5C" + "X" + kEsc + "[F" + "e" + kEsc + "[H" +
                     kEsc + "[1;5C" + "\x7f",
                 "ABXDE.EDN"},
        EditCase{"EscErasesTheEntry", "junk" + kEsc + "ok", "OK.EDN"},
        // Five blanks to column eight, the last overwritten, the other four taken out.
        EditCase{"TabToColumnEight", "abc\t" + kEsc + "[D" + "x" + kEsc + "[D" + "\x7f\x7f\x7f\x7f",
                 "ABCX.EDN"}));

// 255 characters fill the entry: the 256th rings the bell and is not taken, so 247
// backspaces leave exactly eight.
TEST(LineEditingLimit, TheTwoHundredFiftySixthCharacterBeeps) {
    TerminalRun run;
    ASSERT_TRUE(run.answerUpToFileName());
    std::size_t before = run.session().output().size();
    run.session().send(std::string(255, 'a'));
    run.session().drain(300ms);
    EXPECT_EQ(run.session().output().find('\a', before), std::string::npos);
    run.session().send("b");
    run.session().drain(300ms);
    EXPECT_NE(run.session().output().find('\a', before), std::string::npos);
    std::string backspaces(247, '\x7f');
    run.session().send(backspaces + "\r");
    EXPECT_TRUE(run.session().waitFor("Generating EDN file AAAAAAAA.EDN......"))
        << run.session().output().substr(before);
    EXPECT_EQ(run.session().waitExit(), 0);
}

// An entry that ends right at the edge of the 80-column screen has already taken the
// cursor to the next row: Enter must not move it down once more, or a blank row would
// stand between the entry and what follows.
TEST(LineEnd, EntryFillingTheRowIsFollowedByNoBlankRow) {
    TerminalRun run;
    ASSERT_TRUE(run.answerUpToFileName());
    const std::string entry(80 - kNamePrompt.size(), 'a');
    run.session().send(entry + "\r");
    const std::string message = "Name must be less than 8 characters";
    ASSERT_TRUE(run.session().waitFor(message)) << run.session().output();
    const std::string& screen = run.session().output();
    std::size_t messageAt = screen.rfind(message);
    std::size_t entryEnd = screen.rfind(entry, messageAt) + entry.size();
    std::string between = screen.substr(entryEnd, messageAt - entryEnd);
    EXPECT_EQ(std::count(between.begin(), between.end(), '\n'), 1)
        << ::testing::PrintToString(between);
    EXPECT_EQ(between.find("B"), std::string::npos) << ::testing::PrintToString(between);
    run.session().send("test\r");
    EXPECT_EQ(run.session().waitExit(), 0);
}

// Ctrl+C typed at the keyboard arrives as a key; an interrupt sent from outside (or
// typed while no entry is awaited) arrives as a signal. Both end the run the same way.
enum class BreakWay { kTypedKey, kSignal };

void PrintTo(BreakWay way, std::ostream* os) {
    *os << (way == BreakWay::kTypedKey ? "TypedKey" : "Signal");
}

class Break : public ::testing::TestWithParam<BreakWay> {};

TEST_P(Break, DuringAnEntryEndsTheRunAfterOneKey) {
    TerminalRun run;
    ASSERT_TRUE(run.answer("bits) ? ", "8\r"));
    ASSERT_TRUE(run.answer("(C or R) ? ", "c\r"));
    ASSERT_TRUE(run.answer("----->? ", "12"));
    if (GetParam() == BreakWay::kTypedKey) {
        run.session().send("\x03");
    } else {
        ASSERT_TRUE(run.session().waitFor("12"));
        kill(run.session().pid(), SIGINT);
    }
    ASSERT_TRUE(run.session().waitFor("Hit any key to return to system")) << run.session().output();
    const std::string& screen = run.session().output();
    std::size_t entry = screen.rfind("12");
    std::size_t broken = screen.find("*Break*");
    ASSERT_NE(broken, std::string::npos);
    EXPECT_LT(entry, broken);
    EXPECT_LT(broken, screen.find("Hit any key to return to system"));
    EXPECT_EQ(screen.find("Redo from start"), std::string::npos);
    // Still waiting for the key.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(run.session().waitExit(200ms), -2);
    // A key that came during the program's short pause is discarded: on a slow machine
    // the first one may be, so press again until the program ends.
    int status = -2;
    for (int presses = 0; presses < 5 && status == -2; ++presses) {
        run.session().send("x");
        status = run.session().waitExit(2000ms);
    }
    EXPECT_EQ(status, 130);
    EXPECT_TRUE(settingsAsAtStart(run.session()));
}

INSTANTIATE_TEST_SUITE_P(Ways, Break, ::testing::Values(BreakWay::kTypedKey, BreakWay::kSignal));

// Ended from outside while an entry is typed: the settings come back, and the signal
// still ends the process.
TEST(EndingSignals, RestoreTheTerminalThenEndTheProcess) {
    for (int signalNumber : {SIGTERM, SIGHUP}) {
        TerminalRun run;
        ASSERT_TRUE(run.answer("bits) ? ", "1"));
        run.session().drain(200ms);
        ASSERT_EQ(run.session().terminalSettings().c_lflag & ICANON, 0u);
        kill(run.session().pid(), signalNumber);
        EXPECT_EQ(run.session().waitExit(), -1);
        EXPECT_EQ(run.session().signal(), signalNumber);
        EXPECT_TRUE(settingsAsAtStart(run.session())) << signalNumber;
    }
}

}  // namespace
}  // namespace coefgen::test
