// The multiplier of any width in the generator's model, before placement: it computes
// x * K for the coefficient its tables hold, in both input modes, with a register level
// per adder level in the pipelined style; and the shapes it refuses.
#include "generator/arithmetic/architecture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "generator/model_checks.h"

namespace coefgen::generator {
namespace {

struct ShapeCase {
    int inputBits;
    int coefficientBits;
    int stages;  // of the pipelined style: the adder tree's height + 1
};

void PrintTo(const ShapeCase& c, std::ostream* out) {
    *out << c.inputBits << "x" << c.coefficientBits;
}

// Input widths with a partial top digit and without, one digit to eight.
const std::vector<ShapeCase> kShapes = {
    {4, 4, 1},   {4, 32, 1}, {5, 5, 2},   {7, 3, 2},   {8, 11, 2}, {10, 10, 3},
    {13, 20, 3}, {16, 1, 3}, {20, 20, 4}, {24, 24, 4}, {27, 9, 4}, {32, 32, 4},
};

// The coefficients that bring out a fault: the extremes of the width, 0, +-1, a power of
// two, and a few irregular ones.
std::vector<std::int64_t> coefficientsOf(int bits) {
    const std::int64_t lowest = -(std::int64_t{1} << (bits - 1));
    const std::int64_t highest = -lowest - 1;
    std::vector<std::int64_t> coefficients = {0, -1, lowest, highest};
    if (bits >= 2) {
        coefficients.push_back(1);
    }
    if (bits >= 4) {
        coefficients.insert(coefficients.end(),
                            {std::int64_t{1} << (bits - 2), lowest + 1, highest / 3, -highest / 7});
    }
    return coefficients;
}

class AnyShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(AnyShape, MultipliesForEveryCoefficientKindInBothModesAndStyles) {
    const ShapeCase& c = GetParam();
    const std::vector<std::uint64_t> inputs = test::sampleInputs(c.inputBits);
    for (bool pipelined : {false, true}) {
        for (std::int64_t coefficient : coefficientsOf(c.coefficientBits)) {
            for (bool signedInput : {true, false}) {
                const TableContents contents{coefficient, signedInput};
                const Architecture built = buildArchitecture(
                    "MULT", {c.inputBits, c.coefficientBits, pipelined}, contents);
                ASSERT_TRUE(test::multiplies(built.netlist, contents, inputs))
                    << (pipelined ? "R" : "C");
            }
        }
    }
}

TEST_P(AnyShape, HasARegisterLevelAfterTheTablesAndEveryAdderLevel) {
    const ShapeCase& c = GetParam();
    const Architecture built =
        buildArchitecture("MULT", {c.inputBits, c.coefficientBits, true}, TableContents{-1, true});
    EXPECT_EQ(built.netlist.stages, c.stages);
    EXPECT_TRUE(test::crossesTheStageCount(built.netlist));
    const Architecture combinatorial =
        buildArchitecture("MULT", {c.inputBits, c.coefficientBits, false}, TableContents{-1, true});
    EXPECT_TRUE(test::crossesTheStageCount(combinatorial.netlist));
}

INSTANTIATE_TEST_SUITE_P(Widths, AnyShape, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<ShapeCase>& info) {
                             return std::to_string(info.param.inputBits) + "x" +
                                    std::to_string(info.param.coefficientBits);
                         });

// A digit of fewer than four bits leaves table inputs free; they are tied to GND and the
// words do not depend on them.
TEST(Architecture, TiesTheTableInputsThatAPartialDigitLeavesFree) {
    const Architecture built = buildArchitecture("MULT", {5, 5, false}, TableContents{-7, true});
    const MultiplierNetlist& netlist = built.netlist;
    const int ground = netlist.instances.front().output.net;
    ASSERT_EQ(netlist.instances.front().cell, CellKind::kGnd);
    int topTables = 0;
    for (const Instance& instance : netlist.instances) {
        if (instance.name.rfind("t2_p", 0) != 0) {
            continue;
        }
        ++topTables;
        EXPECT_EQ(instance.inputs[0].net, netlist.xNets[4]) << instance.name;
        for (int pin = 1; pin < 4; ++pin) {
            EXPECT_EQ(instance.inputs[pin].net, ground) << instance.name;
        }
        const unsigned word = std::stoul(instance.init, nullptr, 16);
        EXPECT_EQ(word, (word & 3u) * 0x5555u) << instance.name << " depends on a free input";
    }
    EXPECT_GT(topTables, 0);
}

TEST(Architecture, RefusesWidthsOutOfRangeAndACoefficientWiderThanItsShape) {
    struct Refused {
        MultiplierShape shape;
        std::optional<TableContents> contents;
    };
    const std::vector<Refused> cases = {
        {{3, 3, false}, TableContents{1, true}},   {{33, 8, false}, TableContents{1, true}},
        {{8, 0, false}, TableContents{0, true}},   {{8, 33, false}, TableContents{1, true}},
        {{8, 8, false}, TableContents{128, true}}, {{8, 8, true}, TableContents{-129, false}},
        {{10, 10, false}, std::nullopt},  // a template's placeholders need whole digits
    };
    for (const Refused& c : cases) {
        EXPECT_THROW(buildArchitecture("MULT", c.shape, c.contents), std::invalid_argument)
            << c.shape.inputBits << "x" << c.shape.coefficientBits;
    }
    EXPECT_NO_THROW(buildArchitecture("MULT", {8, 8, false}, TableContents{-128, true}));
    EXPECT_NO_THROW(buildArchitecture("MULT", {4, 1, false}, TableContents{-1, true}));
}

}  // namespace
}  // namespace coefgen::generator
