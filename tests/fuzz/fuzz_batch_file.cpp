// coefgen's batch file over arbitrary text: parseBatch either refuses it with one line
// that names the file and a line of it, or returns one order per line that holds a
// field once the comment is cut (a direct model of the line rules), each design once.
// An order check that refuses the design VICTIM stands for the file system's.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <variant>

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
    if (const auto* error = std::get_if<coefgen::UsageError>(&parsed)) {
        const std::string& reason = error->reason;
        if (reason.find_first_of("\r\n") != std::string::npos) {
            propertyFailed("the refusal is no single line", text);
        }
        const std::string none = std::string(kFileName) + ": no multiplier in the batch";
        if (reason == none) {
            if (count.ordered != 0) {
                propertyFailed("a batch with orders is said to hold none", text);
            }
            return 0;
        }
        const std::string prefix = std::string(kFileName) + ":";
        const std::size_t colon = reason.find(':', prefix.size());
        int line = 0;
        try {
            line = reason.starts_with(prefix) && colon != std::string::npos
                       ? std::stoi(reason.substr(prefix.size(), colon - prefix.size()))
                       : 0;
        } catch (const std::exception&) {
        }
        if (line < 1 || line > count.lines) {
            propertyFailed(
                "the refusal names no line of the file: \"" + coefgen::fuzz::escaped(reason) + "\"",
                text);
        }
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
