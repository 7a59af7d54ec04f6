// edncheck's command line without the process: what each option sets, under either
// spelling and wherever the netlist stands, and that help and version end the reading.
#include "edncheck/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coefgen::edncheck {
namespace {

std::variant<Options, std::string> parse(const std::vector<std::string_view>& arguments) {
    return parseOptions(arguments);
}

Options accepted(const std::vector<std::string_view>& arguments) {
    auto parsed = parse(arguments);
    EXPECT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<std::string>(parsed);
    return std::holds_alternative<Options>(parsed) ? std::get<Options>(parsed) : Options{};
}

TEST(EdncheckCommandLine, EachOptionSetsWhatItSays) {
    const Options all = accepted({"--coefficient=-77", "--input", "u", "--seed",
                                  "18446744073709551615", "--clocks=5", "-q", "--testbench",
                                  "verilog", "-obench.v", "--floorplan", "plan.svg", "T.EDN"});
    EXPECT_EQ(all.action, Options::Action::kCheck);
    EXPECT_EQ(all.file, "T.EDN");
    EXPECT_EQ(all.coefficient, -77);
    EXPECT_EQ(all.signedInput, false);
    EXPECT_EQ(all.seed, 18446744073709551615u);
    EXPECT_EQ(all.clocks, 5);
    EXPECT_TRUE(all.quiet);
    EXPECT_EQ(all.testbench, HdlLanguage::kVerilog);
    EXPECT_EQ(all.outputFile, "bench.v");
    EXPECT_EQ(all.floorplanFile, "plan.svg");
    EXPECT_TRUE(all.writesText());

    // The older spelling, the netlist first, the defaults.
    const Options older =
        accepted({"T.EDN", "--mode=S", "--coefficient", "3", "--verilog", "--with-primitives"});
    EXPECT_EQ(older.signedInput, true);
    EXPECT_EQ(older.seed, 1u);
    EXPECT_EQ(older.clocks, 2000);
    EXPECT_FALSE(older.quiet);
    EXPECT_TRUE(older.verilog && older.withPrimitives);
    EXPECT_EQ(older.outputFile, "");
}

// The input mode as coefgen takes it: the letter or the word, in any case.
TEST(EdncheckCommandLine, InputTakesTheLetterOrTheWord) {
    const struct {
        std::string_view value;
        bool signedInput;
    } cases[] = {{"S", true},  {"s", true},  {"signed", true},    {"SIGNED", true},
                 {"U", false}, {"u", false}, {"unsigned", false}, {"Unsigned", false}};
    for (const auto& c : cases) {
        const std::string input = "--input=" + std::string(c.value);
        EXPECT_EQ(accepted({"T.EDN", "--coefficient", "3", input}).signedInput, c.signedInput)
            << c.value;
    }
}

TEST(EdncheckCommandLine, HelpAndVersionNeedNoNetlist) {
    EXPECT_EQ(accepted({"-h"}).action, Options::Action::kHelp);
    EXPECT_EQ(accepted({"T.EDN", "--help", "--frobnicate"}).action, Options::Action::kHelp);
    EXPECT_EQ(accepted({"--version"}).action, Options::Action::kVersion);
    EXPECT_EQ(accepted({"-V", "a", "b"}).action, Options::Action::kVersion);
    EXPECT_TRUE(helpText().starts_with("Usage: edncheck [options] FILE.EDN\n"));
}

// Files apart are no clash; the file system is only looked at, nothing is created.
TEST(EdncheckCommandLine, NoClashBetweenFilesApart) {
    Options options = accepted({"/nonexistent/T.EDN", "--vhdl", "-o", "/nonexistent/t.vhd",
                                "--floorplan", "/nonexistent/t.svg"});
    EXPECT_EQ(outputClash(options), std::nullopt);
    options.floorplanFile = "/nonexistent/sub/../t.vhd";
    EXPECT_EQ(outputClash(options),
              "-o '/nonexistent/t.vhd' and --floorplan '/nonexistent/sub/../t.vhd' name one "
              "file, and each would be written over the other");
}

// The netlist's name in a clash shows its control characters escaped: one line.
TEST(EdncheckCommandLine, AClashNamesTheNetlistOnOneLine) {
    const Options options =
        accepted({"/nonexistent/a\nb.EDN", "--vhdl", "-o", "/nonexistent/./a\nb.EDN"});
    EXPECT_EQ(outputClash(options),
              "-o '/nonexistent/./a\\x0Ab.EDN': that is the netlist /nonexistent/a\\x0Ab.EDN, "
              "never written over");
}

// ---- values at their limits, and options that need each other

// The clock count runs from the least that checks a product to 10000000, both ends taken.
TEST(EdncheckCommandLine, TakesEveryClockCountOfItsRange) {
    EXPECT_EQ(accepted({"T.EDN", "--clocks", "5"}).clocks, 5);
    EXPECT_EQ(accepted({"T.EDN", "--clocks=10000000"}).clocks, 10000000);
    for (std::string_view count : {"4", "10000001", "2147483648"}) {
        const auto parsed = parse({"T.EDN", "--clocks", count});
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << count;
        EXPECT_TRUE(std::get<std::string>(parsed).starts_with(
            "--clocks '" + std::string(count) + "': the count of clocks must be 5 to 10000000"))
            << std::get<std::string>(parsed);
    }
}

// The input mode, under either spelling, and the coefficient are one expectation: either
// alone is a usage error.
TEST(EdncheckCommandLine, CoefficientAndInputModeGoTogether) {
    const std::vector<std::vector<std::string_view>> halves = {
        {"T.EDN", "--mode", "S"},        {"T.EDN", "--mode=u"},
        {"--input", "s", "T.EDN"},       {"T.EDN", "--input=U", "--verilog"},
        {"T.EDN", "--coefficient", "5"}, {"--coefficient=-1", "T.EDN", "--quiet"},
    };
    for (const auto& arguments : halves) {
        const auto parsed = parse(arguments);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << arguments[1];
        EXPECT_EQ(std::get<std::string>(parsed), "--coefficient K and --input S|U go together");
    }
}

// The lowest bit and the rounding make the function to prove, with K and the mode; L of
// 0 ... 63, the roundings by their names; without them y is the full product.
TEST(EdncheckCommandLine, LowestBitAndRoundingMakeTheFunction) {
    const Options rounded = accepted(
        {"T.EDN", "--coefficient", "-77", "--input", "U", "--lsb", "8", "--round=faithful"});
    EXPECT_EQ(rounded.expectedFunction(), (Multiplication{-77, false, 8, Rounding::kFaithful}));
    EXPECT_EQ(accepted({"T.EDN", "--coefficient=3", "--input=S", "--lsb=63"}).expectedFunction(),
              (Multiplication{3, true, 63, Rounding::kDown}));
    EXPECT_EQ(accepted({"T.EDN", "--coefficient=3", "--input=S", "--round", "nearest"})
                  .expectedFunction(),
              (Multiplication{3, true, 0, Rounding::kNearest}));
    EXPECT_EQ(accepted({"T.EDN", "--coefficient=3", "--input=S"}).expectedFunction(),
              (Multiplication{3, true, 0, Rounding::kDown}));
    EXPECT_EQ(accepted({"T.EDN"}).expectedFunction(), std::nullopt);
}

// Usage errors: a bit number out of range, a rounding of no name, and either option
// without the coefficient that a rounded product cannot be read back for.
TEST(EdncheckCommandLine, RefusesARoundedProductItCannotProve) {
    const struct {
        std::vector<std::string_view> arguments;
        std::string_view reason;
    } cases[] = {
        {{"T.EDN", "--coefficient=3", "--input=S", "--lsb", "64"},
         "--lsb '64': not a bit number from 0 to 63"},
        {{"T.EDN", "--coefficient=3", "--input=S", "--lsb=-1"},
         "--lsb '-1': not a bit number from 0 to 63"},
        {{"T.EDN", "--coefficient=3", "--input=S", "--lsb=two"},
         "--lsb 'two': not a bit number from 0 to 63"},
        {{"T.EDN", "--coefficient=3", "--input=S", "--round", "up"},
         "--round 'up': the rounding must be down, nearest or faithful"},
        {{"T.EDN", "--lsb", "8"},
         "--lsb needs --coefficient K and --input S|U: the K of a rounded product is not read "
         "from the netlist"},
        {{"T.EDN", "--round=nearest"},
         "--round needs --coefficient K and --input S|U: the K of a rounded product is not read "
         "from the netlist"},
        {{"T.EDN", "--round=nearest", "--lsb=2", "--input", "U"},
         "--coefficient K and --input S|U go together"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse(c.arguments);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.reason;
        EXPECT_EQ(std::get<std::string>(parsed), c.reason);
    }
}

}  // namespace
}  // namespace coefgen::edncheck
