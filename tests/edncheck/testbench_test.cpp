// The test benches that edncheck writes, run in GHDL and Icarus Verilog against the
// models it writes: they pass for every template, and they fail, naming x, the expected
// and the seen y, for a netlist with one INIT changed and for a model one clock late.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "edncheck/edncheck_runs.h"
#include "edncheck/fixture_netlist.h"
#include "edncheck/hdl_runs.h"
#include "edncheck/testbench.h"

namespace coefgen::edncheck::test {
namespace {

using coefgen::test::readFile;
using coefgen::test::writeFile;

enum class Hdl { kVhdl, kVerilog };

struct Language {
    Hdl hdl;
    const char* modelOption;
    const char* benchOption;
    const char* extension;
};

const Language kVhdl{Hdl::kVhdl, "--vhdl", "vhdl", "vhd"};
const Language kVerilog{Hdl::kVerilog, "--verilog", "verilog", "v"};

// Writes NAME's model and bench in the folder and runs the bench.
RunResult runBench(const TempDir& dir, const std::string& name, const Language& language,
                   const std::string& modelSource, const std::string& benchSource) {
    const std::string model = "model." + std::string(language.extension);
    const std::string bench = "bench." + std::string(language.extension);
    RunResult modelled =
        runEdncheck({modelSource, language.modelOption, "-o", model, "-q"}, dir.path());
    RunResult benched = runEdncheck(
        {benchSource, "--testbench", language.benchOption, "-o", bench, "-q"}, dir.path());
    EXPECT_EQ(benched.exitStatus, 0) << benched.output;
    if (modelled.exitStatus != 0 && modelled.exitStatus != 1) {
        ADD_FAILURE() << modelled.output;
    }
    return language.hdl == Hdl::kVhdl ? runInGhdl(dir.path(), {model, bench}, name + "_bench")
                                      : runInIcarus(dir.path(), {model, bench});
}

struct BenchCase {
    Generated netlist;
    const Language* language;
};

void PrintTo(const BenchCase& c, std::ostream* out) {
    *out << c.netlist.templateName << ' ' << c.language->benchOption;
}

class GeneratedBench : public ::testing::TestWithParam<BenchCase> {};

TEST_P(GeneratedBench, PassesAndCountsWhatItChecked) {
    const BenchCase& c = GetParam();
    TempDir dir;
    generateWithCoefgen(dir, c.netlist, "MULT");
    RunResult run = runBench(dir, "MULT", *c.language, "MULT.EDN", "MULT.EDN");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    const auto count = benchInputs(c.netlist.operandSize, 1).size();
    EXPECT_NE(
        run.output.find("MULT_bench: " + std::to_string(count) + " products checked, all right"),
        std::string::npos)
        << run.output;
    if (c.netlist.operandSize <= 16) {
        EXPECT_EQ(count, 1u << c.netlist.operandSize);  // every x
    }
}

std::vector<BenchCase> benchCases() {
    const Generated netlists[] = {
        {"KCM8C", 8, false, -128, true},     {"KCM8R", 8, true, 77, false},
        {"KCM12C", 12, false, -1365, false}, {"KCM12R", 12, true, 2047, true},
        {"KCM16C", 16, false, -30001, true}, {"KCM16R", 16, true, 32767, false},
        {"KCM20R", 20, true, -299593, true},
    };
    std::vector<BenchCase> cases;
    for (const Generated& g : netlists) {
        cases.push_back({g, &kVhdl});
        cases.push_back({g, &kVerilog});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryTemplate, GeneratedBench, ::testing::ValuesIn(benchCases()),
                         [](const auto& info) {
                             return info.param.netlist.templateName + "_" +
                                    info.param.language->benchOption;
                         });

struct WideBench {
    KcmRequest request;
    int outputWidth;
    const Language* language;
};

void PrintTo(const WideBench& c, std::ostream* out) {
    *out << c.request.operandSize << (c.request.pipelined ? "R " : "C ") << c.request.coefficient
         << ' ' << c.language->benchOption;
}

class GeneratedWidthBench : public ::testing::TestWithParam<WideBench> {};

// Benches of generated widths: every x of 10 bits, the latency the stage count measured;
// the corners, digits and random x of 24 bits, with K = -2^31 and y of 56 bits.
TEST_P(GeneratedWidthBench, PassesAndCountsWhatItChecked) {
    const WideBench& c = GetParam();
    TempDir dir;
    FixtureNetlist netlist = kcmFixture(c.request, {c.outputWidth, {}});
    netlist.designName = "WIDE";
    writeFile(dir / "WIDE.EDN", netlist.text());
    RunResult run = runBench(dir, "WIDE", *c.language, "WIDE.EDN", "WIDE.EDN");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    const auto count = benchInputs(c.request.operandSize, 1).size();
    EXPECT_NE(
        run.output.find("WIDE_bench: " + std::to_string(count) + " products checked, all right"),
        std::string::npos)
        << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, GeneratedWidthBench,
    ::testing::Values(WideBench{{10, true, 1000, false, {}}, 0, &kVhdl},
                      WideBench{{10, true, 1000, false, {}}, 0, &kVerilog},
                      WideBench{{24, false, -2147483647 - 1, true, {}}, 0, &kVhdl},
                      WideBench{{24, false, -2147483647 - 1, true, {}}, 0, &kVerilog}),
    [](const auto& info) {
        return std::to_string(info.param.request.operandSize) + "_" +
               info.param.language->benchOption;
    });

// ---- benches of rounded products

struct RoundedBench {
    const char* label;
    KcmShape shape;  // of 10-bit signed x by -1000, y from bit 5
    const char* round;
    const Language* language;
    const char* failure;  // the bench's line at the first wrong y; nullptr: it passes
};

void PrintTo(const RoundedBench& c, std::ostream* out) {
    *out << c.label << ' ' << c.language->benchOption;
}

class RoundedProductBench : public ::testing::TestWithParam<RoundedBench> {};

// The bench checks the rule it is written for: a round-down netlist passes as down and as
// faithful and stops as nearest; a netlist one unit up passes nowhere where x * K is a
// multiple of 2^5 (x = 0 first).
TEST_P(RoundedProductBench, ChecksTheRoundingItIsWrittenFor) {
    const RoundedBench& c = GetParam();
    TempDir dir;
    FixtureNetlist netlist = kcmFixture({10, false, -1000, true, {}}, c.shape);
    netlist.designName = "TAP";
    writeFile(dir / "TAP.EDN", netlist.text());
    const std::string model = "model." + std::string(c.language->extension);
    const std::string bench = "bench." + std::string(c.language->extension);
    // The model is written whatever the proof finds; edncheck reads no K from a rounded y.
    RunResult modelled =
        runEdncheck({"TAP.EDN", c.language->modelOption, "-o", model, "-q"}, dir.path());
    ASSERT_TRUE(std::filesystem::exists(dir / model)) << modelled.output;
    RunResult benched =
        runEdncheck({"TAP.EDN", "--testbench", c.language->benchOption, "-o", bench, "-q",
                     "--coefficient", "-1000", "--input", "S", "--lsb", "5", "--round", c.round},
                    dir.path());
    ASSERT_NE(benched.exitStatus, 2) << benched.output;
    const RunResult run = c.language->hdl == Hdl::kVhdl
                              ? runInGhdl(dir.path(), {model, bench}, "TAP_bench")
                              : runInIcarus(dir.path(), {model, bench});
    if (c.failure == nullptr) {
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find("TAP_bench: 1024 products checked, all right"), std::string::npos)
            << run.output;
    } else {
        EXPECT_NE(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find(c.failure), std::string::npos) << run.output;
    }
}

std::vector<RoundedBench> roundedBenches() {
    // x = 1: -1000 / 32 = -31.25, whose floor is -32 and nearest -31.
    const RoundedBench kinds[] = {
        {"DownAsDown", {0, {}, 5, 0}, "down", nullptr, nullptr},
        {"DownAsFaithful", {0, {}, 5, 0}, "faithful", nullptr, nullptr},
        {"DownAsNearest",
         {0, {}, 5, 0},
         "nearest",
         nullptr,
         "TAP_bench: x = 1: expected y = -31, seen y = -32"},
        {"NearestAsNearest", {0, {}, 5, 16}, "nearest", nullptr, nullptr},
        {"OneUpAsFaithful",
         {0, {}, 5, 32},
         "faithful",
         nullptr,
         "TAP_bench: x = 0: expected y = 0, seen y = 1"},
        {"OneDownAsFaithful",
         {0, {}, 5, -32},
         "faithful",
         nullptr,
         "TAP_bench: x = 0: expected y = 0, seen y = -1"},
    };
    std::vector<RoundedBench> cases;
    for (const Language* language : {&kVhdl, &kVerilog}) {
        for (RoundedBench c : kinds) {
            c.language = language;
            cases.push_back(c);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RoundedProductBench, ::testing::ValuesIn(roundedBenches()),
                         [](const auto& info) {
                             return std::string(info.param.label) + "_" +
                                    info.param.language->benchOption;
                         });

// The inputs beyond 16 bits: the range's ends, each bit and its complement, each value of
// each digit alone (a top digit of 2 bits has 3), then random ones, none twice.
TEST(BenchInputs, SampledBeyondSixteenBits) {
    const auto inputs = benchInputs(18, 7);
    const std::set<std::uint32_t> distinct(inputs.begin(), inputs.end());
    EXPECT_EQ(distinct.size(), inputs.size());
    for (std::uint32_t x :
         {0u, 1u, 0x3FFFFu, 0x20000u, 0x1FFFFu, 0x3FFFEu, 0x10000u, 0x30000u, 0x0F000u, 0x3FFBFu}) {
        EXPECT_TRUE(distinct.contains(x)) << x;
    }
    EXPECT_FALSE(distinct.contains(0x40000u));
    EXPECT_GE(inputs.size(), 4096u);
    const auto widest = benchInputs(32, 7);
    EXPECT_EQ(widest.front(), 0u);
    EXPECT_NE(std::find(widest.begin(), widest.end(), 0xFFFFFFFFu), widest.end());
}

// The bench written from the good netlist, run against the model of one whose LUT t1_p2
// has entry 4 flipped: it stops at x = 4, the first x that the LUT spoils.
TEST(BenchFailure, OneChangedInitStopsTheBench) {
    for (const Language* language : {&kVhdl, &kVerilog}) {
        SCOPED_TRACE(language->benchOption);
        TempDir dir;
        generateWithCoefgen(dir, {"KCM8R", 8, true, -77, true}, "SCALE");
        std::string text = readFile(dir / "SCALE.EDN");
        std::size_t at = text.find("(string \"", text.find("(instance t1_p2 ")) + 9;
        char flipped[5];
        std::snprintf(flipped, sizeof flipped, "%04X",
                      static_cast<unsigned>(std::stoul(text.substr(at, 4), nullptr, 16)) ^ 0x10u);
        text.replace(at, 4, flipped);
        writeFile(dir / "BAD.EDN", text);
        RunResult run = runBench(dir, "SCALE", *language, "BAD.EDN", "SCALE.EDN");
        EXPECT_NE(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find("SCALE_bench: x = 4: expected y = -308, seen y = -312"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("all right"), std::string::npos) << run.output;
    }
}

// The model behind a wrapper that registers y once more: one clock late.
TEST(BenchFailure, AModelOneClockLateStopsTheBench) {
    for (const Language* language : {&kVhdl, &kVerilog}) {
        SCOPED_TRACE(language->benchOption);
        TempDir dir;
        generateWithCoefgen(dir, {"KCM12R", 12, true, 1000, false}, "LATE");
        RunResult modelled =
            runEdncheck({"LATE.EDN", language->modelOption, "-o", "core.txt", "-q"}, dir.path());
        ASSERT_EQ(modelled.exitStatus, 0) << modelled.output;
        std::string core = readFile(dir / "core.txt");
        std::string wrapper;
        if (language->hdl == Hdl::kVhdl) {
            for (const char* from : {"entity LATE ", "of LATE ", "end entity LATE;"}) {
                std::string to = from;
                to.replace(to.find("LATE"), 4, "LATE_CORE");
                core.replace(core.find(from), std::string(from).size(), to);
            }
            wrapper = R"(library ieee;
use ieee.std_logic_1164.all;
entity LATE is
    port (x : in std_logic_vector(11 downto 0); clk : in std_logic;
          y : out std_logic_vector(23 downto 0));
end entity LATE;
architecture late of LATE is
    signal early : std_logic_vector(23 downto 0);
begin
    core : entity work.LATE_CORE port map (x => x, clk => clk, y => early);
    y <= early when rising_edge(clk);
end architecture late;
)";
        } else {
            core.replace(core.find("module LATE "), 12, "module LATE_CORE ");
            wrapper = R"(module LATE (input [11:0] x, input clk, output reg [23:0] y);
    wire [23:0] early;
    LATE_CORE core (.x(x), .clk(clk), .y(early));
    initial y = 0;
    always @(posedge clk) y <= early;
endmodule
)";
        }
        writeFile(dir / (std::string("core.") + language->extension), core);
        writeFile(dir / (std::string("late.") + language->extension), wrapper);
        RunResult benched = runEdncheck({"LATE.EDN", "--testbench", language->benchOption, "-o",
                                         std::string("bench.") + language->extension, "-q"},
                                        dir.path());
        ASSERT_EQ(benched.exitStatus, 0) << benched.output;
        const std::string e = language->extension;
        RunResult run =
            language->hdl == Hdl::kVhdl
                ? runInGhdl(dir.path(), {"core.vhd", "late.vhd", "bench.vhd"}, "LATE_bench")
                : runInIcarus(dir.path(), {"core.v", "late.v", "bench.v"});
        EXPECT_NE(run.exitStatus, 0) << run.output;
        // x = 1 shows only a clock later: 0 is still the product of x = 0.
        EXPECT_NE(run.output.find("LATE_bench: x = 1: expected y = 1000, seen y = 0"),
                  std::string::npos)
            << run.output;
    }
}

// A bench needs a product to expect: none for a netlist that computes none, unless the
// designer says which.
TEST(BenchFailure, NoBenchWithoutAProductToExpect) {
    TempDir dir;
    generateWithCoefgen(dir, {"KCM8C", 8, false, 5, true}, "ODD");
    std::string text = readFile(dir / "ODD.EDN");
    std::size_t at = text.find("(string \"", text.find("(instance t1_p0 ")) + 9;
    text.replace(at, 4, "FFFF");
    writeFile(dir / "ODD.EDN", text);
    RunResult refused =
        runEdncheck({"ODD.EDN", "--testbench", "vhdl", "-o", "b.vhd", "-q"}, dir.path());
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.output.find("edncheck: no test bench is written: the netlist computes no "
                                  "product x * K to expect; --coefficient K --input S|U says "
                                  "which\n"),
              std::string::npos)
        << refused.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "b.vhd"));
    RunResult told = runEdncheck({"ODD.EDN", "--testbench", "vhdl", "-o", "b.vhd", "-q",
                                  "--coefficient", "5", "--mode", "S"},
                                 dir.path());
    EXPECT_EQ(told.exitStatus, 1);  // the netlist still fails its proof
    EXPECT_NE(readFile(dir / "b.vhd").find("constant K : integer := 5;"), std::string::npos);
}

