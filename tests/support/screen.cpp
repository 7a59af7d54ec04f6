#include "support/screen.h"

#include <algorithm>
#include <cstdlib>

namespace coefgen::test {

Screen::Screen(int rows, int columns)
    : columns_(columns), cells_(static_cast<std::size_t>(rows), std::string(columns, ' ')) {}

void Screen::feed(std::string_view bytes) {
    for (char c : bytes) {
        switch (state_) {
            case State::kText:
                if (c == '\x1b') {
                    state_ = State::kEscape;
                } else if (c == '\r') {
                    column_ = 0;
                    wrapPending_ = false;
                } else if (c == '\n') {
                    lineFeed();
                } else if (c == '\b') {
                    column_ = std::max(0, column_ - 1);
                    wrapPending_ = false;
                } else if (static_cast<unsigned char>(c) >= 0x20) {
                    put(c);
                }
                break;
            case State::kEscape:
                state_ = c == '[' ? State::kCsi : State::kText;
                parameters_.clear();
                break;
            case State::kCsi:
                if (c >= 0x40 && c <= 0x7e) {
                    control(c, parameters_);
                    state_ = State::kText;
                } else {
                    parameters_ += c;
                }
                break;
        }
    }
}

void Screen::put(char c) {
    if (wrapPending_) {
        column_ = 0;
        lineFeed();
    }
    cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = c;
    if (column_ == columns_ - 1) {
        wrapPending_ = true;
    } else {
        ++column_;
    }
}

void Screen::lineFeed() {
    wrapPending_ = false;
    if (row_ + 1 < rows()) {
        ++row_;
        return;
    }
    cells_.erase(cells_.begin());
    cells_.emplace_back(static_cast<std::size_t>(columns_), ' ');
}

void Screen::control(char final, const std::string& parameters) {
    const int count = std::max(1, std::atoi(parameters.c_str()));
    wrapPending_ = false;
    switch (final) {
        case 'A':
            row_ = std::max(0, row_ - count);
            break;
        case 'B':
            row_ = std::min(rows() - 1, row_ + count);
            break;
        case 'C':
            column_ = std::min(columns_ - 1, column_ + count);
            break;
        case 'D':
            column_ = std::max(0, column_ - count);
            break;
        case 'J':  // from the cursor to the end of the screen
            cells_[static_cast<std::size_t>(row_)].replace(
                static_cast<std::size_t>(column_), std::string::npos,
                static_cast<std::size_t>(columns_ - column_), ' ');
            for (int below = row_ + 1; below < rows(); ++below) {
                cells_[static_cast<std::size_t>(below)].assign(static_cast<std::size_t>(columns_),
                                                               ' ');
            }
            break;
        case 'K':  // from the cursor to the end of the line
            cells_[static_cast<std::size_t>(row_)].replace(
                static_cast<std::size_t>(column_), std::string::npos,
                static_cast<std::size_t>(columns_ - column_), ' ');
            break;
        default:
            break;
    }
}

std::string Screen::row(int index) const {
    std::string text = cells_.at(static_cast<std::size_t>(index));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

int Screen::lastRowStartingWith(std::string_view text) const {
    for (int index = rows() - 1; index >= 0; --index) {
        if (row(index).starts_with(text)) {
            return index;
        }
    }
    return -1;
}

std::string Screen::picture() const {
    std::string text;
    for (int index = 0; index < rows(); ++index) {
        text += "|" + row(index) + "\n";
    }
    return text + "cursor at row " + std::to_string(row_) + ", column " + std::to_string(column_) +
           "\n";
}

}  // namespace coefgen::test
