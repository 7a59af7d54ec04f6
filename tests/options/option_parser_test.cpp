// The shared option reader on a small table: both spellings of one option, values joined
// or apart, the end of the line at --help, and the lines both programs print.
#include "options/option_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coefgen::options {
namespace {

enum : int { kInput, kOutput, kQuiet, kHelp };

// After the number and the long name come the short letter (0 for none), whether a value is taken,
// whether reading stops there, and a second long name.
constexpr Option kTable[] = {
    {kInput, "--input", 0, true, false, "--mode"},
    {kOutput, "--output", 'o', true},
    {kQuiet, "--quiet", 'q'},
    {kHelp, "--help", 'h', false, true},
};

std::variant<Arguments, std::string> read(const std::vector<std::string_view>& arguments) {
    return readArguments(kTable, arguments);
}

TEST(OptionParser, ReadsBothSpellingsAndEveryFormOfValue) {
    const auto mixed = read({"--mode=s", "net.edn", "-ofile.v", "-q"});
    ASSERT_TRUE(std::holds_alternative<Arguments>(mixed)) << std::get<std::string>(mixed);
    const Arguments& given = std::get<Arguments>(mixed);
    ASSERT_NE(given.find(kInput), nullptr);
    EXPECT_EQ(given.find(kInput)->spelling, "--mode");
    EXPECT_EQ(given.find(kInput)->value, "s");
    EXPECT_EQ(given.find(kOutput)->value, "file.v");
    EXPECT_NE(given.find(kQuiet), nullptr);
    EXPECT_EQ(given.find(kHelp), nullptr);
    EXPECT_EQ(given.operands, (std::vector<std::string_view>{"net.edn"}));

    // A value that starts with "-" but names none of the options is the value: a negative
    // number, "-" for standard input, a word that no option spells.
    const Arguments apart = std::get<Arguments>(read({"--input", "-", "-o", "-77"}));
    EXPECT_EQ(apart.find(kInput)->value, "-");
    EXPECT_EQ(apart.find(kOutput)->value, "-77");
    const Arguments unknownWord = std::get<Arguments>(read({"--output", "--frobnicate"}));
    EXPECT_EQ(unknownWord.find(kOutput)->value, "--frobnicate");
}

TEST(OptionParser, StopsAtAnOptionThatEndsTheLine) {
    // Had reading gone on, the unknown --frobnicate would have been refused and std::get would
    // throw.
    const Arguments given = std::get<Arguments>(read({"-q", "--help", "--frobnicate", "x"}));
    EXPECT_NE(given.find(kHelp), nullptr);
    EXPECT_TRUE(given.operands.empty());
}

TEST(OptionParser, RefusesWithTheReasonOfTheUsageLine) {
    const struct {
        std::vector<std::string_view> arguments;
        const char* reason;
    } cases[] = {
        {{"--input", "s", "--mode", "u"}, "option --input given twice"},
        {{"-q", "--quiet"}, "option --quiet given twice"},
        {{"--inputs=s"}, "unknown option '--inputs=s'"},
        {{"-qh"}, "unknown option '-qh'"},
        {{"--output"}, "option --output needs a value"},
        // The next word is an option of the table: the value is missing, not that word.
        {{"--output", "--input", "s"}, "option --output needs a value"},
        {{"--output", "--mode=s"}, "option --output needs a value"},
        {{"--input", "-q", "x"}, "option --input needs a value"},
        {{"-o", "-h"}, "option --output needs a value"},
        {{"--help=all"}, "option --help takes no value"},
    };
    for (const auto& c : cases) {
        const auto result = read(c.arguments);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.reason;
        EXPECT_EQ(std::get<std::string>(result), c.reason);
    }
}

TEST(OptionParser, TheLinesBothProgramsPrint) {
    EXPECT_EQ(usageLine("edncheck", valueError("--mode", "x", "the input must be S or U")),
              "edncheck: --mode 'x': the input must be S or U; try 'edncheck --help'\n");
    // Only the leading "1." is fixed, so a change of the later digits does not break the test.
    EXPECT_TRUE(versionLine("coefgen").starts_with("coefgen 1."));
    EXPECT_TRUE(versionLine("coefgen").ends_with("\n"));
}

// A value is shown with each control character as \xHH and every other byte as it is,
// so that the usage line stays one line.
TEST(OptionParser, AValueShowsItsControlCharactersEscaped) {
    EXPECT_EQ(quoted("a\nb\tc\x7f\x01 \xE9\\"), "'a\\x0Ab\\x09c\\x7F\\x01 \xE9\\'");
    EXPECT_EQ(usageLine("coefgen", valueError("--output", "x\r\ny", "bad")),
              "coefgen: --output 'x\\x0D\\x0Ay': bad; try 'coefgen --help'\n");
}

}  // namespace
}  // namespace coefgen::options
