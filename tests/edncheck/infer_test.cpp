// edncheck with no coefficient: it reads K and the input mode from the netlist, proves
// them, and when nothing explains the netlist names the LUT that spoils it; for the
// seven templates as coefgen writes them, and for fixtures of any other width.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "edncheck/check_helpers.h"
#include "edncheck/edncheck_runs.h"
#include "edncheck/fixture_netlist.h"
#include "edncheck/infer.h"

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

}  // namespace
}  // namespace coefgen::edncheck::test

namespace coefgen::edncheck::test {
namespace {

struct Width {
    KcmRequest request;
    int outputWidth;  // 0: N + M
};

std::string widthCaseName(const Width& w) {
    const long long k = w.request.coefficient;
    return std::to_string(w.request.operandSize) + (w.request.pipelined ? "R" : "C") +
           (k < 0 ? "_minus" : "_") +
           std::to_string(k < 0 ? 0 - static_cast<unsigned long long>(k)
                                : static_cast<unsigned long long>(k)) +
           (w.request.signedInput ? "_S" : "_U") +
           (w.outputWidth > 0 ? "_y" + std::to_string(w.outputWidth) : "");
}

void PrintTo(const Width& w, std::ostream* out) {
    *out << widthCaseName(w);
}

class ReadAtAnyWidth : public ::testing::TestWithParam<Width> {};

// K and the mode from y at x = 1 and x = 2^(N-1), then every x proved, at any width of x
// and of y.
TEST_P(ReadAtAnyWidth, TheCoefficientAndModeAndProvesThem) {
    const Width& w = GetParam();
    Checked checked = checkText(kcmFixture(w.request, {w.outputWidth, {}}).text());
    ASSERT_TRUE(checked.loaded.netlist) << joined(checked.failures);
    const FunctionProof proof = proveMultiplier(checked.netlist(), std::nullopt, 3, 50);
    EXPECT_EQ(joined(proof.failures), "");
    const int n = w.request.operandSize;
    const std::string k = std::to_string(w.request.coefficient);
    const std::string all = std::to_string(1LL << n);
    const std::string mode = w.request.signedInput ? "S" : "U";
    std::string expected =
        w.request.coefficient == 0
            ? "coefficient: 0, read from y at x = 1 (a product by 0 is the same in both input "
              "modes)\nfunction: y = x * 0 (input S) for all " +
                  all + " inputs\nfunction: y = x * 0 (input U) for all " + all + " inputs\n"
            : "coefficient: " + k + " and input " + mode +
                  ", read from y at x = 1 and x = " + std::to_string(1LL << (n - 1)) +
                  "\nfunction: y = x * " + k + " (input " + mode + ") for all " + all + " inputs\n";
    if (w.request.pipelined) {
        expected += "pipeline: y shows x * " + k + " " +
                    std::to_string(checked.netlist().stageCount) +
                    " clocks later on 64 random streams of 50 clocks (seed 3)\n";
    }
    EXPECT_EQ(joined(proof.lines), expected);
    ASSERT_TRUE(proof.function);
    EXPECT_EQ(proof.function->coefficient, w.request.coefficient);
    if (w.request.coefficient != 0) {
        EXPECT_EQ(proof.function->signedInput, w.request.signedInput);
    }
}

// Every width of the table with K of 0, +-1, a power of two, the ends of 32 bits and one
// drawn at random, in both modes; y as wide as N + M, and as narrow as the product needs
// (4-bit x by 2 signed: y of 5 bits, where x = 8 gives the same y in both modes, and only
// the signed products fit).
std::vector<Width> widthCases() {
    std::vector<Width> cases;
    const int sizes[] = {4, 5, 7, 10, 13, 24};
    const long long coefficients[] = {0, 1, -1, 64, -2147483647 - 1, 2147483647, -1893264761};
    for (int n : sizes) {
        for (long long k : coefficients) {
            for (bool signedInput : {true, false}) {
                cases.push_back({{n, n == 10 || n == 13, k, signedInput, {}}, 0});
            }
        }
    }
    const Width sized[] = {{{8, false, 100, true, {}}, 15},  {{8, true, 100, false, {}}, 16},
                           {{4, false, 2, true, {}}, 5},     {{4, false, 2, false, {}}, 6},
                           {{8, false, 0, true, {}}, 1},     {{8, false, -1, true, {}}, 9},
                           {{8, false, -1, false, {}}, 9},   {{12, true, 4096, true, {}}, 25},
                           {{7, false, -64, false, {}}, 14}, {{24, false, 1000, true, {}}, 34}};
    cases.insert(cases.end(), std::begin(sized), std::end(sized));
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Generated, ReadAtAnyWidth, ::testing::ValuesIn(widthCases()),
                         [](const auto& info) { return widthCaseName(info.param); });

// What no coefficient of 32 bits explains, and what a y too narrow cannot hold.
TEST(ReadAtAnyWidth, WhatIsRefused) {
    const std::string unexplained = "function: no coefficient and input mode explain the netlist";
    Checked wide = checkText(kcmFixture({4, false, 1LL << 33, true, {}}, {40, {}}).text());
    FunctionProof tooWide = proveMultiplier(wide.netlist(), std::nullopt, 1, 50);
    EXPECT_EQ(joined(tooWide.failures),
              unexplained + ": y at x = 1 is 8589934592, outside the signed range of 32 bits\n");
    FunctionProof given = proveMultiplier(wide.netlist(), Multiplication{1LL << 33, true}, 1, 50);
    EXPECT_EQ(joined(given.failures),
              "coefficient 8589934592 is outside the signed range of 32 bits (-2147483648 ... "
              "2147483647)\n");

    // y = 3x modulo 16: x = 1 gives 3, x = 128 gives 0 in both modes, and y holds neither
    // mode's products.
    Checked truncated = checkText(kcmFixture({8, false, 3, true, {}}, {4, {}}).text());
    FunctionProof low = proveMultiplier(truncated.netlist(), std::nullopt, 1, 50);
    ASSERT_GE(low.failures.size(), 2u);
    EXPECT_EQ(low.failures[0],
              "function: y = x * 3 (input S) does not fit the 4 bits of y (-8 ... 7): x = 3 "
              "gives 9");
    EXPECT_EQ(low.failures[1], unexplained);
}

// The LUT that spoils a generated netlist is named as a template's is, also in a top
// digit of fewer than 4 bits.
TEST(ReadAtAnyWidth, AStrayLutIsNamed) {
    const KcmRequest request{10, false, -1000, true, {}};
    for (const char* stray : {"lut17", "lut32"}) {  // digit 2, and the top digit of 2 bits
        SCOPED_TRACE(stray);
        FixtureNetlist netlist = kcmFixture(request);
        const std::string good = netlist.instance(stray).init;
        const unsigned word = static_cast<unsigned>(std::stoul(good, nullptr, 16)) ^ 0x2u;
        char bad[5];
        std::snprintf(bad, sizeof bad, "%04X", word & 0xFFFFu);
        netlist.instance(stray).init = bad;
        Checked checked = checkText(netlist.text());
        const FunctionProof proof = proveMultiplier(checked.netlist(), std::nullopt, 1, 50);
        const std::string table = stray == std::string("lut17") ? "2" : "3";
        EXPECT_NE(joined(proof.failures)
                      .find("function: LUT4 " + std::string(stray) + " holds " + bad +
                            ", where x * -1000 (input S), the product most inputs show, needs " +
                            good + " (table " + table + ")\n"),
                  std::string::npos)
            << joined(proof.failures);
    }
}

}  // namespace
}  // namespace coefgen::edncheck::test
