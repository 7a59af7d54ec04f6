/*
 * Converts between a slice position and its PLACE text. Parsing works on its own copy of the view
 * and takes one piece after another off the front; a piece that does not fit ends it with an empty
 * result.
 */
#include "device/site.h"

namespace coefgen::device {

namespace {

// A grid index at the front of `text`: 1 ... kMaxGridIndex, no leading zero. Consumes
// what it reads.
std::optional<int> takeGridIndex(std::string_view& text) {
    std::size_t length = 0;
    int value = 0;
    while (length < text.size() && text[length] >= '0' && text[length] <= '9') {
        if (length == 0 && text[length] == '0') {
            return std::nullopt;
        }
        value = value * 10 + (text[length] - '0');
        // Tested after each digit, so value stays below 100,000 and cannot overflow however long
        // the run of digits is.
        if (value > kMaxGridIndex) {
            return std::nullopt;
        }
        ++length;
    }
    if (length == 0) {
        return std::nullopt;
    }
    text.remove_prefix(length);
    return value;
}

bool takePrefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) {
        return false;
    }
    text.remove_prefix(prefix.size());
    return true;
}

}  // namespace

std::string clbText(int row, int column) {
    return "R" + std::to_string(row) + "C" + std::to_string(column);
}

std::string placeText(const SliceSite& site) {
    return clbText(site.row, site.column) + ".S" + std::to_string(site.slice);
}

std::optional<SliceSite> parsePlaceText(std::string_view text) {
    if (!takePrefix(text, "R")) {
        return std::nullopt;
    }
    const auto row = takeGridIndex(text);
    if (!row || !takePrefix(text, "C")) {
        return std::nullopt;
    }
    const auto column = takeGridIndex(text);
    // Exactly one character may be left: R3C2.S1 leaves "1" here, while R3C2.S10 leaves two and is
    // refused.
    if (!column || !takePrefix(text, ".S") || text.size() != 1 ||
        (text[0] != '0' && text[0] != '1')) {
        return std::nullopt;
    }
    return SliceSite{*row, *column, text[0] - '0'};
}

}  // namespace coefgen::device
