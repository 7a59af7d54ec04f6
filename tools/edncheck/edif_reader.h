// A reader of EDIF text: the nested lists, identifiers, strings and integers of a file.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace coefgen::edncheck {

// A netlist's text becomes a tree of a few dozen of these a line: the members stand
// largest first, so that no padding lies between them.
struct EdifNode {
    enum class Kind : unsigned char { kList, kSymbol, kString, kInteger };
    std::string text;  // a symbol's or string's text (escapes resolved), an integer's digits
    std::vector<EdifNode> items;  // a list's elements, its keyword first
    long long number = 0;
    int line = 0;
    Kind kind = Kind::kList;

    bool isList() const { return kind == Kind::kList; }
    bool isSymbol() const { return kind == Kind::kSymbol; }
    // A list whose first element is the keyword, compared without regard to case.
    bool isForm(std::string_view keyword) const;
    // The first element of this list that is a form of the keyword, or nullptr.
    const EdifNode* findForm(std::string_view keyword) const;
    std::vector<const EdifNode*> findForms(std::string_view keyword) const;
};

class EdifError : public std::runtime_error {
  public:
    EdifError(int line, const std::string& message);
    int line() const { return line_; }

  private:
    int line_;
};

// Reads the one top-level list of an EDIF file. Throws EdifError naming the line.
EdifNode parseEdif(std::string_view text);

// A letter and then letters, digits and underscores, or "&" and at least one of those.
bool isEdifIdentifier(std::string_view name);

// EDIF names and keywords ignore case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
std::string lowerCase(std::string_view text);

}  // namespace coefgen::edncheck
