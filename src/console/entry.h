// How a typed entry converts for its target, without any console traffic: pure
// computation, so tests and fuzzers take it as it stands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace coefgen {

enum class EntryVerdict { kAccepted, kBad, kOverflow };

struct NumberEntry {
    EntryVerdict verdict = EntryVerdict::kBad;
    std::int32_t value = 0;
};
// The whole number the entry stands for, rounded half to even; kOverflow when it lies
// outside lowest ... highest, kBad when it is no number.
NumberEntry convertNumberEntry(std::string_view entry, std::int32_t lowest, std::int32_t highest);

struct TextEntry {
    EntryVerdict verdict = EntryVerdict::kBad;  // never kOverflow
    std::string text;
};
// The text the entry stands for (a quoted text, or the entry without leading and
// trailing blanks); kBad for a comma outside quotes or anything after the closing quote.
TextEntry convertTextEntry(std::string_view entry);

}  // namespace coefgen
