// The line editor of an interactive entry: key events in, text, cursor and insert mode
// out. No terminal traffic here; the terminal layer decodes bytes and redraws.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace coefgen {

enum class Key {
    kCharacter,  // a printable character, in KeyEvent::character
    kEnter,
    kBackspace,
    kDelete,
    kLeft,
    kRight,
    kWordLeft,
    kWordRight,
    kHome,
    kEnd,
    kDeleteToEnd,
    kEscape,
    kInsert,
    kTab,
    kBreak,
};

struct KeyEvent {
    Key key = Key::kCharacter;
    char character = 0;
};

enum class EditOutcome { kEditing, kEntered, kBroken };

inline constexpr std::size_t kMaxEntryLength = 255;

class LineEditor {
  public:
    // Applies one key; returns whether the entry goes on, was entered or was broken off.
    EditOutcome apply(const KeyEvent& event);

    const std::string& text() const { return text_; }
    std::size_t cursor() const { return cursor_; }
    bool insertMode() const { return insertMode_; }
    // Set when the last key was refused because the entry is full.
    bool beeped() const { return beeped_; }

  private:
    void put(char c);
    void wordLeft();
    void wordRight();

    std::string text_;
    std::size_t cursor_ = 0;
    bool insertMode_ = false;
    bool beeped_ = false;
};

// Turns the bytes a terminal sends into key events. An ESC starts a sequence; when no
// further byte follows within a short time the caller reports the pause with
// `pause()`, and a lone ESC is the Esc key.
class KeyDecoder {
  public:
    std::vector<KeyEvent> feed(unsigned char byte);
    std::vector<KeyEvent> pause();
    // Inside an escape sequence: the next byte should be waited for briefly only.
    bool midSequence() const { return state_ != State::kGround; }

  private:
    enum class State { kGround, kEscape, kCsi, kSs3 };
    std::optional<KeyEvent> finishCsi(char final);

    State state_ = State::kGround;
    std::string parameters_;
};

}  // namespace coefgen
