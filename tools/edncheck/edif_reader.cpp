/*
 * Turns EDIF text into one flat array in a single pass and walks that array through small index
 * handles, with no node allocated per element. EdifParser writes the array: a list's element is
 * added when it opens, its content follows, and its size is filled in on closing. EdifNode and
 * EdifItems only read it, and both find their way by endOf, which steps over a whole list at once.
 * Elements store offsets rather than text, so the caller's text and the finished tree must both
 * stay alive while nodes are used.
 */
#include "edncheck/edif_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <iterator>

namespace coefgen::edncheck {

// The lengths are compared first, so b[i] stays in range. The casts matter because std::tolower is
// undefined for negative values, which a plain char above 127 can be.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string lowerCase(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lowered;
}

namespace {

// The kinds of EdifNode, and a string whose text lies in the tree's own buffer.
enum ElementKind : std::uint32_t {
    // The first four values equal those of EdifNode::Kind, which lets EdifNode::kind() convert
    // them with a plain cast.
    kListElement = static_cast<std::uint32_t>(EdifNode::Kind::kList),
    kSymbolElement = static_cast<std::uint32_t>(EdifNode::Kind::kSymbol),
    kStringElement = static_cast<std::uint32_t>(EdifNode::Kind::kString),
    kIntegerElement = static_cast<std::uint32_t>(EdifNode::Kind::kInteger),
    kResolvedStringElement,
};
// Three bits leave room for eight kinds, of which five are used; the other 29 bits hold the size.
constexpr int kKindBits = 3;
constexpr std::uint32_t kKindMask = (1u << kKindBits) - 1;

// Below this length every size, start and line number fits beside the kind in 32 bits.
constexpr std::size_t kLongestText = (std::size_t{1} << (32 - kKindBits)) - 1;

// An integer's digits, an optional sign first; its value, or none where it is out of range.
std::optional<long long> integerValue(std::string_view digits) {
    // std::from_chars accepts a leading minus but not a plus. The text must not be empty, which
    // isIntegerText ensures before an atom gets here.
    if (digits.front() == '+') {
        digits.remove_prefix(1);
    }
    long long value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc()) {
        return std::nullopt;
    }
    return value;
}

// A sign alone is no integer, so "-" becomes a symbol, while "-5" and "+5" are integers.
bool isIntegerText(std::string_view atom) {
    std::string_view digits = atom;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        digits.remove_prefix(1);
    }
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// A quote or parenthesis ends an atom without a blank between them, so ab"c" reads as a symbol and
// then a string.
bool endsAtom(char c) {
    return isBlank(c) || c == '(' || c == ')' || c == '"';
}

// At least as many elements as a readable text holds: the parse reserves them at once,
// so that the array never grows by copying, which would hold it twice for a moment.
std::size_t elementBound(std::string_view text) {
    // Walks the text by the parser's own rules, counting one for each opening parenthesis, string
    // and atom: (a "x y" (b 3)) gives 6.
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (isBlank(c) || c == ')') {
            ++pos;
            continue;
        }
        ++count;
        if (c == '(') {
            ++pos;
        } else if (c == '"') {
            // Strings are skipped whole, or blanks and parentheses inside them would be counted as
            // structure.
            const std::size_t close = text.find('"', pos + 1);
            pos = close == std::string_view::npos ? text.size() : close + 1;
        } else {
            while (pos < text.size() && !endsAtom(text[pos])) {
                ++pos;
            }
        }
    }
    return count;
}

}  // namespace

// A list's size counts its elements at every depth, so no nested list has to be visited: a list at
// index 2 with 2 elements inside ends at 5.
std::uint32_t EdifTree::endOf(std::uint32_t index) const {
    const Element& element = elements_[index];
    return (element.sizeAndKind & kKindMask) == kListElement
               ? index + 1 + (element.sizeAndKind >> kKindBits)
               : index + 1;
}

// Where a string's text is stored stays hidden here: both string kinds are reported as kString.
EdifNode::Kind EdifNode::kind() const {
    const std::uint32_t kind = tree_->elements_[index_].sizeAndKind & kKindMask;
    return kind == kResolvedStringElement ? Kind::kString : static_cast<Kind>(kind);
}

// The same field holds a text offset for anything but a list, hence the test of the kind.
int EdifNode::line() const {
    const EdifTree::Element& element = tree_->elements_[index_];
    return (element.sizeAndKind & kKindMask) == kListElement ? static_cast<int>(element.lineOrStart)
                                                             : 0;
}

std::string_view EdifNode::text() const {
    const EdifTree::Element& element = tree_->elements_[index_];
    const std::uint32_t kind = element.sizeAndKind & kKindMask;
    if (kind == kListElement) {
        return {};
    }
    // The buffer is looked up on each call, so the stored offsets hold even after resolved_ was
    // reallocated or the tree moved.
    const std::string_view source =
        kind == kResolvedStringElement ? std::string_view(tree_->resolved_) : tree_->text_;
    return source.substr(element.lineOrStart, element.sizeAndKind >> kKindBits);
}