// ---- an output bit that holds no 0 or 1

struct UnknownBit {
    const char* label;
    const Language* language;
    std::string assignment;  // of y(3) in the model, as written
    std::string replacement;
};

// y(3) left undriven (z in Verilog, U in VHDL) or driven unknown (x, X): the bench stops
// at the first x, as a product that is not all 0s and 1s is no right one.
TEST(BenchFailure, AnOutputBitOfNoValueStopsTheBench) {
    const UnknownBit cases[] = {
        {"Undriven", &kVerilog, "    assign y[3] = t1_p3_o;\n", ""},
        {"Unknown", &kVerilog, "    assign y[3] = t1_p3_o;\n", "    assign y[3] = 1'bx;\n"},
        {"Undriven", &kVhdl, "    y(3) <= t1_p3_o;\n", ""},
        {"Unknown", &kVhdl, "    y(3) <= t1_p3_o;\n", "    y(3) <= 'X';\n"},
    };
    TempDir netlists;
    generateWithCoefgen(netlists, {"KCM8C", 8, false, -77, true}, "MULT");
    for (const UnknownBit& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + c.language->benchOption);
        TempDir dir;
        std::filesystem::copy_file(netlists / "MULT.EDN", dir / "MULT.EDN");
        const std::string model = std::string("model.") + c.language->extension;
        const std::string bench = std::string("bench.") + c.language->extension;
        ASSERT_EQ(runEdncheck({"MULT.EDN", c.language->modelOption, "-o", model, "-q"}, dir.path())
                      .exitStatus,
                  0);
        ASSERT_EQ(
            runEdncheck({"MULT.EDN", "--testbench", c.language->benchOption, "-o", bench, "-q"},
                        dir.path())
                .exitStatus,
            0);
        std::string text = readFile(dir / model);
        const std::size_t at = text.find(c.assignment);
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, c.assignment.size(), c.replacement);
        writeFile(dir / model, text);
        const RunResult run = c.language->hdl == Hdl::kVhdl
                                  ? runInGhdl(dir.path(), {model, bench}, "MULT_bench")
                                  : runInIcarus(dir.path(), {model, bench});
        EXPECT_NE(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find("MULT_bench: x = 0: expected y = 0, seen y = "),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("all right"), std::string::npos) << run.output;
    }
}

