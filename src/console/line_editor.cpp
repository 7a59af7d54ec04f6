/*
 * Key bytes become key events here, and key events become edits of an entry held in memory. The
 * caller passes each input byte to the decoder's `feed`, applies the returned events to the editor
 * in order, and then redraws from the editor's text and cursor. The decoder remembers between
 * calls how far an escape sequence has come, so when input falls silent inside one the caller must
 * report it with `pause`. The two classes share no state. Each edit keeps the cursor between 0 and
 * the text's length.
 */
#include "console/line_editor.h"

namespace coefgen {

namespace {

bool isWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

constexpr std::size_t kTabWidth = 8;

}  // namespace

void LineEditor::put(char c) {
    // Overtyping doesn't lengthen the text, so a full entry can still be changed; at the end of
    // the text even overwrite mode has to insert, and the length limit applies.
    if (!insertMode_ && cursor_ < text_.size()) {
        text_[cursor_++] = c;
        return;
    }
    if (text_.size() >= kMaxEntryLength) {
        beeped_ = true;
        return;
    }
    text_.insert(cursor_++, 1, c);
}

// Skips separators first, then the word: in "ab, cd" the cursor goes from 6 to 4, then to 0.
// Anything but ASCII letters and digits separates.
void LineEditor::wordLeft() {
    while (cursor_ > 0 && !isWordCharacter(text_[cursor_ - 1])) {
        --cursor_;
    }
    while (cursor_ > 0 && isWordCharacter(text_[cursor_ - 1])) {
        --cursor_;
    }
}

// The loops run in the opposite order to `wordLeft`, so the cursor lands on the start of the next
// word: in "ab, cd" from 0 to 4.
void LineEditor::wordRight() {
    while (cursor_ < text_.size() && isWordCharacter(text_[cursor_])) {
        ++cursor_;
    }
    while (cursor_ < text_.size() && !isWordCharacter(text_[cursor_])) {
        ++cursor_;
    }
}

EditOutcome LineEditor::apply(const KeyEvent& event) {
    // Cleared for each key, so `beeped()` speaks of the latest one only.
    beeped_ = false;
    switch (event.key) {
        case Key::kCharacter:
            put(event.character);
            break;
        case Key::kTab: {
            // Tab stops count from the start of the entry, not the screen row: at cursor 3 it puts
            // 5 blanks, at 8 a full 8. In overwrite mode they replace existing characters.
            std::size_t blanks = kTabWidth - cursor_ % kTabWidth;
            for (std::size_t i = 0; i < blanks && !beeped_; ++i) {
                put(' ');
            }
            break;
        }
        case Key::kEnter:
            insertMode_ = false;
            return EditOutcome::kEntered;
        case Key::kBreak:
            return EditOutcome::kBroken;
        case Key::kBackspace:
            if (cursor_ > 0) {
                text_.erase(--cursor_, 1);
            }
            break;
        case Key::kDelete:
            if (cursor_ < text_.size()) {
                text_.erase(cursor_, 1);
            }
            break;
        // Insert mode survives typing, Tab, Backspace and Delete; cursor moves, deleting to the
        // end, Enter and Esc switch it off.
        case Key::kInsert:
            insertMode_ = !insertMode_;
            break;
        case Key::kLeft:
            insertMode_ = false;
            if (cursor_ > 0) {
                --cursor_;
            }
            break;
        case Key::kRight:
            insertMode_ = false;
            if (cursor_ < text_.size()) {
                ++cursor_;
            }
            break;
        case Key::kWordLeft:
            insertMode_ = false;
            wordLeft();
            break;
        case Key::kWordRight:
            insertMode_ = false;
            wordRight();
            break;
        case Key::kHome:
            insertMode_ = false;
            cursor_ = 0;
            break;
        case Key::kEnd:
            insertMode_ = false;
            cursor_ = text_.size();
            break;
        case Key::kDeleteToEnd:
            insertMode_ = false;
            text_.erase(cursor_);
            break;
        case Key::kEscape:
            insertMode_ = false;
            text_.clear();
            cursor_ = 0;
            break;
    }
    return EditOutcome::kEditing;
}

namespace {

constexpr unsigned char kEsc = 0x1B;

std::optional<KeyEvent> groundKey(unsigned char byte) {
    switch (byte) {
        // Raw mode turns off the CR to LF translation, so the Enter key arrives as CR.
        case '\r':
        case '\n':
            return KeyEvent{Key::kEnter};
        // With ISIG off in raw mode, Ctrl+C typed at the terminal is this byte and not a SIGINT.
        case 0x03:
            return KeyEvent{Key::kBreak};
        case 0x7F:
        case 0x08:
            return KeyEvent{Key::kBackspace};
        case '\t':
            return KeyEvent{Key::kTab};
        default:
            break;
    }
    if (byte < 0x20) {
        return std::nullopt;  // other control keys do nothing
    }
    // Bytes from 0x80 up also pass, each as a character of its own.
    return KeyEvent{Key::kCharacter, static_cast<char>(byte)};
}

std::vector<KeyEvent> one(std::optional<KeyEvent> event) {
    if (!event) {
        return {};
    }
    return {*event};
}

}  // namespace

std::optional<KeyEvent> KeyDecoder::finishCsi(char final) {
    const std::string& p = parameters_;
    // Parameters are compared as whole text. Arrows with other parameters, such as "1;2", still
    // count as plain arrows, while Home and End with unknown ones are dropped.
    bool ctrl = p == "1;5";
    switch (final) {
        case 'D':
            return KeyEvent{ctrl ? Key::kWordLeft : Key::kLeft};
        case 'C':
            return KeyEvent{ctrl ? Key::kWordRight : Key::kRight};
        case 'H':
            return p.empty() || p == "1" ? std::optional<KeyEvent>(KeyEvent{Key::kHome})
                                         : std::nullopt;
        case 'F':
            if (ctrl) {
                return KeyEvent{Key::kDeleteToEnd};
            }
            return p.empty() || p == "1" ? std::optional<KeyEvent>(KeyEvent{Key::kEnd})
                                         : std::nullopt;
        case '~':
            if (p == "2")
                return KeyEvent{Key::kInsert};
            if (p == "3")
                return KeyEvent{Key::kDelete};
            if (p == "1" || p == "7")
                return KeyEvent{Key::kHome};
            if (p == "4" || p == "8")
                return KeyEvent{Key::kEnd};
            if (p == "4;5" || p == "8;5")
                return KeyEvent{Key::kDeleteToEnd};
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::vector<KeyEvent> KeyDecoder::feed(unsigned char byte) {
    switch (state_) {
        case State::kGround:
            if (byte == kEsc) {
                state_ = State::kEscape;
                return {};
            }
            return one(groundKey(byte));
        case State::kEscape:
            if (byte == '[') {
                state_ = State::kCsi;
                parameters_.clear();
                return {};
            }
            if (byte == 'O') {
                state_ = State::kSs3;
                return {};
            }
            if (byte == kEsc) {
                // The state stays kEscape because this second ESC may open a sequence: ESC ESC [ D
                // gives Esc, then Left.
                return {KeyEvent{Key::kEscape}};  // the first ESC stood alone
            }
            state_ = State::kGround;
            {
                // Esc must come first: it clears the entry, and the byte's own key then acts on
                // the empty text.
                std::vector<KeyEvent> events{KeyEvent{Key::kEscape}};
                if (auto next = groundKey(byte)) {
                    events.push_back(*next);
                }
                return events;
            }
        case State::kCsi:
            if (byte >= 0x40 && byte <= 0x7E) {
                state_ = State::kGround;
                return one(finishCsi(static_cast<char>(byte)));
            }
            if (byte < 0x20 || byte > 0x7E) {
                state_ = State::kGround;  // a broken sequence is dropped
                return {};
            }
            // Excess bytes are swallowed so that they don't show up as typed text. The longest
            // parameters compared have three characters, so a cut-off run matches none of them.
            if (parameters_.size() < 16) {
                parameters_.push_back(static_cast<char>(byte));
            }
            return {};
        case State::kSs3:
            // One byte completes this form, known or not, so the state is reset before looking at
            // it.
            state_ = State::kGround;
            switch (byte) {
                case 'D':
                    return {KeyEvent{Key::kLeft}};
                case 'C':
                    return {KeyEvent{Key::kRight}};
                case 'H':
                    return {KeyEvent{Key::kHome}};
                case 'F':
                    return {KeyEvent{Key::kEnd}};
                default:
                    return {};
            }
    }
    return {};
}

std::vector<KeyEvent> KeyDecoder::pause() {
    State was = state_;
    state_ = State::kGround;
    // Only a lone ESC becomes a key; a sequence cut short after its "[" or "O" is discarded.
    if (was == State::kEscape) {
        return {KeyEvent{Key::kEscape}};
    }
    return {};
}

}  // namespace coefgen
