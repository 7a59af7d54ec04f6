#include "netlist/netlist.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "runtime/interrupt.h"
#include "runtime/run_error.h"

namespace coefgen {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfTextByte = '\x1a';
constexpr std::size_t kMaxLineLength = 32767;
constexpr std::string_view kInitKeyword = "INIT (string";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kPlaceholderLength = 4;

// Reads template lines straight out of the file's buffer. A line that lies whole in the
// buffer is handed out as a view into it; only a line that spans two fills is copied.
// The next CR, LF and 1Ah of the current fill are remembered, so every byte is searched
// for each of them at most once.
class LineReader {
  public:
    explicit LineReader(files::InputFile& file) : file_(file) {}

    // The next line without its line-end byte; valid until the next call.
    std::string_view next() {
        settle();
        carried_.clear();
        for (;;) {
            const std::string_view view = file_.buffered();
            if (view.empty()) {
                raiseError(err::kInputPastEnd);
            }
            const char* begin = view.data();
            const char* end = begin + view.size();
            if (end != fillEnd_) {
                forgetPositions(end);
            }
            const char* lineEnd = std::min(nextOf(lineFeed_, kLineFeed, begin, end),
                                           nextOf(carriageReturn_, kCarriageReturn, begin, end));
            const char* stop = std::min(lineEnd, nextOf(endOfText_, kEndOfTextByte, begin, end));
            const std::size_t pieceLength = static_cast<std::size_t>(stop - begin);
            if (carried_.size() + pieceLength > kMaxLineLength) {
                raiseError(err::kIllegalFunctionCall);
            }
            if (stop == end) {  // the line goes on in the next fill
                carried_.append(begin, pieceLength);
                file_.consume(view.size());
                fillEnd_ = nullptr;
                continue;
            }
            if (*stop == kEndOfTextByte) {
                raiseError(err::kInputPastEnd);
            }
            pendingConsume_ = pieceLength + 1;
            if (stop + 1 == end) {
                fillEnd_ = nullptr;  // the next line starts in a new fill
            }
            if (carried_.empty()) {
                return {begin, pieceLength};
            }
            carried_.append(begin, pieceLength);
            return carried_;
        }
    }

    bool atEnd() {
        settle();
        const std::string_view view = file_.buffered();
        return view.empty() || view.front() == kEndOfTextByte;
    }

  private:
    void settle() {
        if (pendingConsume_ != 0) {
            file_.consume(pendingConsume_);
            pendingConsume_ = 0;
        }
    }

    void forgetPositions(const char* fillEnd) {
        fillEnd_ = fillEnd;
        lineFeed_ = carriageReturn_ = endOfText_ = nullptr;
    }

    // The remembered position of the next `byte` at or after `from`, searched anew only
    // once the reader has passed it. `end` when the fill holds no more of it.
    static const char* nextOf(const char*& remembered, char byte, const char* from,
                              const char* end) {
        if (remembered == nullptr || remembered < from) {
            const void* found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
            remembered = found != nullptr ? static_cast<const char*>(found) : end;
        }
        return remembered;
    }

    files::InputFile& file_;
    std::string carried_;
    std::size_t pendingConsume_ = 0;
    const char* fillEnd_ = nullptr;
    const char* lineFeed_ = nullptr;
    const char* carriageReturn_ = nullptr;
    const char* endOfText_ = nullptr;
};

struct Placeholder {
    std::size_t position;  // of the placeholder text, just after the opening quote
    std::string_view initWord;
};

// The placeholder after the line's first init keyword, when it selects an init word.
std::optional<Placeholder> findPlaceholder(std::string_view line, const ProductTables& tables) {
    const std::size_t keyword = line.find(kInitKeyword);
    if (keyword == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t opening = line.find('"', keyword + kInitKeyword.size());
    if (opening == std::string_view::npos) {
        raiseError(err::kIllegalFunctionCall);
    }
    const std::size_t closing = line.find('"', opening + 1);
    if (closing == std::string_view::npos) {
        raiseError(err::kIllegalFunctionCall);
    }
    if (closing - opening - 1 != kPlaceholderLength) {
        return std::nullopt;
    }
    const std::string_view text = line.substr(opening + 1, kPlaceholderLength);
    // A text that selects no word (a fixed INIT such as 00FF) is left as it stands.
    const auto word =
        tables.initWordFor(readFieldNumber(text.substr(0, 2)), readFieldNumber(text.substr(2, 2)));
    if (!word) {
        return std::nullopt;
    }
    return Placeholder{opening + 1, *word};
}

// The two changes a line goes through. Each returns its input when it changes nothing,
// otherwise `scratch`, whose storage is reused line after line.
std::string_view renameInto(std::string_view line, std::string_view templateName,
                            std::string_view baseName, std::string& scratch) {
    const std::size_t found =
        templateName.empty() ? std::string_view::npos : line.find(templateName);
    if (found == std::string_view::npos) {
        return line;
    }
    scratch.assign(line.substr(0, found));
    scratch.append(baseName);
    scratch.append(line.substr(found + templateName.size()));
    return scratch;
}

std::string_view fillInto(std::string_view line, const ProductTables& tables,
                          std::string& scratch) {
    const auto placeholder = findPlaceholder(line, tables);
    if (!placeholder) {
        return line;
    }
    if (line.data() != scratch.data()) {
        scratch.assign(line);
    }
    // Same length: the line keeps its size and every other byte.
    scratch.replace(placeholder->position, kPlaceholderLength, placeholder->initWord);
    return scratch;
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
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool atEndOfText(files::InputFile& templateFile) {
    return LineReader(templateFile).atEnd();
}

std::string readTemplateLine(files::InputFile& templateFile) {
    LineReader reader(templateFile);
    std::string line(reader.next());
    reader.atEnd();  // consumes the line-end byte
    return line;
}

std::string replaceTemplateName(std::string_view line, std::string_view templateName,
                                std::string_view baseName) {
    std::string scratch;
    return std::string(renameInto(line, templateName, baseName, scratch));
}

std::string fillInitPlaceholder(std::string_view line, const ProductTables& tables) {
    std::string scratch;
    return std::string(fillInto(line, tables, scratch));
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

void generateNetlist(std::string_view templateName, std::string_view templateFileName,
                     std::string_view outputFileName, std::string_view baseName,
                     const ProductTables& tables) {
    files::InputFile& templateFile = files::openTemplateFile(templateFileName);
    files::OutputFile& outputFile = files::createOutputFile(outputFileName);
    LineReader reader(templateFile);
    std::string scratch;
    do {
        throwIfBreakRequested();
        const std::string_view line = reader.next();
        outputFile.write(
            fillInto(renameInto(line, templateName, baseName, scratch), tables, scratch));
        outputFile.write(kLineEnd);
    } while (!reader.atEnd());
    files::close(templateFile);
    files::close(outputFile);
}

}  // namespace coefgen
