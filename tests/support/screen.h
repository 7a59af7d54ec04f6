// What a terminal shows for the bytes a program writes: the cells of its screen and the
// cursor, for the controls the line editor uses (CR, LF, BS, BEL, cursor up, down,
// forward and back, erase to the end of the screen or the line). A character written
// into the last column leaves the cursor there with a wrap pending, as VT100-style
// terminals do: the next character goes to the next row; CR, LF and cursor moves
// cancel the wrap.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace coefgen::test {

class Screen {
  public:
    Screen(int rows, int columns);

    void feed(std::string_view bytes);

    // The row's text with its trailing blanks removed.
    std::string row(int index) const;
    int rows() const { return static_cast<int>(cells_.size()); }
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    // The lowest row whose text begins with `text`; -1 when none does.
    int lastRowStartingWith(std::string_view text) const;
    // Every row, one per line, for failure messages.
    std::string picture() const;

  private:
    void put(char c);
    void lineFeed();
    void control(char final, const std::string& parameters);

    int columns_;
    std::vector<std::string> cells_;
    int row_ = 0;
    int column_ = 0;
    bool wrapPending_ = false;
    enum class State { kText, kEscape, kCsi } state_ = State::kText;
    std::string parameters_;
};

}  // namespace coefgen::test
