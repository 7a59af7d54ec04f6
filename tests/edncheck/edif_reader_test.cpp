#include "edncheck/edif_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "edncheck/design.h"

namespace coefgen::edncheck {
namespace {

struct ReadCase {
    const char* label;
    const char* text;
    // The second element of the top list (its name), and the texts of a nested form.
    const char* name;
    const char* innerKeyword;
    std::vector<std::string> innerTexts;
};

class EdifReader : public ::testing::TestWithParam<ReadCase> {};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.label;
}

TEST_P(EdifReader, GivesTheNestedForms) {
    const ReadCase& c = GetParam();
    const EdifTree tree = parseEdif(c.text);
    const EdifNode top = tree.root();
    ASSERT_TRUE(top.isForm("edif"));
    ASSERT_GE(top.items().size(), 2u);
    EXPECT_EQ(nameOf(top.items()[1]), c.name);
    const std::optional<EdifNode> inner = top.findForm(c.innerKeyword);
    ASSERT_TRUE(inner);
    std::vector<std::string> texts;
    for (std::size_t i = 1; i < inner->items().size(); ++i) {
        texts.emplace_back(inner->items()[i].text());
    }
    EXPECT_EQ(texts, c.innerTexts);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EdifReader,
    ::testing::Values(
        ReadCase{"KeywordsInAnyCase",
                 "(EDIF top (EdifVersion 2 0 0))",
                 "top",
                 "edifversion",
                 {"2", "0", "0"}},
        ReadCase{"RenamedName", "(edif (rename top \"TOP(1)\") (status))", "top", "status", {}},
        ReadCase{"StringsKeepBlanksAndParentheses",
                 "(edif a (p \"x ( y )\" \"\"))",
                 "a",
                 "p",
                 {"x ( y )", ""}},
        ReadCase{"StringCharacterCodes",
                 "(edif a (p \"say %34%hi%34 33%\"))",
                 "a",
                 "p",
                 {"say \"hi\"!"}},
        ReadCase{"CodedStringsBesidePlainOnes",
                 "(edif a (p \"%65%b\" \"plain\" \"c%66 67%\" \"%10%\"))",
                 "a",
                 "p",
                 {"Ab", "plain", "cBC", "\n"}},
        ReadCase{"ItemsAfterNestedLists",
                 "(edif a (p (q (r s) ()) t (u) \"v\" (w (x))))",
                 "a",
                 "p",
                 {"", "t", "", "v", ""}},
        ReadCase{"SignedIntegers", "(edif a (n -5 +3 12))", "a", "n", {"-5", "+3", "12"}},
        ReadCase{"AmpersandIdentifier", "(edif &1x (cell &2))", "&1x", "cell", {"&2"}},
        ReadCase{
            "NamesThatAreNoIdentifiers", "(edif 2X (n D/NEW -1a))", "2X", "n", {"D/NEW", "-1a"}},
        ReadCase{"CrLfLineEnds", "(edif a\r\n  (n 1)\r\n)\r\n", "a", "n", {"1"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(EdifReader, CountsLinesAndReadsNumbers) {
    const EdifTree tree = parseEdif("(edif a\n\n  (n -42\n \"two\nlines\" (deep)))");
    const std::optional<EdifNode> n = tree.root().findForm("n");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->line(), 3);
    EXPECT_EQ(n->items()[1].kind(), EdifNode::Kind::kInteger);
    EXPECT_EQ(n->items()[1].number(), -42);
    EXPECT_EQ(n->items()[2].kind(), EdifNode::Kind::kString);
    EXPECT_EQ(n->items()[3].line(), 5);  // after the line end inside the string
}

// The tree points into the text it reads, so a temporary string cannot be read.
template <typename Text>
constexpr bool readable = requires {
    parseEdif(Text());
};
static_assert(readable<std::string_view> && readable<const char*>);
static_assert(!readable<std::string>);

// An EDIF text whose lists nest exactly `levels` deep, the edif list itself included.
std::string nestedLevels(int levels) {
    const auto inner = static_cast<std::size_t>(levels - 1);
    return "(edif a " + std::string(inner, '(') + std::string(inner, ')') + ")";
}

TEST(EdifReader, ReadsAThousandLevelsAndRefusesOneMore) {
    const std::string thousand = nestedLevels(1000);
    EXPECT_NO_THROW(parseEdif(thousand));
    for (int levels : {1001, 100000}) {
        const std::string text = nestedLevels(levels);
        try {
            parseEdif(text);
            FAIL() << levels << " levels accepted";
        } catch (const EdifError& error) {
            EXPECT_STREQ(error.what(), "line 1: lists nested deeper than 1000 levels");
        }
    }
}

struct BadCase {
    const char* label;
    const char* text;
    const char* message;  // the whole text of the error
};

class EdifReaderRejects : public ::testing::TestWithParam<BadCase> {};

void PrintTo(const BadCase& c, std::ostream* out) {
    *out << c.label;
}

TEST_P(EdifReaderRejects, NamingLineAndCause) {
    const BadCase& c = GetParam();
    try {
        parseEdif(c.text);
        FAIL() << "accepted " << c.text;
    } catch (const EdifError& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EdifReaderRejects,
    ::testing::Values(
        BadCase{"Empty", " \n ", "line 2: the file holds no EDIF text"},
        BadCase{"NoList", "edif a", "line 1: the file does not begin with a list"},
        BadCase{"UnclosedList", "(edif a\n (cell b\n",
                "line 3: end of file inside the list opened on line 2"},
        BadCase{"ExtraClose", "(edif a))", "line 1: text after the end of the top-level list"},
        BadCase{"UnterminatedString", "(edif a\n (p \"abc))\n", "line 2: unterminated string"},
        BadCase{"BadCharacterCode", "(edif a (p \"%x%\"))",
                "line 1: bad character code in a string"},
        BadCase{"LineEndsBetweenCharacterCodes", "(edif a (p \"%65\n66%\")\n (q \"%x%\"))",
                "line 3: bad character code in a string"},
        BadCase{"NotEdif", "(library a)", "line 1: the top-level list is not an edif form"},
        BadCase{"HugeInteger", "(edif a (n 99999999999999999999))",
                "line 1: integer out of range: 99999999999999999999"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace coefgen::edncheck
