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

constexpr char kEndOfTextByte = '\x1a';
constexpr std::size_t kMaxLineLength = 32767;
constexpr std::string_view kInitKeyword = "INIT (string";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kPlaceholderLength = 4;
static_assert(kMaxLineLength + kLineEnd.size() <= files::kBufferSize,
              "a line and its line end fit the output buffer");

// The next occurrence of a byte, or of a pattern, in the current fill of the template's
// buffer, kept until the reader has passed it: every byte of a fill is searched for each
// at most once, however short the lines.
class RememberedByte {
  public:
    explicit RememberedByte(char byte) : byte_(byte) {}

    // The next occurrence at or after `from`; `end` when the fill holds no more.
    const char* next(const char* from, const char* end) {
        if (next_ == nullptr || next_ < from) {
            const void* hit = std::memchr(from, byte_, static_cast<std::size_t>(end - from));
            next_ = hit != nullptr ? static_cast<const char*>(hit) : end;
        }
        return next_;
    }
    void forget() { next_ = nullptr; }

  private:
    char byte_;
    const char* next_ = nullptr;
};

class RememberedSearch {
  public:
    // `anchor`: the index of the pattern's byte that memchr looks for, best its rarest.
    explicit RememberedSearch(std::string_view pattern, std::size_t anchor = 0)
        : pattern_(pattern), anchor_(std::min(anchor, pattern.empty() ? 0 : pattern.size() - 1)) {}

    const char* next(const char* from, const char* end) {
        if (next_ == nullptr || next_ < from) {
            next_ = search(from, end);
        }
        return next_;
    }
    void forget() { next_ = nullptr; }
    std::size_t size() const { return pattern_.size(); }
    std::string_view pattern() const { return pattern_; }

  private:
    const char* search(const char* from, const char* end) const {
        const std::size_t length = pattern_.size();
        if (length == 0) {
            return end;
        }
        for (const char* candidate = from; static_cast<std::size_t>(end - candidate) >= length;) {
            const void* hit = std::memchr(candidate + anchor_, pattern_[anchor_],
                                          static_cast<std::size_t>(end - candidate) - length + 1);
            if (hit == nullptr) {
                break;
            }
            candidate = static_cast<const char*>(hit) - anchor_;
            // The first byte settles most near misses without a call.
            if (candidate[0] == pattern_[0] &&
                std::memcmp(candidate, pattern_.data(), length) == 0) {
                return candidate;
            }
            ++candidate;
        }
        return end;
    }

    std::string_view pattern_;
    std::size_t anchor_;
    const char* next_ = nullptr;
};

