// A direct model of the template rules for the template fuzz target: what the output
// file of a template must hold, line by line, and where a run must fail.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace coefgen::fuzz {

inline constexpr std::size_t kLongestLine = 32767;

// One line of the expected output. A placeholder that selects no word leaves the
// text between its quotes to the program: the placeholder itself, nothing, or a word
// filled in before.
struct ExpectedLine {
    static ExpectedLine fixed(std::string text) { return {std::move(text), false, {}, {}}; }
    std::string text;  // the whole line, or the part up to and including the opening quote
    bool open = false;
    std::string placeholder;
    std::string tail;  // from the closing quote on
};

struct ExpectedRun {
    std::vector<ExpectedLine> lines;
    std::optional<int> failure;
};

ExpectedRun modelRun(std::string_view bytes, std::string_view templateName,
                     std::string_view baseName, int topTableNumber);

// Where the output fails to match the expected lines, or none.
std::optional<std::string> mismatch(std::string_view output, const ExpectedRun& run);

}  // namespace coefgen::fuzz
