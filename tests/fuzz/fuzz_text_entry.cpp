// convertTextEntry against a direct model of the text entry rules: leading blanks,
// tabs and LFs skipped; a quoted text runs to the next quote (or the end) and only
// blanks and tabs may follow it; an unquoted text must hold no comma and loses its
// trailing blanks. The accepted text is always a piece of the entry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/entry.h"
#include "fuzz_support.h"

namespace {

using coefgen::EntryVerdict;
using coefgen::TextEntry;

TextEntry modelTextEntry(std::string_view entry) {
    const std::size_t start = entry.find_first_not_of(" \t\n");
    if (start == std::string_view::npos) {
        return {EntryVerdict::kAccepted, ""};
    }
    std::string_view rest = entry.substr(start);
    if (rest.front() == '"') {
        const std::size_t closing = rest.find('"', 1);
        if (closing == std::string_view::npos) {
            return {EntryVerdict::kAccepted, std::string(rest.substr(1))};
        }
        if (rest.find_first_not_of(" \t", closing + 1) != std::string_view::npos) {
            return {EntryVerdict::kBad, ""};
        }
        return {EntryVerdict::kAccepted, std::string(rest.substr(1, closing - 1))};
    }
    if (rest.find(',') != std::string_view::npos) {
        return {EntryVerdict::kBad, ""};
    }
    const std::size_t last = rest.find_last_not_of(' ');
    return {EntryVerdict::kAccepted, std::string(rest.substr(0, last + 1))};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 255) {
        return 0;  // an entry holds at most 255 characters
    }
    const std::string entry(reinterpret_cast<const char*>(data), size);
    const TextEntry converted = coefgen::convertTextEntry(entry);
    const TextEntry expected = modelTextEntry(entry);
    using coefgen::fuzz::propertyFailed;
    if (converted.verdict != expected.verdict) {
        propertyFailed(std::string("verdict ") + coefgen::fuzz::verdictName(converted.verdict) +
                           ", expected " + coefgen::fuzz::verdictName(expected.verdict),
                       entry);
    }
    if (converted.verdict == EntryVerdict::kAccepted) {
        if (converted.text.size() > entry.size() ||
            entry.find(converted.text) == std::string::npos) {
            propertyFailed("the accepted text is not a piece of the entry", entry);
        }
        if (converted.text != expected.text) {
            propertyFailed("text \"" + coefgen::fuzz::escaped(converted.text) + "\", expected \"" +
                               coefgen::fuzz::escaped(expected.text) + "\"",
                           entry);
        }
    }
    return 0;
}
