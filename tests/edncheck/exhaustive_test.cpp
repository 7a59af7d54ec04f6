// The comparison of every x against the plainest one there is (the simulator's 64 lanes,
// x after x), on fixtures of many shapes with one INIT entry flipped; the thread count
// changes nothing; and a 24-bit netlist wrong at a single x is caught at that x.
#include "edncheck/exhaustive.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "edncheck/check_helpers.h"
#include "edncheck/fixture_netlist.h"
#include "edncheck/simulate.h"

namespace coefgen::edncheck::test {
namespace {

// Every x through the simulator, 64 at a time: y against x * K modulo 2^W, or read as a
// W-bit number against the values a rounded product allows.
InputComparison plainComparison(const Netlist& netlist, const Multiplication& function) {
    const long long coefficient = function.coefficient;
    const bool signedInput = function.signedInput;
    const int size = netlist.identity.operandSize;
    const int width = netlist.identity.outputWidth;
    Simulator simulator(netlist);
    std::vector<std::uint64_t> x(size), y(width);
    InputComparison plain;
    plain.inputs = 1ULL << size;
    for (std::uint64_t base = 0; base < plain.inputs; base += 64) {
        for (int bit = 0; bit < size; ++bit) {
            x[bit] = 0;
            for (std::uint64_t lane = 0; lane < 64; ++lane) {
                x[bit] |= (((base + lane) >> bit) & 1) << lane;
            }
        }
        simulator.evaluateTransparent(x, y);
        for (std::uint64_t lane = 0; lane < 64 && base + lane < plain.inputs; ++lane) {
            std::uint64_t seen = 0;
            for (int bit = 0; bit < width; ++bit) {
                seen |= ((y[bit] >> lane) & 1) << bit;
            }
            const long long product = inputValueOf(base + lane, size, signedInput) * coefficient;
            const bool allowed =
                function.isFullProduct()
                    ? seen == lowBits(product, width)
                    : allowedY(function, product).allows(signedValueOf(seen, width));
            if (!allowed) {
                if (plain.mismatches++ == 0) {
                    plain.firstX = base + lane;
                    plain.firstY = seen;
                }
            }
        }
    }
    return plain;
}

std::string flippedEntry(const std::string& init, int entry) {
    const unsigned word = static_cast<unsigned>(std::stoul(init, nullptr, 16)) ^ (1u << entry);
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4) {
        text += "0123456789ABCDEF"[(word >> shift) & 15];
    }
    return text;
}

struct Shape {
    KcmRequest request;
    int outputWidth;       // 0: N + M
    const char* strayLut;  // nullptr: none
    int entry;
};

void PrintTo(const Shape& s, std::ostream* out) {
    *out << s.request.operandSize << (s.request.pipelined ? "R " : "C ") << s.request.coefficient
         << (s.request.signedInput ? " S" : " U") << " y" << s.outputWidth << " "
         << (s.strayLut ? s.strayLut : "-");
}

class EveryInput : public ::testing::TestWithParam<Shape> {};

TEST_P(EveryInput, CountsAndFirstAsThePlainComparison) {
    const Shape& s = GetParam();
    FixtureNetlist fixture = kcmFixture(s.request, {s.outputWidth, {}});
    if (s.strayLut != nullptr) {
        fixture.instance(s.strayLut).init =
            flippedEntry(fixture.instance(s.strayLut).init, s.entry);
    }
    Checked checked = checkText(fixture.text());
    ASSERT_TRUE(checked.loaded.netlist) << joined(checked.failures);
    const long long k = s.request.coefficient;
    const bool mode = s.request.signedInput;
    const InputComparison plain = plainComparison(checked.netlist(), {k, mode});
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        const InputComparison fast = compareEveryInput(checked.netlist(), {k, mode}, threads);
        EXPECT_EQ(fast.inputs, plain.inputs);
        EXPECT_EQ(fast.mismatches, plain.mismatches);
        EXPECT_EQ(fast.firstX, plain.firstX);
        EXPECT_EQ(fast.firstY, plain.firstY);
    }
    EXPECT_EQ(plain.mismatches == 0, s.strayLut == nullptr);
}

