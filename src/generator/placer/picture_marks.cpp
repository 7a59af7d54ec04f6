#include "generator/placer/picture_marks.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

namespace coefgen::generator {

namespace {

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// The number in "(20 slices)", in any letter case.
int sliceFigure(std::string_view row) {
    const std::string lower = lowerCase(row);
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

// The time in ps that "expected performance 165MHz" or "... 13.5ns" promises, in any
// letter case; 0 when the row has none.
int promisedTime(std::string_view row) {
    const std::string lower = lowerCase(row);
    const std::string lead = "expected performance ";
    const std::size_t at = lower.find(lead);
    if (at == std::string::npos) {
        return 0;
    }
    std::size_t end = at + lead.size();
    long long whole = 0;
    long long fraction = 0;
    long long scale = 1;
    bool point = false;
    for (; end < lower.size() &&
           (std::isdigit(static_cast<unsigned char>(lower[end])) || (lower[end] == '.' && !point));
         ++end) {
        if (lower[end] == '.') {
            point = true;
        } else if (point) {
            fraction = fraction * 10 + (lower[end] - '0');
            scale *= 10;
        } else {
            whole = whole * 10 + (lower[end] - '0');
        }
    }
    const std::string unit = lower.substr(end, 3);
    if (unit == "mhz" && !point && whole > 0) {
        return static_cast<int>(1000000 / whole);
    }
    if (unit.substr(0, 2) == "ns") {
        return static_cast<int>(whole * 1000 + fraction * 1000 / scale);
    }
    return 0;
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
        if (int time = promisedTime(text); time > 0) {
            marks.promisedTime = time;
        }
    }
    if (marks.sliceBudget == 0) {
        throw std::runtime_error("the picture names no slice figure");
    }
    return marks;
}

}  // namespace coefgen::generator
