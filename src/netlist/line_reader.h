// The netlist's fast line reader: template lines straight out of the file layer's
// buffer, with the searches for line ends, the template name and the init keyword each
// run once over a fill. Only the netlist's own units use it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/file_layer.h"

namespace coefgen {

inline constexpr char kEndOfTextByte = '\x1a';
inline constexpr std::size_t kMaxLineLength = 32767;
inline constexpr std::string_view kInitKeyword = "INIT (string";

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

    // The next occurrence starting at or after `from` and ending by `end`; else `end`.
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
    const char* search(const char* from, const char* end) const;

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

    // The next line without its line-end byte; valid until the next call. Raises 62 when
    // the end of text comes first, 5 for a line over the length limit.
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

    // Where the template name and the init keyword first stand in the line from next();
    // npos when they do not.
    std::size_t templateNamePosition() { return positionInLine(templateName_); }
    std::size_t keywordPosition() { return positionInLine(keyword_); }

    // True at the physical end or before a byte 1Ah; consumes nothing.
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
    std::string_view nextAcrossFills();

    // Makes sure unread bytes are at hand; false at the physical end.
    bool fetch() { return cursor_ != fillEnd_ || refill(); }
    bool refill();
    void settle();
    std::size_t positionInLine(RememberedSearch& search);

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

}  // namespace coefgen
