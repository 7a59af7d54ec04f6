// A reader of EDIF text: the nested lists, identifiers, strings and integers of a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace coefgen::edncheck {

class EdifTree;
class EdifItems;

// One element of a read text: a list, a symbol, a string or an integer. A handle into
// its EdifTree, cheap to copy; it is valid while the tree lives.
class EdifNode {
  public:
    enum class Kind : unsigned char { kList, kSymbol, kString, kInteger };

    Kind kind() const;
    bool isList() const { return kind() == Kind::kList; }
    bool isSymbol() const { return kind() == Kind::kSymbol; }
    // The line a list opens on; 0 for any other element.
    int line() const;
    // A symbol's or string's text (escapes resolved), an integer's digits; "" for a list.
    std::string_view text() const;
    // An integer's value; 0 for any other element.
    long long number() const;
    // A list's elements, its keyword first; none for any other element.
    EdifItems items() const;
    // A list whose first element is the keyword, compared without regard to case.
    bool isForm(std::string_view keyword) const;
    // The first element of this list that is a form of the keyword, if there is one.
    std::optional<EdifNode> findForm(std::string_view keyword) const;
    std::vector<EdifNode> findForms(std::string_view keyword) const;

  private:
    friend class EdifTree;
    friend class EdifItems;
    EdifNode(const EdifTree* tree, std::uint32_t index) : tree_(tree), index_(index) {}

    const EdifTree* tree_;
    std::uint32_t index_;
};

// The elements of a list in their order. Counting them and reaching one by its position
// walk the list from its start.
class EdifItems {
  public:
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = EdifNode;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = EdifNode;

        EdifNode operator*() const { return EdifNode(tree_, index_); }
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

      private:
        friend class EdifItems;
        Iterator(const EdifTree* tree, std::uint32_t index) : tree_(tree), index_(index) {}
        const EdifTree* tree_ = nullptr;
        std::uint32_t index_ = 0;
    };

    Iterator begin() const { return Iterator(tree_, first_); }
    Iterator end() const { return Iterator(tree_, end_); }
    bool empty() const { return first_ == end_; }
    std::size_t size() const;
    // The element at that position; the position must be below size().
    EdifNode operator[](std::size_t position) const;

  private:
    friend class EdifNode;
    EdifItems(const EdifTree* tree, std::uint32_t first, std::uint32_t end)
        : tree_(tree), first_(first), end_(end) {}

    const EdifTree* tree_;
    std::uint32_t first_;
    std::uint32_t end_;
};

// A read text as one array of eight-byte elements in the order of the text, each list
// followed by everything inside it. Symbols, integers and strings without character codes
// point into the text, which must outlive the tree.
class EdifTree {
  public:
    EdifTree(const EdifTree&) = delete;
    EdifTree& operator=(const EdifTree&) = delete;
    EdifTree(EdifTree&&) = default;
    EdifTree& operator=(EdifTree&&) = default;

    // The file's one top-level list, an edif form.
    EdifNode root() const { return EdifNode(this, 0); }

  private:
    friend class EdifNode;
    friend class EdifItems;
    friend class EdifParser;
    EdifTree() = default;

    // A list: the line it opens on, and how many elements lie inside it at any depth.
    // Any other element: where its text starts in the file (or, for a string with
    // character codes, in `resolved_`) and its length.
    struct Element {
        std::uint32_t lineOrStart;
        std::uint32_t sizeAndKind;  // size << 3 | ElementKind
    };

    // Past the last element inside the list or atom at `index`.
    std::uint32_t endOf(std::uint32_t index) const;

    std::string_view text_;
    std::string resolved_;  // the strings whose character codes were replaced
    std::vector<Element> elements_;
};

class EdifError : public std::runtime_error {
  public:
    EdifError(int line, const std::string& message);
    int line() const { return line_; }

  private:
    int line_;
};

// Reads the one top-level list of an EDIF text, which must outlive the tree (and is
// shorter than 512 MiB). Throws EdifError naming the line.
EdifTree parseEdif(std::string_view text);
// A temporary string would leave the tree pointing at freed text.
template <typename Text>
requires std::is_same_v<Text, std::string> EdifTree parseEdif(Text&& text)
= delete;

// A letter and then letters, digits and underscores, or "&" and at least one of those.
bool isEdifIdentifier(std::string_view name);

// EDIF names and keywords ignore case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
std::string lowerCase(std::string_view text);

}  // namespace coefgen::edncheck
