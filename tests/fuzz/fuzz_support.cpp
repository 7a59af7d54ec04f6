#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace coefgen::fuzz {

std::string escaped(std::string_view bytes) {
    std::string text;
    for (unsigned char byte : bytes) {
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text += static_cast<char>(byte);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            text += hex;
        }
    }
    return text;
}

void propertyFailed(std::string_view property, std::string_view input) {
    // Long inputs are cut: the fuzzer keeps the whole input in its crash file.
    constexpr std::size_t kShown = 400;
    std::string shown = escaped(input.substr(0, kShown));
    if (input.size() > kShown) {
        shown += "... (" + std::to_string(input.size()) + " bytes)";
    }
    std::fprintf(stderr, "PROPERTY FAILED: %.*s\n  input: \"%s\"\n",
                 static_cast<int>(property.size()), property.data(), shown.c_str());
    std::abort();
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
int digitValue(char c) {
    return c - '0';
}
bool isLeadingSkip(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// A field of one character left after the leading blanks: only a digit counts.
int singleCharacterValue(char c) {
    return isDigit(c) ? digitValue(c) : 0;
}

}  // namespace

int fieldNumberModel(char first, char second) {
    if (isLeadingSkip(first) || first == '\r') {
        // The blank goes (skipped in front, or ignored inside a decimal number); an "&"
        // left alone has no octal digit after it and reads as 0 as well.
        return singleCharacterValue(second);
    }
    if (first == '&') {
        return second >= '0' && second <= '7' ? digitValue(second) : 0;
    }
    if (isDigit(first)) {
        return isDigit(second) ? 10 * digitValue(first) + digitValue(second) : digitValue(first);
    }
    if (first == '+' || first == '-') {
        int magnitude = isDigit(second) ? digitValue(second) : 0;
        return first == '-' ? -magnitude : magnitude;
    }
    if (first == '.') {
        // .d rounds to 1 above one half; exactly one half goes to the even 0.
        return isDigit(second) && digitValue(second) > 5 ? 1 : 0;
    }
    return 0;  // a letter, an exponent without a mantissa, anything else
}

ProductTables distinctTables(int topTableNumber) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    ProductTables tables;
    for (int bit = 0; bit < kProductBits; ++bit) {
        std::string digits{kHex[bit / 16], kHex[bit % 16]};
        tables.nibbleWords[bit] = "A0" + digits;
        tables.topWords[bit] = "B0" + digits;
    }
    tables.topTableNumber = topTableNumber;
    return tables;
}

std::optional<std::string> initWordModel(int topTableNumber, int tableNumber, int productBit) {
    if (productBit < 0 || productBit >= kProductBits || tableNumber < 1 ||
        tableNumber > topTableNumber) {
        return std::nullopt;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string word = tableNumber == topTableNumber ? "B0" : "A0";
    word += kHex[productBit / 16];
    word += kHex[productBit % 16];
    return word;
}

bool isEarlierWordOrEmpty(std::string_view text) {
    return text.empty() ||
           (text.size() == 4 && (text.substr(0, 2) == "A0" || text.substr(0, 2) == "B0") &&
            text.find_first_not_of("0123456789ABCDEF", 2) == std::string_view::npos);
}

const char* verdictName(EntryVerdict verdict) {
    switch (verdict) {
        case EntryVerdict::kAccepted:
            return "accepted";
        case EntryVerdict::kBad:
            return "bad";
        case EntryVerdict::kOverflow:
            return "overflow";
    }
    return "?";
}

}  // namespace coefgen::fuzz
