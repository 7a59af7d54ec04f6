#include "netlist/line_reader.h"

#include "runtime/run_error.h"

namespace coefgen {

const char* RememberedSearch::search(const char* from, const char* end) const {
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
        if (candidate[0] == pattern_[0] && std::memcmp(candidate, pattern_.data(), length) == 0) {
            return candidate;
        }
        ++candidate;
    }
    return end;
}

std::string_view LineReader::nextAcrossFills() {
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

bool LineReader::refill() {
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

void LineReader::settle() {
    if (cursor_ != consumedUpTo_) {
        file_.consume(static_cast<std::size_t>(cursor_ - consumedUpTo_));
        consumedUpTo_ = cursor_;
    }
}

std::size_t LineReader::positionInLine(RememberedSearch& search) {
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

}  // namespace coefgen
