// The program at a pseudo-terminal, as a designer runs it: every key the line editor
// knows, where the screen shows an entry that reaches the right edge or wraps, and a
// console that is a terminal on one side only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixture.h"
#include "support/dialogue.h"
#include "support/process.h"
#include "support/screen.h"

namespace coefgen::test {
namespace {

const std::string kEsc = "\x1b";

// Keys typed in pieces: between two pieces the program has taken every key and waits.
using Keys = std::vector<std::string>;

::testing::AssertionResult typeInPieces(PtySession& session, const Keys& pieces) {
    for (const std::string& piece : pieces) {
        session.send(piece);
        if (!session.waitUntilWaitingForKey()) {
            return ::testing::AssertionFailure()
                   << "no wait for a key after " << ::testing::PrintToString(piece) << ":\n"
                   << session.output();
        }
    }
    return ::testing::AssertionSuccess();
}

struct EditCase {
    std::string name;
    Keys keys;  // typed at the file name question, Enter added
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
    EXPECT_TRUE(settingsRaw(run.session()));
    ASSERT_TRUE(typeInPieces(run.session(), c.keys));
    run.session().send("\r");
    EXPECT_TRUE(run.session().waitFor("Generating EDN file " + c.outputFileName + "......"))
        << run.session().output();
    EXPECT_EQ(run.session().waitExit(), 0);
    EXPECT_TRUE(settingsAsAtStart(run.session()));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditing,
    ::testing::Values(
        EditCase{"Plain", {"test"}, "TEST.EDN"},
        EditCase{
            "OverwriteThenIns", {"abcd" + kEsc + "[H" + "xy" + kEsc + "[2~" + "q"}, "XYQCD.EDN"},
        EditCase{"BackspaceBothCodes", {"testtx\x7f\b"}, "TEST.EDN"},
        EditCase{"HomeVariants", {"bc" + kEsc + "[1~" + "a" + kEsc + "OH" + "z"}, "ZC.EDN"},
        EditCase{"LeftAndDel", {"abc" + kEsc + "[D" + kEsc + "[D" + kEsc + "[3~"}, "AC.EDN"},
        EditCase{"WordLeftAndCtrlEnd", {"one two" + kEsc + "[1;5D" + kEsc + "[1;5F"}, "ONE.EDN"},
        // An underscore ends a word as a blank does, and keeps the name an identifier.
        EditCase{"WordRightAndEnd",
                 {"ab_cd" + kEsc + "[H" + kEsc + "[1;5C" + "X" + kEsc + "[F" + "e"},
                 "AB_XDE.EDN"},
        EditCase{"EscErasesTheEntry", {"junk" + kEsc + "ok"}, "OK.EDN"},
        // A lone ESC is the Esc key once the short pause after it has passed.
        EditCase{"LoneEscErasesTheEntry", {"junk" + kEsc, "ok"}, "OK.EDN"},
        // Five blanks to column eight, the last overwritten, the other four taken out.
        EditCase{"TabToColumnEight",
                 {"abc\t" + kEsc + "[D" + "x" + kEsc + "[D" + "\x7f\x7f\x7f\x7f"},
                 "ABCX.EDN"},
        // Raw mode turns flow control off: Ctrl+S is a key like any other that does
        // nothing, and it does not stop the screen.
        EditCase{"CtrlSDoesNotFreezeTheScreen", {"ab\x13", "cd"}, "ABCD.EDN"}),
    [](const auto& info) { return info.param.name; });

// Every form of a key that terminals send, each shown by what it does to an entry.
struct KeyForm {
    std::string name;
    std::string bytes;
};

const std::vector<KeyForm> kHomeForms = {{"CsiH", "\x1b[H"},
                                         {"CsiOneH", "\x1b[1H"},
                                         {"CsiOneTilde", "\x1b[1~"},
                                         {"CsiSevenTilde", "\x1b[7~"},
                                         {"Ss3H", "\x1bOH"}};
const std::vector<KeyForm> kEndForms = {{"CsiF", "\x1b[F"},
                                        {"CsiOneF", "\x1b[1F"},
                                        {"CsiFourTilde", "\x1b[4~"},
                                        {"CsiEightTilde", "\x1b[8~"},
                                        {"Ss3F", "\x1bOF"}};
const std::vector<KeyForm> kCtrlEndForms = {{"CsiOneFiveF", "\x1b[1;5F"},
                                            {"CsiFourFiveTilde", "\x1b[4;5~"},
                                            {"CsiEightFiveTilde", "\x1b[8;5~"}};
const std::vector<KeyForm> kLeftForms = {{"CsiD", "\x1b[D"}, {"Ss3D", "\x1bOD"}};
const std::vector<KeyForm> kRightForms = {{"CsiC", "\x1b[C"}, {"Ss3C", "\x1bOC"}};
const std::vector<KeyForm> kCtrlLeftForms = {{"CsiOneFiveD", "\x1b[1;5D"}};
const std::vector<KeyForm> kCtrlRightForms = {{"CsiOneFiveC", "\x1b[1;5C"}};

// For each form, the keys before it, the keys after it and the name they give.
std::vector<EditCase> casesFor(const std::string& key, const std::vector<KeyForm>& forms,
                               const std::string& before, const std::string& after,
                               const std::string& outputFileName) {
    std::vector<EditCase> cases;
    for (const KeyForm& form : forms) {
        cases.push_back({key + form.name, {before + form.bytes + after}, outputFileName});
    }
    return cases;
}

std::vector<EditCase> everyKeyForm() {
    std::vector<std::vector<EditCase>> groups = {
        // Home goes to the start, where typing overwrites.
        casesFor("Home", kHomeForms, "bc", "a", "AC.EDN"),
        // End goes back to the end, where typing appends.
        casesFor("End", kEndForms, "ab\x1b[H", "c", "ABC.EDN"),
        // Ctrl+End deletes from the cursor to the end.
        casesFor("CtrlEnd", kCtrlEndForms, "abcd\x1b[D\x1b[D", "", "AB.EDN"),
        casesFor("Left", kLeftForms, "ab", "x", "AX.EDN"),
        casesFor("Right", kRightForms, "abc\x1b[H", "x", "AXC.EDN"),
        // Ctrl+Left goes to the start of the word, Ctrl+Right to the start of the next.
        casesFor("CtrlLeft", kCtrlLeftForms, "one_two", "x", "ONE_XWO.EDN"),
        casesFor("CtrlRight", kCtrlRightForms, "ab_cd\x1b[H", "X", "AB_XD.EDN"),
    };
    std::vector<EditCase> all;
    for (const auto& group : groups) {
        all.insert(all.end(), group.begin(), group.end());
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(EveryForm, LineEditing, ::testing::ValuesIn(everyKeyForm()),
                         [](const auto& info) { return info.param.name; });

// 255 characters fill the entry: the 256th rings the bell and is not taken, so 247
// backspaces leave exactly eight.
TEST(LineEditingLimit, TheTwoHundredFiftySixthCharacterBeeps) {
    TerminalRun run;
    ASSERT_TRUE(run.answerUpToFileName());
    std::size_t before = run.session().output().size();
    ASSERT_TRUE(typeInPieces(run.session(), {std::string(255, 'a')}));
    EXPECT_EQ(run.session().output().find('\a', before), std::string::npos);
    run.session().send("b");
    EXPECT_TRUE(run.session().waitForReply("\a")) << run.session().output().substr(before);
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

// ---- where the screen shows an entry at the right edge and across it

struct ScreenCase {
    std::string name;
    unsigned short reportedColumns;  // what the terminal says; the screen is 80 wide
    Keys keys;                       // typed at the file name question
    std::string text;                // the entry they give
    std::size_t cursor;              // and the cursor's place in it
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr int kRows = 25;
constexpr int kColumns = 80;

// The rows from `first` on show the prompt and the entry, wrapped at the screen's edge,
// and nothing below them.
::testing::AssertionResult showsEntry(const Screen& screen, int first, const std::string& text) {
    const std::string line = kNamePrompt + text;
    const int rows = static_cast<int>(line.size() + kColumns - 1) / kColumns;
    for (int row = 0; row < rows; ++row) {
        std::string expected = line.substr(static_cast<std::size_t>(row * kColumns), kColumns);
        expected.erase(expected.find_last_not_of(' ') + 1);
        if (first + row >= screen.rows() || screen.row(first + row) != expected) {
            return ::testing::AssertionFailure()
                   << "row " << first + row << " is not \"" << expected << "\":\n"
                   << screen.picture();
        }
    }
    return ::testing::AssertionSuccess();
}

// The cursor stands on the entry's character `cursor` (or just after the entry).
::testing::AssertionResult cursorAt(const Screen& screen, int first, std::size_t cursor) {
    const int at = static_cast<int>(kNamePrompt.size() + cursor);
    if (screen.cursorRow() != first + at / kColumns || screen.cursorColumn() != at % kColumns) {
        return ::testing::AssertionFailure()
               << "the cursor should be at row " << first + at / kColumns << ", column "
               << at % kColumns << ":\n"
               << screen.picture();
    }
    return ::testing::AssertionSuccess();
}

class EntryOnScreen : public ::testing::TestWithParam<ScreenCase> {};

// After every piece of typing the screen shows the entry and the cursor where the line
// editor holds them; after Enter the entry stays as shown and the program's answer
// follows on the very next row.
TEST_P(EntryOnScreen, ShowsTextAndCursorWhereTheEditorHasThem) {
    const ScreenCase& c = GetParam();
    PtyOptions options;
    options.rows = kRows;
    options.columns = c.reportedColumns;
    TerminalRun run(options);
    ASSERT_TRUE(run.answerUpToFileName());
    ASSERT_TRUE(typeInPieces(run.session(), c.keys));
    Screen screen(kRows, kColumns);
    screen.feed(run.session().output());
    const int promptRow = screen.lastRowStartingWith(kNamePrompt);
    ASSERT_GE(promptRow, 0) << screen.picture();
    EXPECT_TRUE(showsEntry(screen, promptRow, c.text));
    EXPECT_TRUE(cursorAt(screen, promptRow, c.cursor));
    for (int below = promptRow + 2; below < screen.rows(); ++below) {
        EXPECT_EQ(screen.row(below), "") << screen.picture();
    }

    run.session().send("\r");
    const std::string message = "Name must be less than 8 characters";
    ASSERT_TRUE(run.session().waitForReply(kNamePrompt)) << run.session().output();
    Screen after(kRows, kColumns);
    after.feed(run.session().output());
    const int messageRow = after.lastRowStartingWith(message);
    ASSERT_GE(messageRow, 1) << after.picture();
    const int entryRows = static_cast<int>(kNamePrompt.size() + c.text.size() - 1) / kColumns + 1;
    EXPECT_TRUE(showsEntry(after, messageRow - entryRows, c.text));
    run.session().send("test\r");
    EXPECT_EQ(run.session().waitExit(), 0);
}

// The prompt takes 45 columns: 35 characters reach the right edge, the 36th wraps.
const std::string kFortyCharacters = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
const std::string kLeft = "\x1b[D";

std::string times(int count, const std::string& keys) {
    std::string all;
    for (int i = 0; i < count; ++i) {
        all += keys;
    }
    return all;
}

std::string without(std::string text, std::size_t at) {
    return text.erase(at, 1);
}

INSTANTIATE_TEST_SUITE_P(
    AtTheRightEdge, EntryOnScreen,
    ::testing::Values(
        ScreenCase{"EndsExactlyAtTheEdge", 80, {std::string(35, 'a')}, std::string(35, 'a'), 35},
        ScreenCase{"BackFromTheEdge", 80, {std::string(35, 'a'), "\x7f"}, std::string(34, 'a'), 34},
        ScreenCase{"OneBeyondTheEdge", 80, {std::string(36, 'a')}, std::string(36, 'a'), 36},
        ScreenCase{"HomeOnAWrappedEntry", 80, {kFortyCharacters, "\x1b[H"}, kFortyCharacters, 0},
        ScreenCase{"HomeThenTypingOnAWrappedEntry",
                   80,
                   {kFortyCharacters, "\x1b[H", "XY"},
                   "XY" + kFortyCharacters.substr(2),
                   2},
        ScreenCase{"LeftToTheWrap", 80, {kFortyCharacters, times(5, kLeft)}, kFortyCharacters, 35},
        ScreenCase{
            "LeftAcrossTheWrap", 80, {kFortyCharacters, times(6, kLeft)}, kFortyCharacters, 34},
        ScreenCase{"TypingAtTheWrap",
                   80,
                   {kFortyCharacters, times(6, kLeft), "_"},
                   kFortyCharacters.substr(0, 34) + "_" + kFortyCharacters.substr(35),
                   35},
        ScreenCase{"BackspaceAcrossTheWrap",
                   80,
                   {kFortyCharacters, times(5, kLeft), "\x7f"},
                   without(kFortyCharacters, 34),
                   34},
        ScreenCase{"ShrinkingBelowTheWrap",
                   80,
                   {kFortyCharacters, times(6, "\x7f")},
                   kFortyCharacters.substr(0, 34),
                   34},
        // A terminal that reports no width is taken as 80 columns wide.
        ScreenCase{"NoWidthReported", 0, {kFortyCharacters, "\x1b[H"}, kFortyCharacters, 0},
        ScreenCase{"NoWidthReportedLeftAcross",
                   0,
                   {kFortyCharacters, times(6, kLeft)},
                   kFortyCharacters,
                   34}),
    [](const auto& info) { return info.param.name; });

// ---- a console that is a terminal on one side only

const std::string kTypicalAnswers = "8\nc\n100\ns\ntest\n";

// The typical run with piped answers: what the program prints when no side is a
// terminal.
RunResult typicalPipedRun(const TemplateFolder& folder) {
    RunOptions options;
    options.workDir = folder.path();
    options.mergeStandardError = false;
    return runPiped({binaryPath("coefgen").string()}, kTypicalAnswers, options);
}

// Standard output into a file at a terminal (coefgen > log): no line editor. The
// terminal itself echoes the typing, and the log holds exactly what a piped run
// prints, without a single escape sequence.
TEST(OneSideATerminal, OutputIntoAFileKeepsTheLogPlain) {
    TemplateFolder piped;
    const RunResult reference = typicalPipedRun(piped);
    ASSERT_EQ(reference.exitStatus, 0) << reference.output;

    TempDir logs;
    PtyOptions options;
    options.standardOutput = logs / "log";
    TerminalRun run(options);
    run.session().send("8\rc\r100\rs\rtest\r");
    EXPECT_EQ(run.session().waitExit(), 0) << run.session().output();
    EXPECT_EQ(run.session().output(), "8\r\nc\r\n100\r\ns\r\ntest\r\n");
    EXPECT_EQ(readFile(logs / "log"), reference.output);
    EXPECT_EQ(readFile(run.folder() / "TEST.EDN"), readFile(piped / "TEST.EDN"));
}

// Standard input from a file, standard output the terminal: no line editor either.
// The screen shows what a piped run prints (each line end as the terminal gives it).
TEST(OneSideATerminal, InputFromAFileShowsNoEscapeSequence) {
    TemplateFolder piped;
    const RunResult reference = typicalPipedRun(piped);
    ASSERT_EQ(reference.exitStatus, 0) << reference.output;

    TempDir inputs;
    writeFile(inputs / "answers", kTypicalAnswers);
    PtyOptions options;
    options.standardInput = inputs / "answers";
    TerminalRun run(options);
    EXPECT_EQ(run.session().waitExit(), 0) << run.session().output();
    std::string expected;
    for (char c : reference.output) {
        expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(run.session().output(), expected);
    EXPECT_TRUE(settingsAsAtStart(run.session()));
}

}  // namespace
}  // namespace coefgen::test
