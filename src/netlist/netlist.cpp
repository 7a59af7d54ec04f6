#include "netlist/netlist.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "netlist/line_helpers.h"
#include "netlist/line_reader.h"
#include "runtime/interrupt.h"
#include "runtime/run_error.h"

namespace coefgen {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kPlaceholderLength = 4;
static_assert(kMaxLineLength + kLineEnd.size() <= files::kBufferSize,
              "a line and its line end fit the output buffer");

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Two decimal digits, as the templates write their fields, are read on the spot.
int readPlaceholderField(std::string_view field) {
    if (isDigit(field[0]) && isDigit(field[1])) {
        return (field[0] - '0') * 10 + (field[1] - '0');
    }
    return readFieldNumber(field);
}

struct Placeholder {
    std::size_t position;  // of the placeholder text, just after the opening quote
    std::string_view initWord;
};

// The next double quote; the quotes stand close by, so a plain loop beats a library call.
// Raises 5 when the line has none.
std::size_t findQuote(std::string_view line, std::size_t from) {
    for (std::size_t at = from; at < line.size(); ++at) {
        if (line[at] == '"') {
            return at;
        }
    }
    raiseError(err::kIllegalFunctionCall);
}

// The placeholder after the init keyword at `keyword`, when it selects an init word.
std::optional<Placeholder> findPlaceholder(std::string_view line, std::size_t keyword,
                                           const ProductTables& tables) {
    if (keyword == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t opening = findQuote(line, keyword + kInitKeyword.size());
    const std::size_t closing = findQuote(line, opening + 1);
    if (closing - opening - 1 != kPlaceholderLength) {
        return std::nullopt;
    }
    const std::string_view text = line.substr(opening + 1, kPlaceholderLength);
    // A text that selects no word (a fixed INIT such as 00FF) is left as it stands.
    const auto word = tables.initWordFor(readPlaceholderField(text.substr(0, 2)),
                                         readPlaceholderField(text.substr(2, 2)));
    if (!word) {
        return std::nullopt;
    }
    return Placeholder{opening + 1, *word};
}

// The two changes a line goes through, given where the template name and the init
// keyword were found. Each returns its input when it changes nothing, otherwise
// `scratch`, whose storage is reused line after line.
std::string_view renameAt(std::string_view line, std::size_t found, std::size_t nameLength,
                          std::string_view baseName, std::string& scratch) {
    if (found == std::string_view::npos) {
        return line;
    }
    scratch.assign(line.substr(0, found));
    scratch.append(baseName);
    scratch.append(line.substr(found + nameLength));
    return scratch;
}

// Copies the line to `out` (room for line.size() bytes) with the placeholder filled: four
// digits for four bytes, so the line keeps its length and every other byte.
void copyFilled(std::string_view line, const std::optional<Placeholder>& placeholder, char* out) {
    std::memcpy(out, line.data(), line.size());
    if (placeholder) {
        std::memcpy(out + placeholder->position, placeholder->initWord.data(), kPlaceholderLength);
    }
}

// Rounds to the nearest whole number, a half to the even neighbour, within int.
int roundHalfEven(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    double whole = std::floor(value);
    const double fraction = value - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) {
        whole += 1.0;
    }
    constexpr double kLowest = std::numeric_limits<int>::min();
    constexpr double kHighest = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(whole, kLowest, kHighest));
}

int readRadixNumber(std::string_view digits, int radix) {
    long long value = 0;
    for (const char c : digits) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            break;
        }
        if (digit >= radix) {
            break;
        }
        value = std::min<long long>(value * radix + digit, std::numeric_limits<int>::max());
    }
    return static_cast<int>(value);
}

bool isIgnoredInNumber(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
}  // namespace

std::string replaceTemplateName(std::string_view line, std::string_view templateName,
                                std::string_view baseName) {
    std::string scratch;
    const std::size_t found =
        templateName.empty() ? std::string_view::npos : line.find(templateName);
    return std::string(renameAt(line, found, templateName.size(), baseName, scratch));
}

std::string fillInitPlaceholder(std::string_view line, const ProductTables& tables) {
    const auto placeholder = findPlaceholder(line, line.find(kInitKeyword), tables);
    std::string filled(line.size(), '\0');
    copyFilled(line, placeholder, filled.data());
    return filled;
}

