#include "generator/picture_marks.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

namespace coefgen::generator {

namespace {

// The number in "(20 slices)", in any letter case.
int sliceFigure(std::string_view row) {
    std::string lower(row);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::size_t end = lower.find(" slices)");
    if (end == std::string::npos) {
        return -1;
    }
    std::size_t start = lower.rfind('(', end);
    if (start == std::string::npos) {
        return -1;
    }
    std::string digits = lower.substr(start + 1, end - start - 1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), ::isdigit)) {
        return -1;
    }
    return std::stoi(digits);
}

}  // namespace

// edncheck reads the pictures with a parser of its own; the two stay apart on purpose, so
// that a mistake here shows up as a failed check instead of being shared by the checker.
PictureMarks readPictureMarks(const std::vector<std::string_view>& pictureRows, int columns) {
    PictureMarks marks;
    marks.markedRows.resize(columns);
    for (std::size_t row = 0; row < pictureRows.size(); ++row) {
        std::string_view text = pictureRows[row];
        for (int column = 1; column <= columns; ++column) {
            // Column j's mark stands at 1-based position 6 + 2j.
            std::size_t position = 5 + 2 * column;
            if (position < text.size() && text[position] == '*') {
                marks.markedRows[column - 1].push_back(static_cast<int>(row) + 1);
            }
        }
        int figure = sliceFigure(text);
        if (figure > 0) {
            marks.sliceBudget = figure;
        }
    }
    if (marks.sliceBudget == 0) {
        throw std::runtime_error("the picture names no slice figure");
    }
    return marks;
}

}  // namespace coefgen::generator
