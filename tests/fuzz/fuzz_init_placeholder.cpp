// fillInitPlaceholder over arbitrary lines, checked against the placeholder rules:
// a line without the exact keyword comes back unchanged; a keyword without two quotes
// after it raises 5; a four-byte placeholder that selects a word gets exactly that
// word; the line keeps its length and every byte outside the quotes whatever happens.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "netlist/line_helpers.h"
#include "runtime/run_error.h"

namespace {

using coefgen::fuzz::propertyFailed;

constexpr std::string_view kKeyword = "INIT (string";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 32768) {
        return 0;
    }
    const int topTableNumber = 2 + data[0] % 4;
    const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
    const coefgen::ProductTables tables = coefgen::fuzz::distinctTables(topTableNumber);

    const std::size_t keyword = line.find(kKeyword);
    const std::size_t opening = keyword == std::string::npos
                                    ? std::string::npos
                                    : line.find('"', keyword + kKeyword.size());
    const std::size_t closing =
        opening == std::string::npos ? std::string::npos : line.find('"', opening + 1);

    std::string filled;
    try {
        filled = coefgen::fillInitPlaceholder(line, tables);
    } catch (const coefgen::RunError& failure) {
        if (keyword == std::string::npos || closing != std::string::npos) {
            propertyFailed(
                "raised " + std::to_string(failure.number()) + " for a line that needs no failure",
                line);
        }
        if (failure.number() != 5) {
            propertyFailed(
                "missing quotes raised " + std::to_string(failure.number()) + " instead of 5",
                line);
        }
        return 0;
    }
    if (keyword != std::string::npos && closing == std::string::npos) {
        propertyFailed("a keyword without its two quotes raised no 5", line);
    }
    if (keyword == std::string::npos) {
        if (filled != line) {
            propertyFailed("a line without the keyword was changed", line);
        }
        return 0;
    }

    const std::string_view placeholder(line.data() + opening + 1, closing - opening - 1);
    const std::string_view head(line.data(), opening + 1);
    const std::string_view tail(line.data() + closing, line.size() - closing);
    if (filled.size() < head.size() + tail.size() || filled.substr(0, head.size()) != head ||
        filled.substr(filled.size() - tail.size()) != tail) {
        propertyFailed("bytes outside the quotes were changed", line);
    }
    const std::string_view between(filled.data() + head.size(),
                                   filled.size() - head.size() - tail.size());
    if (placeholder.size() != 4) {
        if (between != placeholder) {
            propertyFailed("a placeholder of other than four bytes was changed", line);
        }
        return 0;
    }
    using coefgen::fuzz::fieldNumberModel;
    const auto word = coefgen::fuzz::initWordModel(
        topTableNumber, fieldNumberModel(placeholder[0], placeholder[1]),
        fieldNumberModel(placeholder[2], placeholder[3]));
    if (word) {
        if (between != *word) {
            propertyFailed(
                "placeholder got \"" + coefgen::fuzz::escaped(between) + "\" instead of " + *word,
                line);
        }
        if (filled.size() != line.size()) {
            propertyFailed("a filled line changed its length", line);
        }
    } else if (between != placeholder && !coefgen::fuzz::isEarlierWordOrEmpty(between)) {
        propertyFailed(
            "a placeholder that selects no word got \"" + coefgen::fuzz::escaped(between) + "\"",
            line);
    }
    return 0;
}