// Reads template lines straight out of the file's buffer. A line that lies whole in one
// fill is handed out as a view into it; only a line that spans two fills is copied. The
// file is told what has been used only when a fill is used up or the reader goes.
class LineReader {
  public:
    explicit LineReader(files::InputFile& file, std::string_view templateName = {})
        : file_(file), templateName_(templateName) {}
    ~LineReader() { settle(); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its line-end byte; valid until the next call.
    std::string_view next() {
        // Most lines lie whole in the current fill.
        if (cursor_ != fillEnd_) {
            const char* stop = lineStop(cursor_);
            const auto length = static_cast<std::size_t>(stop - cursor_);
            if (stop != fillEnd_ && *stop != kEndOfTextByte && length <= kMaxLineLength) {
                line_ = {cursor_, length};
                lineInFill_ = true;
                cursor_ = stop + 1;
                return line_;
            }
        }
        return nextAcrossFills();
    }

    // Where the template name and the init keyword first stand in the line from next().
    std::size_t templateNamePosition() { return positionInLine(templateName_); }
    std::size_t keywordPosition() { return positionInLine(keyword_); }

    bool atEnd() { return !fetch() || *cursor_ == kEndOfTextByte; }

    // Hands the lines ahead that lie whole in this fill, end with an LF, keep the length
    // limit and come before the next CR, 1Ah and template name straight to
    // `writeLine(line, keywordPosition)`; most lines of a netlist are such lines. The
    // line view is valid during the call only. True when it handed on any.
    template <typename WriteLine>
    bool passPlainLines(WriteLine&& writeLine) {
        if (!fetch()) {
            return false;
        }
        const char* const limit =
            std::min({carriageReturn_.next(cursor_, fillEnd_), endOfText_.next(cursor_, fillEnd_),
                      templateName_.next(cursor_, fillEnd_)});
        const char* const start = cursor_;
        // The keyword holds no line-end byte: when it starts in a line, it lies in it.
        const char* keyword = keyword_.next(cursor_, fillEnd_);
        while (const void* hit =
                   std::memchr(cursor_, '\n', static_cast<std::size_t>(limit - cursor_))) {
            const char* const lineFeed = static_cast<const char*>(hit);
            const auto length = static_cast<std::size_t>(lineFeed - cursor_);
            if (length > kMaxLineLength) {
                break;
            }
            if (keyword < lineFeed) {
                writeLine(std::string_view(cursor_, length),
                          static_cast<std::size_t>(keyword - cursor_));
                cursor_ = lineFeed + 1;
                keyword = keyword_.next(cursor_, fillEnd_);
            } else {
                writeLine(std::string_view(cursor_, length), std::string_view::npos);
                cursor_ = lineFeed + 1;
            }
        }
        return cursor_ != start;
    }

  private:
    // The first CR, LF or 1Ah at or after `from`; the fill's end when there is none.
    const char* lineStop(const char* from) {
        const char* stop = lineFeed_.next(from, fillEnd_);
        stop = std::min(stop, carriageReturn_.next(from, fillEnd_));
        return std::min(stop, endOfText_.next(from, fillEnd_));
    }

    // A line that starts or goes on in a later fill, or ends the text.
    std::string_view nextAcrossFills() {
        carried_.clear();
        for (;;) {
            if (!fetch()) {
                raiseError(err::kInputPastEnd);
            }
            const char* begin = cursor_;
            const char* stop = lineStop(begin);
            const std::size_t pieceLength = static_cast<std::size_t>(stop - begin);
            if (carried_.size() + pieceLength > kMaxLineLength) {
                raiseError(err::kIllegalFunctionCall);
            }
            if (stop == fillEnd_) {  // the line goes on in the next fill
                carried_.append(begin, pieceLength);
                cursor_ = fillEnd_;
                continue;
            }
            if (*stop == kEndOfTextByte) {
                raiseError(err::kInputPastEnd);
            }
            cursor_ = stop + 1;
            if (carried_.empty()) {
                line_ = {begin, pieceLength};
                lineInFill_ = true;
            } else {
                carried_.append(begin, pieceLength);
                line_ = carried_;
                lineInFill_ = false;
            }
            return line_;
        }
    }

    // Makes sure unread bytes are at hand; false at the physical end.
    bool fetch() {
        if (cursor_ != fillEnd_) {
            return true;
        }
        settle();
        const std::string_view view = file_.buffered();
        cursor_ = consumedUpTo_ = view.data();
        fillEnd_ = view.data() + view.size();
        for (RememberedByte* search : {&lineFeed_, &carriageReturn_, &endOfText_}) {
            search->forget();
        }
        templateName_.forget();
        keyword_.forget();
        return !view.empty();
    }

    void settle() {
        if (cursor_ != consumedUpTo_) {
            file_.consume(static_cast<std::size_t>(cursor_ - consumedUpTo_));
            consumedUpTo_ = cursor_;
        }
    }

    std::size_t positionInLine(RememberedSearch& search) {
        if (search.size() == 0) {
            return std::string_view::npos;
        }
        if (!lineInFill_) {
            return line_.find(search.pattern());
        }
        const char* found = search.next(line_.data(), fillEnd_);
        if (found + search.size() > line_.data() + line_.size()) {
            return std::string_view::npos;
        }
        return static_cast<std::size_t>(found - line_.data());
    }

    files::InputFile& file_;
    std::string carried_;
    std::string_view line_;
    bool lineInFill_ = false;
    const char* cursor_ = nullptr;
    const char* consumedUpTo_ = nullptr;
    const char* fillEnd_ = nullptr;
    RememberedByte lineFeed_{'\n'};
    RememberedByte carriageReturn_{'\r'};
    RememberedByte endOfText_{kEndOfTextByte};
    RememberedSearch templateName_;
    // The g of "string" is much rarer in a netlist than the I of INIT.
    RememberedSearch keyword_{kInitKeyword, kInitKeyword.size() - 1};
};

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

std::string_view fillAt(std::string_view line, std::size_t keyword, const ProductTables& tables,
                        std::string& scratch) {
    const auto placeholder = findPlaceholder(line, keyword, tables);
    if (!placeholder) {
        return line;
    }
    if (line.data() != scratch.data()) {
        scratch.assign(line);
    }
    // Four digits for four bytes: the line keeps its length and every other byte.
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
}  // namespace

bool atEndOfText(files::InputFile& templateFile) {
    return LineReader(templateFile).atEnd();
}

std::string readTemplateLine(files::InputFile& templateFile) {
    LineReader reader(templateFile);
    return std::string(reader.next());
}

std::string replaceTemplateName(std::string_view line, std::string_view templateName,
                                std::string_view baseName) {
    std::string scratch;
    const std::size_t found =
        templateName.empty() ? std::string_view::npos : line.find(templateName);
    return std::string(renameAt(line, found, templateName.size(), baseName, scratch));
}

std::string fillInitPlaceholder(std::string_view line, const ProductTables& tables) {
    std::string scratch;
    return std::string(fillAt(line, line.find(kInitKeyword), tables, scratch));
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
    {  // the reader hands back what it used before the template is closed
        LineReader reader(templateFile, templateName);
        const auto writeLine = [&](std::string_view line, std::size_t keyword) {
            const auto placeholder = keyword == std::string_view::npos
                                         ? std::nullopt
                                         : findPlaceholder(line, keyword, tables);
            // The line and its line end go out in one piece, the init word in its place.
            char* const out = outputFile.appendRoom(line.size() + kLineEnd.size());
            std::memcpy(out, line.data(), line.size());
            if (placeholder) {
                std::memcpy(out + placeholder->position, placeholder->initWord.data(),
                            kPlaceholderLength);
            }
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
}

}  // namespace coefgen
