// Conversion of a typed entry for its target: a number (exact decimal arithmetic, so no
// digit is lost to floating point) or a text.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/entry.h"

namespace coefgen {

namespace {

bool isBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}
bool isLeadingSpace(char c) {
    return isBlankOrTab(c) || c == '\n';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The parts of a decimal number as typed: value = (negative ? -1 : 1) * digits * 10^scale.
struct DecimalNumber {
    bool negative = false;
    std::string digits;  // mantissa digits, point removed, leading zeros removed
    std::int64_t scale = 0;
};

// Exponents are saturated here: far beyond any value a double can hold, and far from
// overflowing the arithmetic on them.
constexpr std::int64_t kExponentLimit = 1'000'000;

// Reads the number at the front of the entry, blanks and tabs inside ignored. Returns
// false when no well-formed number is there; `next` is the position after it.
bool readDecimal(std::string_view entry, std::size_t& next, DecimalNumber& number) {
    std::size_t at = next;
    auto skipInner = [&] {
        while (at < entry.size() && isBlankOrTab(entry[at])) {
            ++at;
        }
    };
    skipInner();
    if (at < entry.size() && (entry[at] == '+' || entry[at] == '-')) {
        number.negative = entry[at] == '-';
        ++at;
        skipInner();
    }
    std::string mantissa;
    std::int64_t fractionDigits = 0;
    bool seenPoint = false;
    while (at < entry.size()) {
        char c = entry[at];
        if (isDigit(c)) {
            mantissa.push_back(c);
            if (seenPoint) {
                ++fractionDigits;
            }
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else if (!isBlankOrTab(c)) {
            break;
        }
        ++at;
    }
    if (mantissa.empty()) {
        return false;
    }
    std::int64_t exponent = 0;
    if (at < entry.size()) {
        char marker = entry[at];
        if (marker == 'E' || marker == 'e' || marker == 'D' || marker == 'd') {
            ++at;
            skipInner();
            bool negativeExponent = false;
            if (at < entry.size() && (entry[at] == '+' || entry[at] == '-')) {
                negativeExponent = entry[at] == '-';
                ++at;
                skipInner();
            }
            bool exponentDigits = false;
            while (at < entry.size() && (isDigit(entry[at]) || isBlankOrTab(entry[at]))) {
                if (isDigit(entry[at])) {
                    exponentDigits = true;
                    if (exponent < kExponentLimit) {
                        exponent = exponent * 10 + (entry[at] - '0');
                    }
                }
                ++at;
            }
            if (!exponentDigits) {
                return false;
            }
            if (negativeExponent) {
                exponent = -exponent;
            }
        }
    }
    std::size_t firstSignificant = mantissa.find_first_not_of('0');
    number.digits =
        firstSignificant == std::string::npos ? std::string() : mantissa.substr(firstSignificant);
    number.scale = exponent - fractionDigits;
    next = at;
    return true;
}

// True when no double can hold the magnitude: the limit of the number reader itself.
bool beyondReader(const DecimalNumber& number) {
    if (number.digits.empty()) {
        return false;
    }
    std::int64_t magnitudeExponent = number.scale + static_cast<std::int64_t>(number.digits.size());
    if (magnitudeExponent <= 300) {
        return false;
    }
    if (magnitudeExponent > 400) {
        return true;
    }
    // Near the limit let the correctly rounded library conversion decide.
    std::string canonical = "0." + number.digits + "e" + std::to_string(magnitudeExponent);
    errno = 0;
    double value = std::strtod(canonical.c_str(), nullptr);
    return errno == ERANGE && std::isinf(value);
}

// The nearest whole magnitude, a half to the even neighbour; nothing when it needs more
// than ten digits (beyond every target's range).
bool roundMagnitude(const DecimalNumber& number, std::int64_t& magnitude) {
    const std::string& digits = number.digits;
    magnitude = 0;
    if (digits.empty()) {
        return true;
    }
    constexpr std::int64_t kMaxWholeDigits = 10;
    std::int64_t wholeCount = static_cast<std::int64_t>(digits.size()) + number.scale;
    if (wholeCount > kMaxWholeDigits) {
        return false;
    }
    if (wholeCount < 0) {
        return true;  // below one half
    }
    std::size_t whole = static_cast<std::size_t>(wholeCount);
    for (std::size_t i = 0; i < whole; ++i) {
        magnitude = magnitude * 10 + (i < digits.size() ? digits[i] - '0' : 0);
    }
    if (whole >= digits.size()) {
        return true;
    }
    char firstDropped = digits[whole];
    bool restNonZero = digits.find_first_not_of('0', whole + 1) != std::string::npos;
    bool roundUp =
        firstDropped > '5' || (firstDropped == '5' && (restNonZero || magnitude % 2 != 0));
    if (roundUp) {
        ++magnitude;
    }
    return true;
}

}  // namespace

NumberEntry convertNumberEntry(std::string_view entry, std::int32_t lowest, std::int32_t highest) {
    std::size_t at = 0;
    while (at < entry.size() && isLeadingSpace(entry[at])) {
        ++at;
    }
    if (at == entry.size()) {
        return {EntryVerdict::kAccepted, 0};
    }
    DecimalNumber number;
    if (!readDecimal(entry, at, number)) {
        return {EntryVerdict::kBad, 0};
    }
    while (at < entry.size() && isLeadingSpace(entry[at])) {
        ++at;
    }
    if (at != entry.size() || beyondReader(number)) {
        return {EntryVerdict::kBad, 0};
    }
    std::int64_t magnitude = 0;
    if (!roundMagnitude(number, magnitude)) {
        return {EntryVerdict::kOverflow, 0};
    }
    std::int64_t value = number.negative ? -magnitude : magnitude;
    if (value < lowest || value > highest) {
        return {EntryVerdict::kOverflow, 0};
    }
    return {EntryVerdict::kAccepted, static_cast<std::int32_t>(value)};
}

TextEntry convertTextEntry(std::string_view entry) {
    std::size_t at = 0;
    while (at < entry.size() && isLeadingSpace(entry[at])) {
        ++at;
    }
    if (at < entry.size() && entry[at] == '"') {
        std::size_t closing = entry.find('"', at + 1);
        if (closing == std::string_view::npos) {
            return {EntryVerdict::kAccepted, std::string(entry.substr(at + 1))};
        }
        for (std::size_t i = closing + 1; i < entry.size(); ++i) {
            if (!isBlankOrTab(entry[i])) {
                return {EntryVerdict::kBad, {}};
            }
        }
        return {EntryVerdict::kAccepted, std::string(entry.substr(at + 1, closing - at - 1))};
    }
    std::string_view text = entry.substr(at);
    if (text.find(',') != std::string_view::npos) {
        return {EntryVerdict::kBad, {}};
    }
    std::size_t end = text.find_last_not_of(' ');
    return {EntryVerdict::kAccepted,
            end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1))};
}

}  // namespace coefgen