// The parser rejects integers out of range, so the digits are simply converted again on each call.
long long EdifNode::number() const {
    return kind() == Kind::kInteger ? integerValue(text()).value_or(0) : 0;
}

EdifItems EdifNode::items() const {
    // For an atom both ends are the same index, so loops over its items do nothing.
    return isList() ? EdifItems(tree_, index_ + 1, tree_->endOf(index_))
                    : EdifItems(tree_, index_ + 1, index_ + 1);
}

bool EdifNode::isForm(std::string_view keyword) const {
    if (!isList()) {
        return false;
    }
    const EdifItems elements = items();
    // An empty list has no first element to look at, so that is tested first. A quoted keyword
    // does not count, since only a symbol matches.
    return !elements.empty() && (*elements.begin()).isSymbol() &&
           equalsIgnoringCase((*elements.begin()).text(), keyword);
}

std::optional<EdifNode> EdifNode::findForm(std::string_view keyword) const {
    // Looks at direct elements only; a matching form deeper inside another list is not found.
    for (const EdifNode item : items()) {
        if (item.isForm(keyword)) {
            return item;
        }
    }
    return std::nullopt;
}

std::vector<EdifNode> EdifNode::findForms(std::string_view keyword) const {
    std::vector<EdifNode> found;
    for (const EdifNode item : items()) {
        if (item.isForm(keyword)) {
            found.push_back(item);
        }
    }
    return found;
}

EdifItems::Iterator& EdifItems::Iterator::operator++() {
    // Adding one would enter a nested list instead of reaching the next element beside it.
    index_ = tree_->endOf(index_);
    return *this;
}

std::size_t EdifItems::size() const {
    return static_cast<std::size_t>(std::distance(begin(), end()));
}

EdifNode EdifItems::operator[](std::size_t position) const {
    // Each call walks from the start, so a loop over positions takes quadratic time; iterate
    // instead.
    return *std::next(begin(), static_cast<std::ptrdiff_t>(position));
}

EdifError::EdifError(int line, const std::string& message)
    : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}

// Reads forward once, with pos_ and line_ moving together and each parse method leaving pos_ just
// past what it read. An object serves for one parse, since parseFile gives its tree away.
class EdifParser {
  public:
    explicit EdifParser(std::string_view text) : text_(text) { tree_.text_ = text; }

    EdifTree parseFile() {
        // Must come before any element is stored, because add() narrows to 32 bits unchecked.
        // Resolved strings stay within the limit too, as each character code takes at least one
        // character of text.
        if (text_.size() > kLongestText) {
            throw EdifError(1, "the text is 512 MiB or longer");
        }
        skipBlanks();
        if (atEnd()) {
            throw EdifError(line_, "the file holds no EDIF text");
        }
        // parseList relies on this: its first step then opens a list, so a closing parenthesis
        // always finds one on the stack.
        if (text_[pos_] != '(') {
            throw EdifError(line_, "the file does not begin with a list");
        }
        tree_.elements_.reserve(elementBound(text_.substr(pos_)));
        parseList();
        skipBlanks();
        if (!atEnd()) {
            throw EdifError(line_, "text after the end of the top-level list");
        }
        if (!tree_.root().isForm("edif")) {
            throw EdifError(tree_.root().line(), "the top-level list is not an edif form");
        }
        // The tree is a member and cannot be copied, so it has to be moved out explicitly.
        return std::move(tree_);
    }

  private:
    bool atEnd() const { return pos_ >= text_.size(); }

    void skipBlanks() {
        while (!atEnd() && isBlank(text_[pos_])) {
            if (text_[pos_] == '\n') {
                ++line_;
            }
            ++pos_;
        }
    }

    void add(std::size_t lineOrStart, std::size_t size, ElementKind kind) {
        tree_.elements_.push_back({static_cast<std::uint32_t>(lineOrStart),
                                   static_cast<std::uint32_t>(size << kKindBits | kind)});
    }

    // Far deeper than any netlist nests.
    static constexpr std::size_t kDeepestNesting = 1000;