// Widths below, within and above the 8 lane bits; a top digit of 1, 2 and 3 bits; y
// narrow and wide; both modes and styles (the DFFs pass D through); a stray entry in the
// lane bits' digits, in the adders and in digits that only the outer loop counts.
INSTANTIATE_TEST_SUITE_P(
    Shapes, EveryInput,
    ::testing::Values(Shape{{4, false, 7, true, {}}, 0, nullptr, 0},
                      Shape{{4, false, 7, true, {}}, 0, "lut2", 3},
                      Shape{{5, true, -13, false, {}}, 0, "lut6", 1},
                      Shape{{7, false, 3, true, {}}, 9, "lut9", 5},
                      Shape{{10, false, 1000, false, {}}, 0, "lut20", 2},
                      Shape{{10, false, 1000, false, {}}, 0, "lut50", 2},
                      Shape{{13, true, -4097, true, {}}, 0, nullptr, 0},
                      Shape{{13, true, -4097, true, {}}, 0, "lut70", 1},
                      Shape{{9, false, -2147483647 - 1, true, {}}, 0, "lut40", 8},
                      Shape{{20, false, 299593, true, {}}, 39, nullptr, 0},
                      Shape{{20, false, 299593, true, {}}, 39, "lut100", 9},
                      Shape{{19, false, -77, false, {}}, 30, "lut80", 4}));

struct RoundedShape {
    KcmRequest request;
    KcmShape shape;  // its lowest bit and addend make the rounding
    Rounding proved;
    bool holds;
};

void PrintTo(const RoundedShape& s, std::ostream* out) {
    *out << s.request.operandSize << (s.request.signedInput ? "S " : "U ") << s.request.coefficient
         << " from bit " << s.shape.lowestBit << " + " << s.shape.addend << " as "
         << roundingName(s.proved);
}

class RoundedEveryInput : public ::testing::TestWithParam<RoundedShape> {};

// y from bit L up against the rule, by the word operations and lane by lane alike: the
// same count and first x, the rule holding or not, wherever x's bits fall.
TEST_P(RoundedEveryInput, CountsAndFirstAsThePlainComparison) {
    const RoundedShape& s = GetParam();
    Checked checked = checkText(kcmFixture(s.request, s.shape).text());
    ASSERT_TRUE(checked.loaded.netlist) << joined(checked.failures);
    const Multiplication function{s.request.coefficient, s.request.signedInput, s.shape.lowestBit,
                                  s.proved};
    const InputComparison plain = plainComparison(checked.netlist(), function);
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        const InputComparison fast = compareEveryInput(checked.netlist(), function, threads);
        EXPECT_EQ(fast.mismatches, plain.mismatches);
        EXPECT_EQ(fast.firstX, plain.firstX);
        EXPECT_EQ(fast.firstY, plain.firstY);
    }
    EXPECT_EQ(plain.mismatches == 0, s.holds);
}

// Round-down, nearest and one-unit-off fixtures (1000 = 8 * 125: no product is off the
// grid of 2^3, so the floor plus one is never right), each proved as itself and as another
// rounding; x of the lanes only, of the middle bits and of the outer loop; K at -2^31,
// whose products reach bit 62; y of 16 bits, one too few for -65504 ... 65472.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RoundedEveryInput,
    ::testing::Values(
        RoundedShape{{5, false, -13, false, {}}, {0, {}, 2, 2}, Rounding::kNearest, true},
        RoundedShape{{5, false, -13, false, {}}, {0, {}, 2, 2}, Rounding::kDown, false},
        RoundedShape{{13, false, -4097, true, {}}, {0, {}, 7, 0}, Rounding::kDown, true},
        RoundedShape{{13, false, -4097, true, {}}, {0, {}, 7, 0}, Rounding::kNearest, false},
        RoundedShape{{13, false, -4097, true, {}}, {0, {}, 7, 0}, Rounding::kFaithful, true},
        RoundedShape{{10, false, 1000, false, {}}, {0, {}, 3, 8}, Rounding::kFaithful, false},
        RoundedShape{{10, false, 1000, false, {}}, {0, {}, 3, -8}, Rounding::kFaithful, false},
        RoundedShape{
            {20, false, 299593, false, {}}, {0, {}, 20, 1 << 19}, Rounding::kNearest, true},
        RoundedShape{
            {20, false, 299593, false, {}}, {0, {}, 20, 1 << 19}, Rounding::kFaithful, true},
        RoundedShape{{20, false, 299593, false, {}}, {0, {}, 20, 1 << 19}, Rounding::kDown, false},
        RoundedShape{{9, false, -2147483647 - 1, true, {}}, {0, {}, 30, 0}, Rounding::kDown, true},
        RoundedShape{{12, false, 2047, true, {}}, {16, {}, 6, 0}, Rounding::kDown, false},
        // y of 4 bits for x / 2 rounded, 0 ... 8: at x = 15 y reads -8.
        RoundedShape{{4, false, 1, false, {}}, {4, {}, 1, 1}, Rounding::kNearest, false}));

