// edncheck with no coefficient: it reads K and the input mode from the netlist, proves
// them, and when nothing explains the netlist names the LUT that spoils it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "edncheck/edncheck_runs.h"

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