    // Each list's element goes in when it opens; its size is known when it closes.
    void parseList() {
        // Indexes of the lists still open, innermost last. This stack replaces recursion, so deep
        // nesting does not use up the call stack.
        std::vector<std::uint32_t> open;
        std::vector<EdifTree::Element>& elements = tree_.elements_;
        while (true) {
            skipBlanks();
            if (atEnd()) {
                // Names the innermost open list, which need not be the one whose parenthesis was
                // left out.
                const std::uint32_t openedAt = open.empty() ? static_cast<std::uint32_t>(line_)
                                                            : elements[open.back()].lineOrStart;
                throw EdifError(line_, "end of file inside the list opened on line " +
                                           std::to_string(openedAt));
            }
            const char c = text_[pos_];
            if (c == '(') {
                if (open.size() >= kDeepestNesting) {
                    throw EdifError(line_, "lists nested deeper than " +
                                               std::to_string(kDeepestNesting) + " levels");
                }
                // The index is taken before add() appends the element, while the array's size is
                // still its position.
                open.push_back(static_cast<std::uint32_t>(elements.size()));
                add(static_cast<std::size_t>(line_), 0, kListElement);
                ++pos_;
            } else if (c == ')') {
                ++pos_;
                const std::uint32_t list = open.back();
                open.pop_back();
                // In (a (b 1) c) the inner list sits at index 2 and closes with 5 elements stored,
                // giving 5 - 2 - 1 = 2; the outer one gets 6 - 0 - 1 = 5.
                elements[list].sizeAndKind = static_cast<std::uint32_t>(
                    (elements.size() - list - 1) << kKindBits | kListElement);
                if (open.empty()) {
                    return;
                }
            } else if (c == '"') {
                parseString();
            } else {
                parseAtom();
            }
        }
    }

    // A string without character codes stays in the text; one with them is written out
    // into the tree's buffer.
    void parseString() {
        // A string may span lines, so the opening line is kept for the error about a missing end
        // quote.
        const int line = line_;
        ++pos_;
        const std::size_t start = pos_;
        while (true) {
            if (atEnd()) {
                throw EdifError(line, "unterminated string");
            }
            const char c = text_[pos_];
            if (c == '"') {
                add(start, pos_ - start, kStringElement);
                ++pos_;
                return;
            }
            // The percent sign is left unread, so the second loop meets it again and handles it
            // like any later one.
            if (c == '%') {
                break;
            }
            if (c == '\n') {
                ++line_;
            }
            ++pos_;
        }
        std::string& resolved = tree_.resolved_;
        // Resolved strings lie end to end in one buffer, so this one starts at the buffer's
        // present end. For "a%34 37%b" it gains the four characters a"%b.
        const std::size_t resolvedStart = resolved.size();
        resolved.append(text_.substr(start, pos_ - start));
        while (true) {
            if (atEnd()) {
                throw EdifError(line, "unterminated string");
            }
            const char c = text_[pos_++];
            if (c == '"') {
                add(resolvedStart, resolved.size() - resolvedStart, kResolvedStringElement);
                return;
            }
            if (c == '\n') {
                ++line_;
            }
            if (c == '%') {
                readCharacterCodes(line);
                continue;
            }
            resolved.push_back(c);
        }
    }

    // "%34 37%" stands for the characters of those ASCII codes.
    void readCharacterCodes(int stringLine) {
        // Codes are separated by blanks, which may include line breaks; "%%" adds nothing.
        while (true) {
            skipBlanks();
            if (atEnd()) {
                throw EdifError(stringLine, "unterminated string");
            }
            if (text_[pos_] == '%') {
                ++pos_;
                return;
            }
            std::size_t start = pos_;
            while (!atEnd() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
                ++pos_;
            }
            int code = 0;
            auto [end, error] = std::from_chars(text_.data() + start, text_.data() + pos_, code);
            // Refuses anything that does not start with a digit, signs included, and values above
            // 255, which would not fit one byte.
            if (start == pos_ || error != std::errc() || end != text_.data() + pos_ || code > 255) {
                throw EdifError(line_, "bad character code in a string");
            }
            tree_.resolved_.push_back(static_cast<char>(code));
        }
    }

    void parseAtom() {
        const std::size_t start = pos_;
        while (!atEnd() && !endsAtom(text_[pos_])) {
            ++pos_;
        }
        const std::string_view atom = text_.substr(start, pos_ - start);
        if (!isIntegerText(atom)) {
            // Kept even when it is no proper identifier (a designer's name such as 2X or
            // D/NEW): whoever uses the name judges it.
            add(start, atom.size(), kSymbolElement);
            return;
        }
        // Checked while the line is still known, since an atom's element does not record it.
        if (!integerValue(atom)) {
            throw EdifError(line_, "integer out of range: " + std::string(atom));
        }
        add(start, atom.size(), kIntegerElement);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    EdifTree tree_;
};

EdifTree parseEdif(std::string_view text) {
    return EdifParser(text).parseFile();
}

// "&2X" passes where "2X" does not, and "&" alone fails. The limit of 255 characters includes the
// ampersand.
bool isEdifIdentifier(std::string_view name) {
    std::string_view rest = name;
    if (!rest.empty() && rest.front() == '&') {
        rest.remove_prefix(1);
    } else if (rest.empty() || !std::isalpha(static_cast<unsigned char>(rest.front()))) {
        return false;
    }
    return !rest.empty() && name.size() <= 255 && std::all_of(rest.begin(), rest.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

}  // namespace coefgen::edncheck
