// coefgen's batch file over arbitrary text: parseBatch either refuses it with lines that
// each name the file and a line of it, in line order, or returns one order per line that
// holds a field once the comment is cut (a direct model of the line rules), each design
// once.
// An order check that refuses the design VICTIM stands for the file system's.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "driver/command_line.h"
#include "driver/names.h"
#include "fuzz_support.h"

namespace {

using coefgen::fuzz::propertyFailed;

constexpr std::string_view kFileName = "taps.txt";

struct LineCount {
    int lines = 0;    // as the error messages number them
    int ordered = 0;  // lines with a field
};

LineCount countLines(std::string_view text) {
    LineCount count;
    while (!text.empty()) {
        ++count.lines;
        // LF, CR LF and a bare CR each end a line.
        const std::size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end != std::string_view::npos && text[end] == '\r' && next < text.size() &&
            text[next] == '\n') {
            ++next;
        }
        text = text.substr(next);
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t") != std::string_view::npos) {
            ++count.ordered;
        }
    }
    return count;
}

// The line of the file that a refusal's line names, or 0 when it names none.
int namedLine(const std::string& refusal) {
    const std::string prefix = std::string(kFileName) + ":";
    const std::size_t colon = refusal.find(':', prefix.size());
    if (!refusal.starts_with(prefix) || colon == std::string::npos) {
        return 0;
    }
    try {
        return std::stoi(refusal.substr(prefix.size(), colon - prefix.size()));
    } catch (const std::exception&) {
        return 0;
    }
}

// The refusal's lines: each one line that names a line of the file, in increasing order,
// at most the lines shown and then one that counts the rest; or the one line of a batch
// without orders.
void checkRefusal(const coefgen::BatchRefusal& refusal, const LineCount& count,
                  std::string_view text) {
    const std::vector<std::string> lines = coefgen::refusalLines(refusal.badLines, kFileName);
    if (lines.size() == 1 &&
        lines.front() == std::string(kFileName) + ": no multiplier in the batch") {
        if (count.ordered != 0) {
            propertyFailed("a batch with orders is said to hold none", text);
        }
        return;
    }
    if (static_cast<int>(refusal.badLines.size() + refusal.goodOrders.size()) != count.ordered) {
        propertyFailed("bad and good lines are not the lines with fields", text);
    }
    if (lines.empty() || lines.size() > coefgen::kMostBadLinesShown + 1) {
        propertyFailed(std::to_string(lines.size()) + " lines of refusal", text);
    }
    int previous = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (line.find_first_of("\r\n") != std::string::npos) {
            propertyFailed("a line of the refusal is no single line", text);
        }
        if (k == coefgen::kMostBadLinesShown) {
            const std::size_t rest = refusal.badLines.size() - k;
            if (line != std::string(kFileName) + ": and " + std::to_string(rest) +
                            " more bad line" + (rest == 1 ? "" : "s")) {
                propertyFailed("the rest is not counted: \"" + coefgen::fuzz::escaped(line) + "\"",
                               text);
            }
            break;
        }
        const int named = namedLine(line);
        if (named <= previous || named > count.lines) {
            propertyFailed(
                "a line of the refusal names no line of the file after the one "
                "before: \"" +
                    coefgen::fuzz::escaped(line) + "\"",
                text);
        }
        previous = named;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed =
        coefgen::parseBatch(text, kFileName, [](const coefgen::NetlistOrder& order) {
            return coefgen::baseNameOf(order.outputFileName) == "VICTIM"
                       ? std::optional<std::string>("the file system refuses it")
                       : std::nullopt;
        });
    const LineCount count = countLines(text);
    if (const auto* refusal = std::get_if<coefgen::BatchRefusal>(&parsed)) {
        checkRefusal(*refusal, count, text);
        return 0;
    }
    const auto& orders = std::get<std::vector<coefgen::NetlistOrder>>(parsed);
    if (static_cast<int>(orders.size()) != count.ordered) {
        propertyFailed(std::to_string(orders.size()) + " orders from " +
                           std::to_string(count.ordered) + " lines with fields",
                       text);
    }
    std::set<std::string> designs;
    for (const coefgen::NetlistOrder& order : orders) {
        const std::string design = coefgen::baseNameOf(order.outputFileName);
        if (design == "VICTIM" || !designs.insert(design).second) {
            propertyFailed("the design " + design + " is ordered twice or refused", text);
        }
    }
    return 0;
}