int readFieldNumber(std::string_view field) {
    std::size_t start = 0;
    while (start < field.size() &&
           (field[start] == ' ' || field[start] == '\t' || field[start] == '\n')) {
        ++start;
    }
    field.remove_prefix(start);
    if (field.starts_with('&')) {
        if (field.size() >= 2 && (field[1] == 'H' || field[1] == 'h')) {
            return readRadixNumber(field.substr(2), 16);
        }
        return readRadixNumber(field.substr(1), 8);
    }

    // Collect the number's characters, blanks and line ends dropped, as "-12.5e3".
    std::string number;
    bool sawDigit = false;
    bool sawPoint = false;
    enum class Stage { kSign, kMantissa, kExponentSign, kExponent } stage = Stage::kSign;
    for (const char c : field) {
        if (isIgnoredInNumber(c)) {
            continue;
        }
        if (stage == Stage::kSign && (c == '+' || c == '-')) {
            number += c;
            stage = Stage::kMantissa;
        } else if ((stage == Stage::kSign || stage == Stage::kMantissa) && isDigit(c)) {
            number += c;
            sawDigit = true;
            stage = Stage::kMantissa;
        } else if ((stage == Stage::kSign || stage == Stage::kMantissa) && c == '.' && !sawPoint) {
            number += c;
            sawPoint = true;
            stage = Stage::kMantissa;
        } else if (stage == Stage::kMantissa && sawDigit &&
                   (c == 'E' || c == 'e' || c == 'D' || c == 'd')) {
            number += 'e';
            stage = Stage::kExponentSign;
        } else if (stage == Stage::kExponentSign && (c == '+' || c == '-')) {
            number += c;
            stage = Stage::kExponent;
        } else if ((stage == Stage::kExponentSign || stage == Stage::kExponent) && isDigit(c)) {
            number += c;
            stage = Stage::kExponent;
        } else {
            break;
        }
    }
    if (!sawDigit) {
        return 0;
    }
    // An exponent mark without digits adds nothing.
    while (!number.empty() &&
           (number.back() == 'e' || number.back() == '+' || number.back() == '-')) {
        number.pop_back();
    }
    const char* first = number.data();
    if (*first == '+') {
        ++first;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        const bool tiny = number.find("e-") != std::string::npos;
        value = tiny ? 0.0 : (number.front() == '-' ? -HUGE_VAL : HUGE_VAL);
    }
    return roundHalfEven(value);
}

std::string generateNetlist(std::string_view templateName, std::string_view templateFileName,
                            std::string_view outputFileName, std::string_view baseName,
                            const ProductTables& tables, std::string_view outputFolder,
                            std::string_view templateFolder) {
    files::InputFile& templateFile = files::openTemplateFile(templateFileName, templateFolder);
    std::string templatePath = templateFile.path();
    files::OutputFile& outputFile = files::createOutputFile(outputFileName, outputFolder);
    {  // the reader hands back what it used before the template is closed
        LineReader reader(templateFile, templateName);
        const auto writeLine = [&](std::string_view line, std::size_t keyword) {
            // Found before any room is taken: a line without its quotes writes nothing.
            const auto placeholder = findPlaceholder(line, keyword, tables);
            // The line and its line end go out in one piece, the init word in its place.
            char* const out = outputFile.appendRoom(line.size() + kLineEnd.size());
            copyFilled(line, placeholder, out);
            std::memcpy(out + line.size(), kLineEnd.data(), kLineEnd.size());
        };
        std::string scratch;
        for (;;) {
            throwIfBreakRequested();
            if (reader.passPlainLines(writeLine) && reader.atEnd()) {
                break;
            }
            // A line that holds the template name, ends at a CR or 1Ah, runs on past the
            // fill or is too long.
            std::string_view line = reader.next();
            std::size_t keyword = std::string_view::npos;
            if (const std::size_t name = reader.templateNamePosition();
                name != std::string_view::npos) {
                // The keyword is looked for in the renamed line.
                line = renameAt(line, name, templateName.size(), baseName, scratch);
                keyword = line.find(kInitKeyword);
            } else {
                keyword = reader.keywordPosition();
            }
            writeLine(line, keyword);
            if (reader.atEnd()) {
                break;
            }
        }
    }
    files::close(templateFile);
    files::close(outputFile);
    return templatePath;
}

}  // namespace coefgen
