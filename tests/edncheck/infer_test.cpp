// edncheck with no coefficient: it reads K and the input mode from the netlist, proves
// them, and when nothing explains the netlist names the LUT that spoils it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "edncheck/check_helpers.h"
#include "edncheck/edncheck_runs.h"
#include "edncheck/fixture_netlist.h"
#include "edncheck/infer.h"
#include "edncheck/simulate.h"

namespace coefgen::edncheck::test {
namespace {

using coefgen::test::readFile;
using coefgen::test::writeFile;

std::string caseName(const Generated& g) {
    return g.templateName + (g.coefficient < 0 ? "_minus" : "_") +
           std::to_string(g.coefficient < 0 ? -g.coefficient : g.coefficient) +
           (g.signedInput ? "_S" : "_U");
}

class ProvedWithoutFlags : public ::testing::TestWithParam<Generated> {};

TEST_P(ProvedWithoutFlags, ReadsTheCoefficientAndModeAndProvesThem) {
    const Generated& g = GetParam();
    TempDir dir;
    auto netlist = generateWithCoefgen(dir, g, "MULT");
    RunResult run = runEdncheck({netlist.string()}, {}, false);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::string k = std::to_string(g.coefficient);
    const std::string all = std::to_string(1LL << g.operandSize);
    const std::string mode = g.signedInput ? "S" : "U";
    const std::string expected =
        g.coefficient == 0
            ? "coefficient: 0, read from y at x = 1 (a product by 0 is the same in both input "
              "modes)\nfunction: y = x * 0 (input S) for all " +
                  all + " inputs\nfunction: y = x * 0 (input U) for all " + all + " inputs\n"
            : "coefficient: " + k + " and input " + mode +
                  ", read from y at x = 1 and x = " + std::to_string(1LL << (g.operandSize - 1)) +
                  "\nfunction: y = x * " + k + " (input " + mode + ") for all " + all + " inputs\n";
    EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
    if (g.pipelined) {
        EXPECT_NE(run.output.find("\npipeline: y shows x * " + k + " "), std::string::npos)
            << run.output;
    }
    EXPECT_NE(run.output.find("\nall checks hold\n"), std::string::npos) << run.output;
}

// Per template: both ends of the coefficient range, -1, 0, 1 and an ordinary value, each
// in both input modes.
std::vector<Generated> generatedCases() {
    struct Template {
        const char* name;
        int size;
        bool pipelined;
        long long ordinary;
    };
    const Template templates[] = {{"KCM8C", 8, false, -77},     {"KCM8R", 8, true, 93},
                                  {"KCM12C", 12, false, 1365},  {"KCM12R", 12, true, -2001},
                                  {"KCM16C", 16, false, 30001}, {"KCM16R", 16, true, -12345},
                                  {"KCM20R", 20, true, -299593}};
    std::vector<Generated> cases;
    for (const Template& t : templates) {
        const long long limit = 1LL << (t.size - 1);
        for (long long k : {-limit, -1LL, 0LL, 1LL, limit - 1, t.ordinary}) {
            for (bool signedInput : {true, false}) {
                cases.push_back({t.name, t.size, t.pipelined, k, signedInput});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryTemplate, ProvedWithoutFlags, ::testing::ValuesIn(generatedCases()),
                         [](const auto& info) { return caseName(info.param); });

// The INIT word of an instance in a netlist's text: where it stands, and its value.
std::size_t initPosition(const std::string& text, const std::string& instance) {
    std::size_t at = text.find("(instance " + instance + " ");
    EXPECT_NE(at, std::string::npos) << instance;
    return text.find("(string \"", at) + 9;
}

struct Corruption {
    Generated netlist;
    const char* instance;
    unsigned flip;        // INIT bits to invert
    const char* failure;  // what the run says first about the function
};

// One INIT bit changed: the proof fails, and the LUT is named with the word it should
// hold, also where the bad LUT spoils y at x = 1 itself (table 1, entry 1).
TEST(NoCoefficientAndMode, ExplainACorruptedInit) {
    const Corruption cases[] = {
        {{"KCM8C", 8, false, -77, true},
         "t1_p0",
         0x0002,
         "edncheck: function: no coefficient and input mode explain the netlist: y at x = 1 is "
         "-78, but y at x = 128 is x * -78 in neither input mode\n"},
        {{"KCM8R", 8, true, 93, false},
         "t2_p3",
         0x0400,
         "edncheck: function: y = x * 93 (input U) fails for 16 of 256 inputs; x = 160 gives "
         "y = 15008, expected 14880\n"},
        {{"KCM12R", 12, true, -2001, true},
         "t3_p7",
         0x8000,
         "edncheck: function: y = x * -2001 (input S) fails for 256 of 4096 inputs;"},
        {{"KCM16C", 16, false, 30001, false}, "t4_p2", 0x0001, ""},
        {{"KCM20R", 20, true, -299593, true},
         "t5_p20",
         0x0200,
         "edncheck: function: y = x * -299593 (input S) fails for 65536 of 1048576 inputs;"},
    };
    for (const Corruption& c : cases) {
        SCOPED_TRACE(caseName(c.netlist) + " " + c.instance);
        TempDir dir;
        auto netlist = generateWithCoefgen(dir, c.netlist, "BAD");
        std::string text = readFile(netlist);
        std::size_t at = initPosition(text, c.instance);
        const std::string good = text.substr(at, 4);
        char bad[5];
        std::snprintf(bad, sizeof bad, "%04X",
                      static_cast<unsigned>(std::stoul(good, nullptr, 16)) ^ c.flip);
        text.replace(at, 4, bad);
        writeFile(netlist, text);

        RunResult run = runEdncheck({netlist.string(), "--quiet"});
        EXPECT_EQ(run.exitStatus, 1) << run.output;
        const std::string function = "x * " + std::to_string(c.netlist.coefficient) + " (input " +
                                     (c.netlist.signedInput ? "S" : "U") + ")";
        EXPECT_NE(
            run.output.find("edncheck: function: LUT4 " + std::string(c.instance) + " holds " +
                            bad + ", where " + function + ", the product most inputs show, needs " +
                            good + " (table " + c.instance[1] + ")\n"),
            std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find(c.failure), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("all checks hold"), std::string::npos);
    }
}

// A fault outside the partial products: the half-sum LUTs of the adders are not
// tables, so no LUT is named, and the run still fails.
TEST(NoCoefficientAndMode, AFaultBeyondThePartialProductsFailsUnnamed) {
    TempDir dir;
    auto netlist = generateWithCoefgen(dir, {"KCM12C", 12, false, 1365, true}, "ADDER");
    std::string text = readFile(netlist);
    std::size_t at = text.rfind("(string \"6666\")");
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 9, 4, "9999");  // xnor for xor
    writeFile(netlist, text);
    RunResult run = runEdncheck({netlist.string(), "--quiet"});
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find("edncheck: function: no coefficient and input mode explain the "
                              "netlist"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("LUT4 t"), std::string::npos) << run.output;
}

// ---- Inference on hand-made fixtures: the partial-product words set one by one

// The proof of a fixture's text without a coefficient given: its failure lines.
std::string inferenceFailures(const FixtureNetlist& netlist) {
    const LoadedNetlist loaded = loadNetlist(netlist.text());
    EXPECT_EQ(joined(loaded.failures), "");
    if (!loaded.netlist) {
        return "no netlist";
    }
    return joined(proveMultiplier(*loaded.netlist, std::nullopt, 1, kLeastClocks).failures);
}

// The fixture's partial-product LUT of table `table` and product bit `bit` (the builder
// makes those first, table by table, bits 0 ... N + 3 of each).
FixtureInstance& partialProductLut(FixtureNetlist& netlist, int table, int bit) {
    return netlist.instance("lut" + std::to_string((netlist.operandSize + 4) * (table - 1) + bit));
}

// Every partial-product word of the fixture from `product`: bit b of table t's word
// holds bit b of product(t, v) at entry v.
void setPartialProducts(FixtureNetlist& netlist,
                        const std::function<long long(int table, int digit)>& product) {
    for (int table = 1; table <= netlist.operandSize / 4; ++table) {
        for (int bit = 0; bit < netlist.operandSize + 4; ++bit) {
            unsigned word = 0;
            for (int digit = 0; digit < 16; ++digit) {
                word |= static_cast<unsigned>((product(table, digit) >> bit) & 1) << digit;
            }
            char text[5];
            std::snprintf(text, sizeof text, "%04X", word);
            partialProductLut(netlist, table, bit).init = text;
        }
    }
}

struct RangeCase {
    int operandSize;
    long long coefficient;
    bool signedInput;
    const char* outcome;  // the first line: the read coefficient, or the failure
};

// K is y at x = 1, and only a K of the signed range of N bits is a coefficient: a netlist
// that computes x * 2^(N-1) (or one below -2^(N-1)) is explained by none, in either mode.
TEST(InferenceFromFixtures, ReadsOnlyACoefficientOfTheRange) {
    const RangeCase cases[] = {
        {8, 128, true,
         "function: no coefficient and input mode explain the netlist: y at x = 1 is 128, "
         "outside the signed range of 8 bits\n"},
        {8, 128, false,
         "function: no coefficient and input mode explain the netlist: y at x = 1 is 128, "
         "outside the signed range of 8 bits\n"},
        {8, -129, true,
         "function: no coefficient and input mode explain the netlist: y at x = 1 is -129, "
         "outside the signed range of 8 bits\n"},
        {12, 2048, false,
         "function: no coefficient and input mode explain the netlist: y at x = 1 is 2048, "
         "outside the signed range of 12 bits\n"},
        {8, 127, false, "coefficient: 127 and input U, read from y at x = 1 and x = 128\n"},
        {8, -128, true, "coefficient: -128 and input S, read from y at x = 1 and x = 128\n"},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.operandSize) + " bits, K = " + std::to_string(c.coefficient));
        const LoadedNetlist loaded = loadNetlist(
            kcmFixture({c.operandSize, false, c.coefficient, c.signedInput, {}}).text());
        ASSERT_TRUE(loaded.netlist) << joined(loaded.failures);
        const FunctionProof proof = proveMultiplier(*loaded.netlist, std::nullopt, 1, kLeastClocks);
        if (proof.failures.empty()) {
            ASSERT_FALSE(proof.lines.empty());
            EXPECT_EQ(proof.lines.front() + "\n", c.outcome);
        } else {
            EXPECT_EQ(joined(proof.failures), c.outcome);
            EXPECT_EQ(proof.function, std::nullopt);
        }
    }
}

struct DisagreeingTables {
    const char* label;
    std::function<long long(int table, int digit)> product;
    const char* failures;
};

// Partial products that each show a K of their own (v * (v + 10) for the low digit,
// v * (v + 30) for the high one): no K has two inputs for it, so no LUT is named.
TEST(InferenceFromFixtures, LutsThatAgreeOnNoCoefficientAreExplainedByNone) {
    const DisagreeingTables cases[] = {
        {"TopBitFitsNeitherMode",
         [](int table, int digit) { return digit * (digit + (table == 1 ? 10 : 30)); },
         "function: no coefficient and input mode explain the netlist: y at x = 1 is 11, but y "
         "at x = 128 is x * 11 in neither input mode\n"},
        {"TopBitFitsUnsigned",
         [](int table, int digit) {
             return table == 2 && digit == 8 ? 8 * 11 : digit * (digit + (table == 1 ? 10 : 30));
         },
         "function: y = x * 11 (input U) fails for 252 of 256 inputs; x = 2 gives y = 24, "
         "expected 22\n"
         "function: no coefficient and input mode explain the netlist\n"},
    };
    for (const DisagreeingTables& c : cases) {
        SCOPED_TRACE(c.label);
        FixtureNetlist netlist = kcmFixture({8, false, 1, false, {}});
        setPartialProducts(netlist, c.product);
        EXPECT_EQ(inferenceFailures(netlist), c.failures);
    }
}

struct StrayCount {
    int operandSize;
    int tablesSpoilt;  // one LUT each, from table 1 up
    const char* more;  // what the failure line ends with
};

// One LUT spoilt in each of the first tables: the first is named, the others counted.
TEST(InferenceFromFixtures, CountsTheOtherDisagreeingLuts) {
    const StrayCount cases[] = {
        {8, 1, "\n"},
        {8, 2, "; 1 more LUT4 disagrees\n"},
        {12, 3, "; 2 more LUT4s disagree\n"},
        {16, 4, "; 3 more LUT4s disagree\n"},
    };
    for (const StrayCount& c : cases) {
        SCOPED_TRACE(std::to_string(c.operandSize) + " bits, " + std::to_string(c.tablesSpoilt) +
                     " tables spoilt");
        FixtureNetlist netlist = kcmFixture({c.operandSize, false, 100, true, {}});
        for (int table = 1; table <= c.tablesSpoilt; ++table) {
            // Entry 3 of product bit 2: x = 3 << 4 (t - 1) alone reads wrong.
            std::string& init = partialProductLut(netlist, table, 2).init;
            char text[5];
            std::snprintf(text, sizeof text, "%04X",
                          static_cast<unsigned>(std::stoul(init, nullptr, 16)) ^ 0x8u);
            init = text;
        }
        const std::string failures = inferenceFailures(netlist);
        EXPECT_NE(failures.find("\nfunction: LUT4 lut2 holds AAA2, where x * 100 (input S), the "
                                "product most inputs show, needs AAAA (table 1)" +
                                std::string(c.more)),
                  std::string::npos)
            << failures;
    }
}

}  // namespace
}  // namespace coefgen::edncheck::test
