// The line editor as a state machine, and the decoding of terminal bytes into keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/line_editor.h"

namespace coefgen {
namespace {

// Key script: printable characters type themselves; the marks below are keys.
//   < Left   > Right   [ Ctrl+Left   ] Ctrl+Right   ^ Home   $ End   & Ctrl+End
//   ~ Ins    # Backspace   % Del   ! Esc   \t Tab
std::vector<KeyEvent> keys(const std::string& script) {
    // One event comes out for each script character, in order. The marks are taken before the
    // default case, so a script cannot type a literal <, # or $.
    std::vector<KeyEvent> events;
    for (char c : script) {
        switch (c) {
            case '<':
                events.push_back({Key::kLeft});
                break;
            case '>':
                events.push_back({Key::kRight});
                break;
            case '[':
                events.push_back({Key::kWordLeft});
                break;
            case ']':
                events.push_back({Key::kWordRight});
                break;
            case '^':
                events.push_back({Key::kHome});
                break;
            case '$':
                events.push_back({Key::kEnd});
                break;
            case '&':
                events.push_back({Key::kDeleteToEnd});
                break;
            case '~':
                events.push_back({Key::kInsert});
                break;
            case '#':
                events.push_back({Key::kBackspace});
                break;
            case '%':
                events.push_back({Key::kDelete});
                break;
            case '!':
                events.push_back({Key::kEscape});
                break;
            case '\t':
                events.push_back({Key::kTab});
                break;
            default:
                // The only case that passes a character along; the other events consist of the key
                // alone.
                events.push_back({Key::kCharacter, c});
                break;
        }
    }
    return events;
}

// `cursor` counts from 0 and equals the length of the text when it stands behind the last
// character, as in "test" with 4. `name` serves the failure output only.
struct EditCase {
    std::string name;
    std::string script;
    std::string text;
    std::size_t cursor;
    bool insertMode;
};

// Prints the name and not the script, whose marks and tabs would be hard to read in a failure.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class Editing : public ::testing::TestWithParam<EditCase> {};

TEST_P(Editing, GivesTextCursorAndMode) {
    const EditCase& c = GetParam();
    // A new editor for each row, so every script starts from an empty line in overwrite mode.
    LineEditor editor;
    for (const KeyEvent& event : keys(c.script)) {
        // Stops at the first key that ends the entry, because what follows in the script would
        // then mean something else. The beep is checked after each key, which also pins that
        // Backspace at the start and Del at the end do nothing silently.
        ASSERT_EQ(editor.apply(event), EditOutcome::kEditing);
        EXPECT_FALSE(editor.beeped());
    }
    EXPECT_EQ(editor.text(), c.text);
    EXPECT_EQ(editor.cursor(), c.cursor);
    EXPECT_EQ(editor.insertMode(), c.insertMode);
}

// In "abc<~#X" Left puts the cursor at 2 and Ins turns insert on; Backspace removes the b and
// leaves "ac" with the cursor at 1, and X goes in between to give "aXc" at 2, still inserting.
// Typing, Tab and Backspace keep insert mode, while cursor keys, Ctrl+End and Esc end it. A hyphen
// separates words like a blank, so Ctrl+Left from the end of "one two-three" stops at 8. In
// overwrite mode a tab replaces what it passes with blanks; in insert mode it pushes the text
// right.
INSTANTIATE_TEST_SUITE_P(
    Keys, Editing,
    ::testing::Values(EditCase{"Typing", "test", "test", 4, false},
                      EditCase{"OverwriteIsTheStartMode", "test^xy", "xyst", 2, false},
                      EditCase{"InsTogglesInsert", "test^~xy", "xytest", 2, true},
                      EditCase{"InsTwiceIsOverwriteAgain", "test^~~xy", "xyst", 2, false},
                      EditCase{"OverwritePastTheEndAppends", "ab<xyz", "axyz", 4, false},
                      EditCase{"BackspaceKeepsInsertMode", "abc<~#X", "aXc", 2, true},
                      EditCase{"BackspaceAtStartDoesNothing", "ab^#", "ab", 0, false},
                      EditCase{"DelRemovesAtCursor", "abc<<%", "ac", 1, false},
                      EditCase{"DelAtEndDoesNothing", "abc%", "abc", 3, false},
                      EditCase{"LeftRightStopAtTheEnds", "ab<<<>>>", "ab", 2, false},
                      EditCase{"CursorKeysEndInsert", "ab~<", "ab", 1, false},
                      EditCase{"HomeEndsInsert", "ab~^", "ab", 0, false},
                      EditCase{"EndEndsInsert", "ab^~$", "ab", 2, false},
                      EditCase{"WordLeftToWordStart", "one two-three[", "one two-three", 8, false},
                      EditCase{"WordLeftTwice", "one two-three[[", "one two-three", 4, false},
                      EditCase{"WordLeftOverSeparators", "one  --[", "one  --", 0, false},
                      EditCase{"WordRightToNextWord", "one two-three^]", "one two-three", 4, false},
                      EditCase{"WordRightToTheEnd", "one two^]]", "one two", 7, false},
                      EditCase{"WordKeysEndInsert", "ab cd~[", "ab cd", 3, false},
                      EditCase{"CtrlEndDeletesToTheEnd", "abcdef<<<&", "abc", 3, false},
                      EditCase{"CtrlEndEndsInsert", "abc<~&", "ab", 2, false},
                      EditCase{"EscErasesEverything", "abc<~!", "", 0, false},
                      EditCase{"TypingAfterEsc", "abc!xy", "xy", 2, false},
                      EditCase{"TabToNextMultipleOfEight", "ab\t", "ab      ", 8, false},
                      EditCase{"TabAtAMultipleGoesAFullStop", "abcdefgh\t", "abcdefgh        ", 16,
                               false},
                      EditCase{"TabOverwrites", "abcdefghij^\t", "        ij", 8, false},
                      EditCase{"TabInserts", "abc^~\tX", "        Xabc", 9, true}));

// Left puts the cursor at 1 and insert mode places X between the two letters. Enter must leave
// that text readable, since the caller fetches it afterwards, and only the mode is reset.
TEST(Editing, EnterEndsTheEntryAndInsertMode) {
    LineEditor editor;
    for (const KeyEvent& event : keys("ab<~X")) {
        editor.apply(event);
    }
    EXPECT_EQ(editor.apply({Key::kEnter}), EditOutcome::kEntered);
    EXPECT_EQ(editor.text(), "aXb");
    EXPECT_FALSE(editor.insertMode());
}

TEST(Editing, CtrlCBreaksOff) {
    LineEditor editor;
    editor.apply({Key::kCharacter, 'a'});
    EXPECT_EQ(editor.apply({Key::kBreak}), EditOutcome::kBroken);
    // Breaking off reports its own outcome but does not clear what was typed.
    EXPECT_EQ(editor.text(), "a");
}

// The entry is full at 255 characters: the 256th beeps, overwriting still works.
TEST(Editing, TheTwoHundredFiftySixthCharacterIsRefused) {
    LineEditor editor;
    for (int i = 0; i < 255; ++i) {
        editor.apply({Key::kCharacter, 'a'});
        // Checked inside the loop so that a limit set too low names the index at which the first
        // beep came.
        ASSERT_FALSE(editor.beeped()) << i;
    }
    // The cursor stands behind the last character, so even in overwrite mode this key would
    // lengthen the text. It is dropped and nothing already typed changes.
    editor.apply({Key::kCharacter, 'b'});
    EXPECT_TRUE(editor.beeped());
    EXPECT_EQ(editor.text(), std::string(255, 'a'));

    editor.apply({Key::kHome});
    editor.apply({Key::kCharacter, 'x'});
    // The beep belongs to the latest key: the refusal of b must no longer show once x has been
    // accepted.
    EXPECT_FALSE(editor.beeped());
    EXPECT_EQ(editor.text(), "x" + std::string(254, 'a'));

    // Insert mode would need a 256th place even with the cursor at 1, so here the same limit
    // refuses a key that overwriting would allow.
    editor.apply({Key::kInsert});
    editor.apply({Key::kCharacter, 'y'});
    EXPECT_TRUE(editor.beeped());
    EXPECT_EQ(editor.text().size(), 255u);

    // A tab fills up to the limit and beeps for the blanks that do not fit.
    LineEditor tabbed;
    for (int i = 0; i < 250; ++i) {
        tabbed.apply({Key::kCharacter, 'a'});
    }
    // From column 250 the next multiple of eight is 256, six blanks away. Five of them fill the
    // entry to 255 and the sixth is refused.
    tabbed.apply({Key::kTab});
    EXPECT_TRUE(tabbed.beeped());
    EXPECT_EQ(tabbed.text(), std::string(250, 'a') + "     ");
}

// Only the kinds of key are compared; the character carried by a kCharacter event is not checked
// here.
struct DecodeCase {
    std::string bytes;
    std::vector<Key> keys;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    // Taken as unsigned char so that a byte above 127 prints as a positive number; the input is
    // mostly control bytes, which would not be readable as text.
    for (unsigned char b : c.bytes) {
        *os << static_cast<int>(b) << ' ';
    }
}

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, GivesKeys) {
    const DecodeCase& c = GetParam();
    // One decoder takes the whole row, because it holds the unfinished part of a sequence between
    // calls of feed().
    KeyDecoder decoder;
    std::vector<Key> got;
    for (unsigned char byte : c.bytes) {
        // A byte can give no event, one or several: the bytes of a sequence give none until it is
        // complete, and the a after a lone ESC gives both Escape and the character.
        for (const KeyEvent& event : decoder.feed(byte)) {
            got.push_back(event.key);
        }
    }
    // A row has to end on a finished sequence. Keys still held back would otherwise be missing
    // from `got` without a sign of why.
    EXPECT_FALSE(decoder.midSequence());
    EXPECT_EQ(got, c.keys);
}

// Home and End are accepted in several encodings, and both CR and LF mean Enter. The literal
// "\x1b" "a" is split because a hexadecimal escape in C++ would swallow the a as another digit. In
// the last row the second ESC settles the first as a key of its own and begins the sequence for
// Left.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Decoding,
    ::testing::Values(DecodeCase{"a", {Key::kCharacter}}, DecodeCase{"\r", {Key::kEnter}},
                      DecodeCase{"\n", {Key::kEnter}}, DecodeCase{"\x7f", {Key::kBackspace}},
                      DecodeCase{"\b", {Key::kBackspace}}, DecodeCase{"\t", {Key::kTab}},
                      DecodeCase{"\x03", {Key::kBreak}}, DecodeCase{"\x01", {}},
                      DecodeCase{"\x1b[2~", {Key::kInsert}}, DecodeCase{"\x1b[3~", {Key::kDelete}},
                      DecodeCase{"\x1b[H", {Key::kHome}}, DecodeCase{"\x1b[1~", {Key::kHome}},
                      DecodeCase{"\x1bOH", {Key::kHome}}, DecodeCase{"\x1b[F", {Key::kEnd}},
                      DecodeCase{"\x1b[4~", {Key::kEnd}}, DecodeCase{"\x1bOF", {Key::kEnd}},
                      DecodeCase{"\x1b[D", {Key::kLeft}}, DecodeCase{"\x1b[C", {Key::kRight}},
                      DecodeCase{"\x1bOD", {Key::kLeft}}, DecodeCase{"\x1bOC", {Key::kRight}},
                      DecodeCase{"\x1b[1;5D", {Key::kWordLeft}},
                      DecodeCase{"\x1b[1;5C", {Key::kWordRight}},
                      DecodeCase{"\x1b[1;5F", {Key::kDeleteToEnd}},
                      // unknown sequences vanish whole, without stray characters
                      DecodeCase{"\x1b[15~x", {Key::kCharacter}}, DecodeCase{"\x1b[1;2A", {}},
                      // ESC before a key that cannot start a sequence stood alone
                      DecodeCase{"\x1b"
                                 "a",
                                 {Key::kEscape, Key::kCharacter}},
                      DecodeCase{"\x1b\x1b[D", {Key::kEscape, Key::kLeft}}));

TEST(Decoding, LoneEscIsTheEscKeyAfterAPause) {
    KeyDecoder decoder;
    // An ESC byte alone is ambiguous, since it may begin a sequence, so nothing is reported until
    // another byte or a pause decides.
    EXPECT_TRUE(decoder.feed(0x1b).empty());
    EXPECT_TRUE(decoder.midSequence());
    auto events = decoder.pause();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, Key::kEscape);
    EXPECT_FALSE(decoder.midSequence());
    // a sequence cut short by the pause is dropped
    decoder.feed(0x1b);
    // After ESC and [ the bytes can no longer be a lone Esc key, so the pause must yield neither
    // Escape nor a stray bracket.
    decoder.feed('[');
    EXPECT_TRUE(decoder.pause().empty());
}

}  // namespace
}  // namespace coefgen
