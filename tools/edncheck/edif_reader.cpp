#include "edncheck/edif_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace coefgen::edncheck {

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

bool EdifNode::isForm(std::string_view keyword) const {
    return isList() && !items.empty() && items.front().isSymbol() &&
           equalsIgnoringCase(items.front().text, keyword);
}

const EdifNode* EdifNode::findForm(std::string_view keyword) const {
    for (const EdifNode& item : items) {
        if (item.isForm(keyword)) {
            return &item;
        }
    }
    return nullptr;
}

std::vector<const EdifNode*> EdifNode::findForms(std::string_view keyword) const {
    std::vector<const EdifNode*> found;
    for (const EdifNode& item : items) {
        if (item.isForm(keyword)) {
            found.push_back(&item);
        }
    }
    return found;
}

EdifError::EdifError(int line, const std::string& message)
    : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool endsAtom(char c) {
    return isBlank(c) || c == '(' || c == ')' || c == '"';
}

class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    EdifNode parseFile() {
        skipBlanks();
        if (atEnd()) {
            throw EdifError(line_, "the file holds no EDIF text");
        }
        if (text_[pos_] != '(') {
            throw EdifError(line_, "the file does not begin with a list");
        }
        EdifNode top = parseList();
        skipBlanks();
        if (!atEnd()) {
            throw EdifError(line_, "text after the end of the top-level list");
        }
        if (!top.isForm("edif")) {
            throw EdifError(top.line, "the top-level list is not an edif form");
        }
        return top;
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

    // Far deeper than any netlist nests; the tree is freed recursively, so the depth stays
    // bounded.
    static constexpr std::size_t kDeepestNesting = 1000;

    EdifNode parseList() {
        std::vector<EdifNode> open;
        while (true) {
            skipBlanks();
            if (atEnd()) {
                int openedAt = open.empty() ? line_ : open.back().line;
                throw EdifError(line_, "end of file inside the list opened on line " +
                                           std::to_string(openedAt));
            }
            char c = text_[pos_];
            if (c == '(') {
                if (open.size() >= kDeepestNesting) {
                    throw EdifError(line_, "lists nested deeper than " +
                                               std::to_string(kDeepestNesting) + " levels");
                }
                EdifNode list;
                list.kind = EdifNode::Kind::kList;
                list.line = line_;
                ++pos_;
                open.push_back(std::move(list));
            } else if (c == ')') {
                ++pos_;
                EdifNode done = std::move(open.back());
                open.pop_back();
                done.items.shrink_to_fit();  // no room left over in a tree that may be huge
                if (open.empty()) {
                    return done;
                }
                open.back().items.push_back(std::move(done));
            } else if (c == '"') {
                open.back().items.push_back(parseString());
            } else {
                open.back().items.push_back(parseAtom());
            }
        }
    }

    EdifNode parseString() {
        EdifNode node;
        node.kind = EdifNode::Kind::kString;
        node.line = line_;
        ++pos_;
        while (true) {
            if (atEnd()) {
                throw EdifError(node.line, "unterminated string");
            }
            char c = text_[pos_++];
            if (c == '"') {
                return node;
            }
            if (c == '\n') {
                ++line_;
            }
            if (c == '%') {
                readCharacterCodes(node);
                continue;
            }
            node.text.push_back(c);
        }
    }

    // "%34 37%" stands for the characters of those ASCII codes.
    void readCharacterCodes(EdifNode& node) {
        while (true) {
            while (!atEnd() && isBlank(text_[pos_])) {
                ++pos_;
            }
            if (atEnd()) {
                throw EdifError(node.line, "unterminated string");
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
            if (start == pos_ || error != std::errc() || end != text_.data() + pos_ || code > 255) {
                throw EdifError(line_, "bad character code in a string");
            }
            node.text.push_back(static_cast<char>(code));
        }
    }

    EdifNode parseAtom() {
        EdifNode node;
        node.line = line_;
        std::size_t start = pos_;
        while (!atEnd() && !endsAtom(text_[pos_])) {
            ++pos_;
        }
        node.text = std::string(text_.substr(start, pos_ - start));
        std::string_view digits = node.text;
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
            digits.remove_prefix(1);
        }
        bool allDigits = !digits.empty();
        for (char c : digits) {
            allDigits = allDigits && std::isdigit(static_cast<unsigned char>(c));
        }
        if (allDigits) {
            node.kind = EdifNode::Kind::kInteger;
            std::string_view value = node.text;
            if (value.front() == '+') {
                value.remove_prefix(1);
            }
            auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), node.number);
            if (error != std::errc()) {
                throw EdifError(node.line, "integer out of range: " + node.text);
            }
        } else {
            // Kept even when it is no proper identifier (a designer's name such as 2X or
            // D/NEW): whoever uses the name judges it.
            node.kind = EdifNode::Kind::kSymbol;
        }
        return node;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

}  // namespace

EdifNode parseEdif(std::string_view text) {
    return Parser(text).parseFile();
}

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