// ---- the inputs of a 20-bit bench

// First the corners, in the order the bench lists them: the ends of the range, every
// single bit and every bit cleared alone, every digit value alone (each once); then 4096
// random x of the seed, less those that a corner or an earlier draw already gave.
TEST(BenchInputs, TwentyBitsTakeTheCornersThenRandomValues) {
    constexpr std::uint32_t kAll = (1u << 20) - 1;
    constexpr std::uint32_t kTop = 1u << 19;
    std::vector<std::uint32_t> corners;
    auto add = [&](std::uint32_t x) {
        if (std::find(corners.begin(), corners.end(), x) == corners.end()) {
            corners.push_back(x);
        }
    };
    for (std::uint32_t x : {0u, 1u, 2u, 3u, kAll, kAll - 1, kTop, kTop - 1, kTop + 1}) {
        add(x);
    }
    for (int bit = 0; bit < 20; ++bit) {
        add(1u << bit);
        add(kAll ^ (1u << bit));
    }
    for (int digit = 0; digit < 5; ++digit) {
        for (std::uint32_t value = 1; value < 16; ++value) {
            add(value << (4 * digit));
        }
    }
    ASSERT_EQ(corners.size(), 98u);

    const std::vector<std::uint32_t> inputs = benchInputs(20, 1);
    EXPECT_EQ(inputs.size(), 4181u);
    ASSERT_GE(inputs.size(), corners.size());
    EXPECT_TRUE(std::equal(corners.begin(), corners.end(), inputs.begin()));
    EXPECT_EQ(std::set<std::uint32_t>(inputs.begin(), inputs.end()).size(), inputs.size());
    EXPECT_LE(*std::max_element(inputs.begin(), inputs.end()), kAll);
    // Another seed draws other values after the same corners.
    const std::vector<std::uint32_t> other = benchInputs(20, 2);
    EXPECT_TRUE(std::equal(corners.begin(), corners.end(), other.begin()));
    EXPECT_NE(other, inputs);

    BenchRequest request;
    request.modelName = "MULT";
    request.sourceName = "MULT.EDN";
    request.operandSize = 20;
    request.latency = 4;
    request.function.coefficient = -299593;
    for (HdlLanguage language : {HdlLanguage::kVerilog, HdlLanguage::kVhdl}) {
        const std::string text = testBench(request, language);
        EXPECT_NE(text.find("It presents corner and random x (4181 in all), one on each clock"),
                  std::string::npos)
            << text.substr(0, 400);
        EXPECT_NE(text.find(language == HdlLanguage::kVhdl ? "constant COUNT : natural := 4181;"
                                                           : "localparam COUNT = 4181;"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace coefgen::edncheck::test
