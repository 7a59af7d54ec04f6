// convertNumberEntry for the two targets the program asks for (16-bit and 32-bit).
// Properties: an accepted value lies within the target range and comes back unchanged
// when printed with numberText and converted again; plain decimal entries (with
// blanks inside, a sign, a fraction) give the exactly rounded value, half to even, or
// Overflow; blanks and tabs inside an entry change nothing; a character that no number
// notation uses makes the entry bad.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/entry.h"
#include "fuzz_support.h"

namespace {

using coefgen::EntryVerdict;
using coefgen::NumberEntry;
using coefgen::fuzz::propertyFailed;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Every character a number, its exponent, a type character or a hexadecimal or octal
// prefix may use, and the blanks around it.
bool mayStandInNumber(char c) {
    static constexpr std::string_view kAllowed = "0123456789+-.EeDd \t\n#!%&HhOoABCFabcf";
    return kAllowed.find(c) != std::string_view::npos;
}

// The value of an entry of the form: blanks, optional sign, digits with an optional
// fraction, blanks; blanks and tabs anywhere inside the number. None for any other
// form, and for numbers too long to be worked out here.
std::optional<NumberEntry> modelPlainDecimal(std::string_view entry, std::int32_t lowest,
                                             std::int32_t highest) {
    const std::size_t first = entry.find_first_not_of(" \t\n");
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t last = entry.find_last_not_of(" \t\n");
    std::string number;
    for (char c : entry.substr(first, last - first + 1)) {
        if (c != ' ' && c != '\t') {
            number += c;
        }
    }
    std::size_t at = 0;
    bool negative = false;
    if (at < number.size() && (number[at] == '+' || number[at] == '-')) {
        negative = number[at] == '-';
        ++at;
    }
    std::string whole;
    std::string fraction;
    while (at < number.size() && isDigit(number[at])) {
        whole += number[at++];
    }
    if (at < number.size() && number[at] == '.') {
        ++at;
        while (at < number.size() && isDigit(number[at])) {
            fraction += number[at++];
        }
    }
    if (at != number.size() || (whole.empty() && fraction.empty())) {
        return std::nullopt;
    }
    whole.erase(0, whole.find_first_not_of('0'));
    if (whole.size() > 12 || fraction.size() > 6) {
        return std::nullopt;
    }
    std::int64_t magnitude = whole.empty() ? 0 : std::stoll(whole);
    if (!fraction.empty()) {
        const bool aboveHalf =
            fraction[0] > '5' ||
            (fraction[0] == '5' && fraction.find_first_not_of('0', 1) != std::string::npos);
        const bool exactlyHalf =
            fraction[0] == '5' && fraction.find_first_not_of('0', 1) == std::string::npos;
        if (aboveHalf || (exactlyHalf && magnitude % 2 == 1)) {
            ++magnitude;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < lowest || value > highest) {
        return NumberEntry{EntryVerdict::kOverflow, 0};
    }
    return NumberEntry{EntryVerdict::kAccepted, static_cast<std::int32_t>(value)};
}

std::string describe(const NumberEntry& entry) {
    std::string text = coefgen::fuzz::verdictName(entry.verdict);
    if (entry.verdict == EntryVerdict::kAccepted) {
        text += " " + std::to_string(entry.value);
    }
    return text;
}

bool same(const NumberEntry& a, const NumberEntry& b) {
    return a.verdict == b.verdict && (a.verdict != EntryVerdict::kAccepted || a.value == b.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 256) {
        return 0;  // a selector byte and an entry of at most 255 characters
    }
    const bool sixteenBits = (data[0] & 1) == 0;
    const std::int32_t lowest = sixteenBits ? INT16_MIN : INT32_MIN;
    const std::int32_t highest = sixteenBits ? INT16_MAX : INT32_MAX;
    const std::string entry(reinterpret_cast<const char*>(data + 1), size - 1);

    const NumberEntry converted = coefgen::convertNumberEntry(entry, lowest, highest);
    const std::string range = sixteenBits ? " (16-bit)" : " (32-bit)";

    if (converted.verdict == EntryVerdict::kAccepted) {
        if (converted.value < lowest || converted.value > highest) {
            propertyFailed("accepted value " + std::to_string(converted.value) +
                               " lies outside the range" + range,
                           entry);
        }
        const std::string printed = coefgen::numberText(converted.value);
        const NumberEntry again = coefgen::convertNumberEntry(printed, lowest, highest);
        if (!same(again, converted)) {
            propertyFailed("numberText \"" + printed + "\" converts to " + describe(again) +
                               ", the entry to " + describe(converted) + range,
                           entry);
        }
    }

    for (char c : entry) {
        if (!mayStandInNumber(c) && converted.verdict != EntryVerdict::kBad) {
            propertyFailed(
                "an entry with a character no number uses is " + describe(converted) + range,
                entry);
        }
    }

    if (auto expected = modelPlainDecimal(entry, lowest, highest)) {
        if (!same(*expected, converted)) {
            propertyFailed("plain decimal gives " + describe(converted) + ", expected " +
                               describe(*expected) + range,
                           entry);
        }
    }

    if (entry.find_first_of("&#!%") == std::string::npos) {
        std::string withoutBlanks;
        for (char c : entry) {
            if (c != ' ' && c != '\t') {
                withoutBlanks += c;
            }
        }
        const NumberEntry closed = coefgen::convertNumberEntry(withoutBlanks, lowest, highest);
        if (!same(closed, converted)) {
            propertyFailed("without its blanks the entry gives " + describe(closed) +
                               ", with them " + describe(converted) + range,
                           entry);
        }
        if (entry.size() + 2 <= 255) {
            const NumberEntry padded =
                coefgen::convertNumberEntry("\t" + entry + " \n", lowest, highest);
            if (!same(padded, converted)) {
                propertyFailed("padded with blanks the entry gives " + describe(padded) +
                                   ", unpadded " + describe(converted) + range,
                               entry);
            }
        }
    }
    return 0;
}
