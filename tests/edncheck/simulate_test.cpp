#include "edncheck/simulate.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "edncheck/check_helpers.h"
#include "edncheck/fixture_netlist.h"

namespace coefgen::edncheck::test {
namespace {

struct Product {
    int operandSize;
    bool pipelined;
    long long coefficient;
    bool signedInput;
};

class EdnProducts : public ::testing::TestWithParam<Product> {};

void PrintTo(const Product& p, std::ostream* out) {
    *out << p.operandSize << (p.pipelined ? "R " : "C ") << p.coefficient
         << (p.signedInput ? " S" : " U");
}

// Every x of the operand size gives x * K, at the range ends of K and for both modes.
TEST_P(EdnProducts, ForEveryInput) {
    const Product& p = GetParam();
    Checked checked = checkText(
        kcmFixture({p.operandSize, p.pipelined, p.coefficient, p.signedInput, {}}).text());
    ASSERT_TRUE(checked.loaded.netlist) << joined(checked.failures);
    Verdict verdict = proveFunction(checked.netlist(), {p.coefficient, p.signedInput});
    EXPECT_EQ(joined(verdict.failures), "");
    EXPECT_EQ(verdict.summary, "y = x * " + std::to_string(p.coefficient) + " (input " +
                                   (p.signedInput ? "S" : "U") + ") for all " +
                                   std::to_string(1LL << p.operandSize) + " inputs");
    if (p.pipelined) {
        Verdict stream = provePipeline(checked.netlist(), {p.coefficient, p.signedInput}, 7, 300);
        EXPECT_EQ(joined(stream.failures), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, EdnProducts,
    ::testing::Values(Product{8, false, 100, true}, Product{8, false, -128, true},
                      Product{8, false, 127, false}, Product{8, false, -128, false},
                      Product{8, false, 0, true}, Product{8, true, -1, true},
                      Product{12, false, -2047, false}, Product{16, true, 32767, true},
                      Product{20, true, -524288, true}, Product{20, true, 524287, false}));

TEST(EdnProducts, CatchesAWrongInitWord) {
    FixtureNetlist netlist = kcmFixture({8, false, 100, true, {}});
    // Digit 2's table, product bit 3: entry 1 (x = 16 ... 31) flipped.
    std::string word = initWordOf({8, false, 100, true, {}}, 2, 3);
    unsigned value = std::stoul(word, nullptr, 16) ^ 0x0002;
    char flipped[5];
    std::snprintf(flipped, sizeof flipped, "%04X", value);
    bool found = false;
    for (auto& instance : netlist.instances) {
        if (instance.name == "lut15") {  // the 16 LUTs of digit 1 come first: bits 0 ... 15
            ASSERT_EQ(instance.init, word);
            instance.init = flipped;
            found = true;
        }
    }
    ASSERT_TRUE(found);
    Checked checked = checkText(netlist.text());
    ASSERT_TRUE(checked.loaded.netlist);
    Verdict verdict = proveFunction(checked.netlist(), {100, true});
    // x = 16 ... 31 have digit 2 = 1; bit 3 of digit 2's partial product is y bit 7.
    EXPECT_EQ(joined(verdict.failures),
              "y = x * 100 (input S) fails for 16 of 256 inputs; x = 16 gives y = 1728, "
              "expected 1600\n");
}

struct Fit {
    int operandSize;
    int outputWidth;
    long long coefficient;
    bool signedInput;
    std::optional<std::uint64_t> firstUnfitting;
};

// y holds x * K for every x, or the first x (as a bit pattern) that leaves its range:
// above or below, on the positive or the negative side, at both ends of the widths.
TEST(EdnProducts, FirstInputWhoseProductLeavesY) {
    const Fit fits[] = {
        {8, 16, 127, true, std::nullopt},
        {8, 16, -128, false, std::nullopt},
        {8, 14, 100, true, 82},
        {8, 14, -100, true, 82},
        {8, 15, 100, true, std::nullopt},
        {4, 5, 2, true, std::nullopt},
        {4, 5, 2, false, 8},
        {4, 4, 2, true, 4},
        {4, 5, -2, true, 8},
        {5, 1, 0, true, std::nullopt},
        {5, 1, 1, true, 1},
        {5, 1, -1, false, 2},
        {32, 64, -2147483648LL, false, std::nullopt},
        {32, 63, -2147483648LL, false, 2147483649ULL},
        {32, 64, -2147483648LL, true, std::nullopt},
        {32, 62, -2147483648LL, true, 1073741825ULL},
        {32, 63, -2147483648LL, true, 2147483648ULL},
    };
    for (const Fit& f : fits) {
        SCOPED_TRACE(std::to_string(f.operandSize) + " " + std::to_string(f.outputWidth) + " " +
                     std::to_string(f.coefficient) + (f.signedInput ? " S" : " U"));
        EXPECT_EQ(firstUnfittingInput(f.operandSize, f.outputWidth, f.coefficient, f.signedInput),
                  f.firstUnfitting);
    }
}

// A y too narrow for the product is no proof, whatever the netlist does.
TEST(EdnProducts, ANarrowYFailsAtTheFirstProductItCannotHold) {
    Checked checked = checkText(kcmFixture({8, false, 100, true, {}}, {14, {}}).text());
    ASSERT_TRUE(checked.loaded.netlist) << joined(checked.failures);
    EXPECT_EQ(joined(proveFunction(checked.netlist(), {100, true}).failures),
              "y = x * 100 (input S) does not fit the 14 bits of y (-8192 ... 8191): x = 82 "
              "gives 8200\n");
    Checked sized = checkText(kcmFixture({8, false, 100, true, {}}, {15, {}}).text());
    EXPECT_EQ(proveFunction(sized.netlist(), {100, true}).summary,
              "y = x * 100 (input S) for all 256 inputs");
}

TEST(EdnProducts, AnotherCoefficientFails) {
    Checked checked = checkText(kcmFixture({8, false, 100, true, {}}).text());
    EXPECT_EQ(proveFunction(checked.netlist(), {100, false}).failures.size(), 1u);
    EXPECT_EQ(proveFunction(checked.netlist(), {101, true}).failures.size(), 1u);
}

// ---- y that keeps the product's bits from L up, rounded

struct RoundedProof {
    const char* label;
    KcmShape shape;         // of 8-bit x by -77, x unsigned
    Multiplication proved;  // its lowest bit and rounding; K and the mode are the fixture's
    const char* failure;    // nullptr: the proof holds
};

void PrintTo(const RoundedProof& c, std::ostream* out) {
    *out << c.label;
}

class RoundedProducts : public ::testing::TestWithParam<RoundedProof> {};

// The full product's adders with y taken from bit 4 up: plainly floor(x * K / 2^4); with
// 2^3 added before, the nearest; with 2^4 added, or taken away, one unit off.
TEST_P(RoundedProducts, HoldOrFailAtTheFirstWrongX) {
    const RoundedProof& c = GetParam();
    Checked checked = checkText(kcmFixture({8, false, -77, false, {}}, c.shape).text());
    ASSERT_TRUE(checked.loaded.netlist) << joined(checked.failures);
    Multiplication function = c.proved;
    function.coefficient = -77;
    function.signedInput = false;
    const Verdict verdict = proveFunction(checked.netlist(), function);
    EXPECT_EQ(joined(verdict.failures), c.failure ? std::string(c.failure) + "\n" : "");
    if (c.failure == nullptr) {
        EXPECT_EQ(verdict.summary, claimText(function) + " for all 256 inputs");
    }
}

constexpr Multiplication kDownFrom4{0, false, 4, Rounding::kDown};
constexpr Multiplication kNearestFrom4{0, false, 4, Rounding::kNearest};
constexpr Multiplication kFaithfulFrom4{0, false, 4, Rounding::kFaithful};

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RoundedProducts,
    ::testing::Values(
        RoundedProof{"DownAsDown", {0, {}, 4, 0}, kDownFrom4, nullptr},
        // x = 3: -231 / 16 = -14.44, whose floor is -15 and nearest -14.
        RoundedProof{"DownAsNearest",
                     {0, {}, 4, 0},
                     kNearestFrom4,
                     "y = floor((x * -77 + 2^3) / 2^4) (input U) fails for 128 of 256 inputs; "
                     "x = 3 gives y = -15, expected -14"},
        RoundedProof{"NearestAsNearest", {0, {}, 4, 8}, kNearestFrom4, nullptr},
        RoundedProof{"NearestAsDown",
                     {0, {}, 4, 8},
                     kDownFrom4,
                     "y = floor(x * -77 / 2^4) (input U) fails for 128 of 256 inputs; x = 3 "
                     "gives y = -14, expected -15"},
        RoundedProof{"DownAsFaithful", {0, {}, 4, 0}, kFaithfulFrom4, nullptr},
        RoundedProof{"NearestAsFaithful", {0, {}, 4, 8}, kFaithfulFrom4, nullptr},
        // The floor plus one is faithful wherever x * K is no multiple of 16: x = 0, 16 ...
        RoundedProof{"OneUnitUpAsFaithful",
                     {0, {}, 4, 16},
                     kFaithfulFrom4,
                     "y within one unit of x * -77 / 2^4 (input U) fails for 16 of 256 inputs; "
                     "x = 0 gives y = 1, expected 0"},
        RoundedProof{"OneUnitDownAsFaithful",
                     {0, {}, 4, -16},
                     kFaithfulFrom4,
                     "y within one unit of x * -77 / 2^4 (input U) fails for 256 of 256 "
                     "inputs; x = 0 gives y = -1, expected 0"},
        // 11 bits hold -1024 ... 1023; x = 213 gives -16401 / 16, whose floor is -1026.
        RoundedProof{"TooNarrowAsDown",
                     {11, {}, 4, 0},
                     kDownFrom4,
                     "y = floor(x * -77 / 2^4) (input U) fails for 43 of 256 inputs; x = 213 "
                     "gives y = 1022, expected -1026, which the 11 bits of y (-1024 ... 1023) "
                     "cannot hold"},
        // The top bit alone: -19635 ... 0 from bit 15 up is -1 or 0.
        RoundedProof{"TopBitAsDown", {1, {}, 15, 0}, {0, false, 15, Rounding::kDown}, nullptr},
        // At L = 0 every rounding is the product itself.
        RoundedProof{"FullAsFaithful", {}, {0, false, 0, Rounding::kFaithful}, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

// The same rule on the clocked streams: a pipelined nearest product of signed 12-bit x
// from bit 5 holds there, and read as rounded down it fails.
TEST(RoundedProducts, OnThePipelineStreams) {
    Checked checked = checkText(kcmFixture({12, true, 1000, true, {}}, {0, {}, 5, 16}).text());
    ASSERT_TRUE(checked.loaded.netlist) << joined(checked.failures);
    const Multiplication nearest{1000, true, 5, Rounding::kNearest};
    EXPECT_EQ(joined(proveFunction(checked.netlist(), nearest).failures), "");
    const Verdict stream = provePipeline(checked.netlist(), nearest, 3, 200);
    EXPECT_EQ(joined(stream.failures), "");
    EXPECT_EQ(stream.summary, "y shows floor((x * 1000 + 2^4) / 2^5) " +
                                  std::to_string(checked.netlist().stageCount) +
                                  " clocks later on 64 random streams of 200 clocks (seed 3)");
    const Verdict down = provePipeline(checked.netlist(), {1000, true, 5, Rounding::kDown}, 3, 200);
    ASSERT_EQ(down.failures.size(), 1u);
    EXPECT_EQ(down.failures[0].rfind("the pipeline fails for ", 0), 0u) << down.failures[0];
    EXPECT_NE(down.failures[0].find(", expected "), std::string::npos) << down.failures[0];
}

// y taken from the first register stage: the exhaustive function still holds with the
// registers transparent, but the clocked stream shows the product one clock early.
TEST(EdnPipeline, CatchesAShortPath) {
    FixtureNetlist netlist = kcmFixture({8, true, 3, false, {}});
    std::string yPin = "(portRef (member y 15))";
    std::string bypassed;
    for (auto& net : netlist.nets) {
        auto at = std::find(net.pins.begin(), net.pins.end(), yPin);
        if (at != net.pins.end()) {
            net.pins.erase(at);
            for (const auto& pin : net.pins) {
                if (pin.rfind("(portRef Q (instanceRef ", 0) == 0) {
                    bypassed = pin.substr(24, pin.size() - 26);
                }
            }
        }
    }
    ASSERT_FALSE(bypassed.empty());
    for (auto& net : netlist.nets) {
        for (const auto& pin : net.pins) {
            if (pin == "(portRef D (instanceRef " + bypassed + "))") {
                net.pins.push_back(yPin);
                break;
            }
        }
    }
    Checked checked = checkText(netlist.text());
    ASSERT_TRUE(checked.loaded.netlist);
    EXPECT_EQ(joined(proveFunction(checked.netlist(), {3, false}).failures), "");
    Verdict stream = provePipeline(checked.netlist(), {3, false}, 1, 100);
    ASSERT_EQ(stream.failures.size(), 1u);
    EXPECT_EQ(stream.failures[0].rfind("the pipeline fails for ", 0), 0u) << stream.failures[0];
}

// A stream no longer than the pipeline is deep shows no product: no proof.
TEST(EdnPipeline, AStreamShorterThanThePipelineIsNoProof) {
    Checked checked = checkText(kcmFixture({24, true, 5, true, {}}).text());
    ASSERT_EQ(checked.netlist().stageCount, 4);
    EXPECT_EQ(joined(provePipeline(checked.netlist(), {5, true}, 1, 4).failures),
              "a stream of 4 clocks shows no product of a 4-stage pipeline; --clocks must be "
              "more than 4\n");
    EXPECT_EQ(joined(provePipeline(checked.netlist(), {5, true}, 1, 5).failures), "");
}

TEST(EdnPipeline, RegistersStartAtZero) {
    Checked checked = checkText(kcmFixture({8, true, 5, true, {}}).text());
    Simulator simulator(checked.netlist());
    std::vector<std::uint64_t> x(8, ~0ULL), y(16);
    simulator.clockCycle(x, y);  // before the first edge every DFF shows 0
    for (auto word : y) {
        EXPECT_EQ(word, 0u);
    }
    simulator.clockCycle(x, y);
    simulator.clockCycle(x, y);  // two edges later: -1 * 5
    for (int bit = 0; bit < 16; ++bit) {
        EXPECT_EQ(y[bit], ((-5 >> bit) & 1) ? ~0ULL : 0) << bit;
    }
}

}  // namespace
}  // namespace coefgen::edncheck::test
