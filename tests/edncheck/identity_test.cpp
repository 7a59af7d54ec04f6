// What the ports of a netlist say it is: one of the seven templates (x of 8, 12, 16 or
// 20 bits, y twice as wide), or a generated multiplier of any other shape, whose stage
// count is measured; and the shapes no multiplier has.
#include "edncheck/identity.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "edncheck/check_helpers.h"
#include "edncheck/fixture_netlist.h"

namespace coefgen::edncheck::test {
namespace {

// Feeds fixture netlists of chosen port widths to checkText and compares the identity, stage count
// and failures that come back. One parameterised suite takes shapes that must be accepted and
// described, another takes port widths that must be refused without a netlist. Between them stand
// direct checks of Identity's answers and a netlist rewired by hand so that one output bit skips a
// register. The tests hold their netlists in memory and share no state.
struct Shape {
    KcmRequest request;
    int outputWidth;  // 0: N + M
    int stages;       // of the fixture: a register level per adder level and one more
    const char* described;
};

// GoogleTest finds this by argument-dependent lookup and prints the description for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const Shape& s, std::ostream* out) {
    *out << s.described;
}

// The parameterised cases run as Widths/ReadFromThePorts, so the plain tests below can use the
// same suite name without clashing.
class ReadFromThePorts : public ::testing::TestWithParam<Shape> {};

TEST_P(ReadFromThePorts, ShapeAndStageCount) {
    const Shape& s = GetParam();
    Checked checked = checkText(kcmFixture(s.request, {s.outputWidth, {}}).text());
    // Has to be an ASSERT, because the lines below read the netlist that this one makes sure of.
    ASSERT_TRUE(checked.loaded.netlist) << joined(checked.failures);
    EXPECT_EQ(joined(checked.failures), "");
    const Netlist& netlist = checked.netlist();
    EXPECT_EQ(netlist.identity.operandSize, s.request.operandSize);
    // Resolves the 0 of the table to the real width: a 10-bit x with K = 1000, which takes 11
    // signed bits, gives 21.
    EXPECT_EQ(netlist.identity.outputWidth, outputWidthOf(s.request, {s.outputWidth, {}}));
    EXPECT_EQ(netlist.identity.pipelined, s.request.pipelined);
    EXPECT_EQ(netlist.stageCount, s.stages);
    // Also false for a combinatorial netlist, so false on its own does not mean a failure.
    EXPECT_EQ(checked.pipelineBalanced, s.request.pipelined);
    EXPECT_EQ(netlist.identity.describe(netlist.stageCount), s.described);
}

// The stage counts follow from the four-bit digits of x. Ten bits make 3 digits, which need 2
// adder levels and so 3 stages; 24 bits make 6 digits, 3 levels and 4 stages. A combinatorial
// shape has 0. The lowest 32-bit K is written as -2147483647 - 1 because 2147483648 does not fit
// an int before the minus applies.
INSTANTIATE_TEST_SUITE_P(
    Widths, ReadFromThePorts,
    ::testing::Values(
        Shape{{8, true, -3, true, {}}, 0, 2, "template KCM8R (8-bit x, pipelined, 2 stages)"},
        Shape{{16, false, 5, true, {}}, 32, 0, "template KCM16C (16-bit x, combinatorial)"},
        Shape{{4, false, 7, true, {}},
              0,
              0,
              "generated multiplier (4-bit x, 8-bit y, combinatorial)"},
        Shape{{5, true, -13, false, {}},
              0,
              2,
              "generated multiplier (5-bit x, 10-bit y, pipelined, 2 stages)"},
        Shape{{8, false, 100, true, {}},
              15,
              0,
              "generated multiplier (8-bit x, 15-bit y, combinatorial)"},
        Shape{{8, false, 0, true, {}},
              1,
              0,
              "generated multiplier (8-bit x, 1-bit y, combinatorial)"},
        Shape{{10, true, 1000, true, {}},
              0,
              3,
              "generated multiplier (10-bit x, 21-bit y, pipelined, 3 stages)"},
        // y as wide as x * 1 needs: four digits, the top one of 1 bit.
        Shape{{13, true, 1, false, {}},
              14,
              3,
              "generated multiplier (13-bit x, 14-bit y, pipelined, 3 stages)"},
        Shape{{20, false, 5, true, {}},
              30,
              0,
              "generated multiplier (20-bit x, 30-bit y, combinatorial)"},
        Shape{{24, true, 5, true, {}},
              0,
              4,
              "generated multiplier (24-bit x, 48-bit y, pipelined, 4 stages)"},
        Shape{{32, true, -2147483647 - 1, true, {}},
              0,
              4,
              "generated multiplier (32-bit x, 64-bit y, pipelined, 4 stages)"}));

TEST(ReadFromThePorts, TemplatesAndTheirCoefficients) {
    const Identity kcm20r{20, 40, true};
    EXPECT_TRUE(kcm20r.isTemplate());
    EXPECT_EQ(kcm20r.templateName(), "KCM20R");
    EXPECT_EQ(kcm20r.templateStageCount(), 4);
    EXPECT_EQ(kcm20r.coefficientBits(), 20);
    // A combinatorial 20-bit multiplier is generated: no template is one.
    for (const Identity& generated :
         {Identity{20, 39, true}, Identity{10, 20, false}, Identity{32, 64, true},
          Identity{8, 15, true}, Identity{20, 40, false}}) {
        // These shapes miss a template by a y one bit too narrow, a width no template has, or a
        // missing pipeline. The -1 passed to describe stands for an unknown stage count and leaves
        // it out of the text.
        EXPECT_FALSE(generated.isTemplate()) << generated.describe(-1);
        // Zero means that no depth is prescribed, so it has to be measured from the netlist.
        EXPECT_EQ(generated.templateStageCount(), 0);
        EXPECT_EQ(generated.coefficientBits(), 32);
    }
    EXPECT_EQ(Identity({12, 20, true}).describe(-1),
              "generated multiplier (12-bit x, 20-bit y, pipelined)");
}

// A generated pipeline must be as deep on every path as on its deepest.
TEST(ReadFromThePorts, AGeneratedPipelineOfUnequalDepthFails) {
    // This shape has 3 stages and a 21-bit y. Members count from the top bit, which makes member
    // 20 the lowest.
    FixtureNetlist netlist = kcmFixture({10, true, 1000, true, {}});
    const std::string yPin = "(portRef (member y 20))";  // y(0)
    FixtureNet* output = nullptr;
    for (auto& net : netlist.nets) {
        if (std::find(net.pins.begin(), net.pins.end(), yPin) != net.pins.end()) {
            output = &net;
        }
    }
    ASSERT_NE(output, nullptr);
    // The pin leaves its old net before it joins another, so y(0) keeps a single driver.
    output->pins.erase(std::find(output->pins.begin(), output->pins.end(), yPin));
    const std::string q = "(portRef Q (instanceRef ";
    std::string last;
    for (const auto& pin : output->pins) {
        if (pin.rfind(q, 0) == 0) {
            // Cuts the instance name out of the pin text: the prefix goes at the front and the two
            // closing parentheses at the end.
            last = pin.substr(q.size(), pin.size() - q.size() - 2);
        }
    }
    ASSERT_FALSE(last.empty());
    // Joining y(0) to the D input of its last flip-flop bypasses one register, so its paths cross
    // 2 DFFs instead of 3. Only pin lists change, not the list of nets, so the loop and the
    // pointer stay valid.
    for (auto& net : netlist.nets) {
        if (std::find(net.pins.begin(), net.pins.end(), "(portRef D (instanceRef " + last + "))") !=
            net.pins.end()) {
            net.pins.push_back(yPin);
        }
    }
    Checked checked = checkText(netlist.text());
    // The measured depth remains that of the deepest path, and the shorter one is reported against
    // it.
    EXPECT_EQ(checked.netlist().stageCount, 3);
    EXPECT_EQ(joined(checked.failures),
              "paths from x to y(0) cross 2 DFFs; every path must cross 3, as the deepest does\n");
    EXPECT_FALSE(checked.pipelineBalanced);
}

// The label becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique in the table.
struct Refused {
    const char* label;
    int operandSize;
    int outputWidth;
    const char* failure;
};

class NoMultiplier : public ::testing::TestWithParam<Refused> {};

TEST_P(NoMultiplier, HasPortsOfThisShape) {
    const Refused& r = GetParam();
    // The fixture is built with a valid shape first, and the port widths are overwritten
    // afterwards.
    FixtureNetlist netlist = kcmFixture({8, false, 1, true, {}}, {16, {}});
    netlist.operandSize = r.operandSize;  // ports only: the cells stay 8 bits wide
    netlist.outputWidth = r.outputWidth;
    Checked checked = checkText(netlist.text());
    EXPECT_FALSE(checked.loaded.netlist);
    EXPECT_NE(joined(checked.failures).find(r.failure), std::string::npos)
        << joined(checked.failures);
}

// Each case lies one step outside a limit: 3 and 33 around the range of x from 4 to 32, and 65
// above the 64 bits of the widest product.
INSTANTIATE_TEST_SUITE_P(
    Ports, NoMultiplier,
    ::testing::Values(
        Refused{"ThreeBitX", 3, 16, "port x has 3 bits; an operand size is 4 ... 32 bits\n"},
        Refused{"ThirtyThreeBitX", 33, 16,
                "port x has 33 bits; an operand size is 4 ... 32 bits\n"},
        Refused{"SixtyFiveBitY", 8, 65,
                "port y has 65 bits; x * K of 32-bit x and a 32-bit K needs at most 64\n"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace coefgen::edncheck::test