// A full product is compared up to y's top bit: x * 181 for unsigned 8-bit x with y(15)
// on the net of y(14) differs there only.
TEST(EveryInput, AFullProductIsComparedUpToItsTopBit) {
    FixtureNetlist fixture = kcmFixture({8, false, 181, false, {}}, {16, {}});
    const std::string top = "(portRef (member y 0))";
    fixture.removePin(top);
    fixture.netJoining("(portRef (member y 1))").pins.push_back(top);
    Checked checked = checkText(fixture.text());
    ASSERT_TRUE(checked.loaded.netlist) << joined(checked.failures);
    const InputComparison plain = plainComparison(checked.netlist(), {181, false});
    const InputComparison fast = compareEveryInput(checked.netlist(), {181, false}, 1);
    EXPECT_GT(plain.mismatches, 0u);
    EXPECT_EQ(fast.mismatches, plain.mismatches);
    EXPECT_EQ(fast.firstX, plain.firstX);
}

// A carry chain is one operation, unless its selects depend on its own carries: here
// bit 2's S is a LUT4 of bit 0's carry, and the cells are taken one by one.
TEST(EveryInput, AChainThatFeedsItselfIsTakenCellByCell) {
    FixtureNetlist fixture = kcmFixture({10, false, 1000, false, {}});
    const std::string select = instancePin("S", "mux2");
    fixture.removePin(select);
    fixture.instances.push_back({"loop", "LUT4", "init", "0002", "R1C1.S1"});
    fixture.netJoining(instancePin("O", "mux0")).pins.push_back(instancePin("I0", "loop"));
    const std::string gnd = instancePin("G", "gnd0");
    for (const char* pin : {"I1", "I2", "I3"}) {
        fixture.netJoining(gnd).pins.push_back(instancePin(pin, "loop"));
    }
    fixture.nets.push_back({"looped", {instancePin("O", "loop"), select}});
    Checked checked = checkText(fixture.text());
    ASSERT_TRUE(checked.loaded.netlist) << joined(checked.failures);
    const InputComparison plain = plainComparison(checked.netlist(), {1000, false});
    const InputComparison fast = compareEveryInput(checked.netlist(), {1000, false}, 2);
    EXPECT_GT(plain.mismatches, 0u);
    EXPECT_EQ(fast.mismatches, plain.mismatches);
    EXPECT_EQ(fast.firstX, plain.firstX);
    EXPECT_EQ(fast.firstY, plain.firstY);
}

// A comparator beside the multiplier flips y(0) at one x: of the 2^24 inputs exactly
// that one fails, whose bits lie in the lanes, the middle and the outer loop.
TEST(EveryInputOf24Bits, TheOneWrongXIsNamed) {
    const std::uint64_t wrong = 0xA5C3E1;
    const long long k = -5592405;
    FixtureNetlist fixture = kcmFixture({24, false, k, true, {}}, {0, wrong});
    Checked checked = checkText(fixture.text());
    ASSERT_TRUE(checked.loaded.netlist) << joined(checked.failures);
    const long long x = static_cast<long long>(wrong) - (1LL << 24);
    const long long product = x * k;
    const Verdict verdict = proveFunction(checked.netlist(), {k, true});
    EXPECT_EQ(joined(verdict.failures),
              "y = x * -5592405 (input S) fails for 1 of 16777216 inputs; x = " +
                  std::to_string(x) + " gives y = " + std::to_string(product ^ 1) + ", expected " +
                  std::to_string(product) + "\n");
}

}  // namespace
}  // namespace coefgen::edncheck::test
