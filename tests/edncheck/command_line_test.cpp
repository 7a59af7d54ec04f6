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

}  // namespace
}  // namespace coefgen::edncheck
