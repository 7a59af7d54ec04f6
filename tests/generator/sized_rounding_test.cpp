// The multiplier sized to one coefficient with y keeping the product's bits from a lowest
// one up, rounded down, to nearest or faithfully: y as wide as the rounded results need,
// the rounded result for every x in both forms, modes and styles, and the LUT4 and DFF
// that the dropped bits save.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "generator/generator.h"
#include "generator/model_checks.h"
#include "generator/placement.h"
#include "generator/placement_units.h"
#include "generator/sized_multiplier.h"

namespace coefgen::generator {
namespace {

std::int64_t signedValue(std::uint64_t bits, int width) {
    const std::int64_t value = static_cast<std::int64_t>(bits);
    return (bits >> (width - 1)) & 1 ? value - (std::int64_t{1} << width) : value;
}

const char* nameOf(Rounding rounding) {
    switch (rounding) {
        case Rounding::kDown:
            return "down";
        case Rounding::kNearest:
            return "nearest";
        case Rounding::kFaithful:
            return "faithful";
    }
    return "?";
}

// Whether r is a result the rounding allows for the product p.
bool allowed(std::int64_t r, std::int64_t p, int lowestBit, Rounding rounding) {
    switch (rounding) {
        case Rounding::kDown:
            return r == p >> lowestBit;
        case Rounding::kNearest:
            return r == (lowestBit == 0 ? p : ((p >> (lowestBit - 1)) + 1) >> 1);
        case Rounding::kFaithful: {
            const std::int64_t error = r * (std::int64_t{1} << lowestBit) - p;
            return error < (std::int64_t{1} << lowestBit) &&
                   -error < (std::int64_t{1} << lowestBit);
        }
    }
    return false;
}

struct Request {
    int inputBits;
    std::int64_t coefficient;
    bool signedInput;
    int lowestBit;
    Rounding rounding;
};

void PrintTo(const Request& r, std::ostream* out) {
    *out << r.inputBits << "x" << r.coefficient << (r.signedInput ? "S" : "U") << " L"
         << r.lowestBit << " " << nameOf(r.rounding);
}

// For every x, y is a result the rounding allows; for faithful rounding the bound is
// strict as well: the same netlist with its constant one unit of 2^L higher or lower
// (each y one more or one less) breaks it for some x.
::testing::AssertionResult rounds(const MultiplierNetlist& netlist, const Request& r) {
    const int width = static_cast<int>(netlist.yNets.size());
    std::vector<std::uint64_t> inputs(std::size_t{1} << r.inputBits);
    for (std::size_t x = 0; x < inputs.size(); ++x) {
        inputs[x] = x;
    }
    const std::vector<std::uint64_t> ys =
        test::outputsOf(netlist, {r.coefficient, r.signedInput}, inputs);
    bool higherBreaks = false;
    bool lowerBreaks = false;
    for (std::uint64_t x : inputs) {
        const std::int64_t value =
            r.signedInput ? signedValue(x, r.inputBits) : static_cast<std::int64_t>(x);
        const std::int64_t p = value * r.coefficient;
        const std::int64_t y = signedValue(ys[x], width);
        if (!allowed(y, p, r.lowestBit, r.rounding)) {
            return ::testing::AssertionFailure() << "x=" << value << ": y=" << y;
        }
        higherBreaks = higherBreaks || !allowed(y + 1, p, r.lowestBit, r.rounding);
        lowerBreaks = lowerBreaks || !allowed(y - 1, p, r.lowestBit, r.rounding);
    }
    if (!higherBreaks || !lowerBreaks) {
        return ::testing::AssertionFailure() << "one unit further off still passes";
    }
    return ::testing::AssertionSuccess();
}

TEST(OutputBits, HoldEveryRoundedResultAndRefuseALowestBitOutsideTheProduct) {
    struct Case {
        Request request;
        int bits;
    };
    const std::vector<Case> cases = {
        {{16, 12345, true, 0, Rounding::kDown}, 30},
        {{16, 12345, true, 8, Rounding::kDown}, 22},
        {{16, 12345, true, 16, Rounding::kFaithful}, 14},
        {{8, 1, true, 7, Rounding::kDown}, 1},      // -1 or 0
        {{8, 1, true, 7, Rounding::kNearest}, 2},   // -1, 0 or 1
        {{8, 1, false, 7, Rounding::kDown}, 2},     // 0 or 1
        {{8, 1, false, 7, Rounding::kNearest}, 3},  // up to 2
        {{8, 1, false, 7, Rounding::kFaithful}, 3},
        {{4, -8, true, 6, Rounding::kFaithful}, 2},  // 64 / 64: 1, exactly
        {{4, -8, true, 6, Rounding::kNearest}, 2},
        {{4, 7, true, 3, Rounding::kFaithful}, 4},  // -56 ... 49: -7 ... 7
    };
    for (const Case& c : cases) {
        const Request& r = c.request;
        EXPECT_EQ(outputBitsOf(r.inputBits, r.coefficient, r.signedInput, r.lowestBit, r.rounding),
                  c.bits)
            << testing::PrintToString(r);
    }
    const std::vector<Request> refused = {
        {16, 12345, true, -1, Rounding::kDown},
        {16, 12345, true, 30, Rounding::kDown},  // the product has bits 0 ... 29
        {16, 0, true, 1, Rounding::kNearest},    // y = 0 has bit 0 alone
        {32, -(std::int64_t{1} << 31), true, 63, Rounding::kDown},
    };
    for (const Request& r : refused) {
        EXPECT_THROW(
            outputBitsOf(r.inputBits, r.coefficient, r.signedInput, r.lowestBit, r.rounding),
            std::invalid_argument)
            << testing::PrintToString(r);
        EXPECT_THROW(sizedCandidates("MULT", {r.inputBits, r.coefficient, r.signedInput, false,
                                              r.lowestBit, r.rounding}),
                     std::invalid_argument)
            << testing::PrintToString(r);
    }
}

// Widths 4, 7, 8 and 12; K of 0, +-1, a power of two and random ones; L at 0, 1, the
// middle and the top bit of the product; the three roundings and both modes.
std::vector<Request> sweep() {
    std::vector<Request> requests;
    const std::vector<std::pair<int, std::vector<std::int64_t>>> coefficients = {
        {4, {0, 1, -1, 4, 5, -6}},
        {7, {1, -1, -64, 77, -43}},
        {8, {-1, 16, 181, -115, 3000}},
        {12, {1, -2048, 1234, -77, 12345}},
    };
    for (const auto& [bits, values] : coefficients) {
        for (std::int64_t k : values) {
            for (bool signedInput : {true, false}) {
                const int whole = productBits(bits, k, signedInput);
                std::vector<int> lowest = {0, 1, whole / 2, whole - 1};
                std::erase_if(lowest, [&](int l) { return l >= whole; });
                for (int l : std::set<int>(lowest.begin(), lowest.end())) {
                    for (Rounding rounding :
                         {Rounding::kDown, Rounding::kNearest, Rounding::kFaithful}) {
                        requests.push_back({bits, k, signedInput, l, rounding});
                    }
                }
            }
        }
    }
    return requests;
}

class RoundedRequests : public testing::TestWithParam<Request> {};

TEST_P(RoundedRequests, GiveTheRoundedResultForEveryXInBothFormsAndStyles) {
    const Request& r = GetParam();
    for (SizedForm form : {SizedForm::kTables, SizedForm::kSignedDigits}) {
        for (bool pipelined : {false, true}) {
            const std::string what = std::string(form == SizedForm::kTables ? "tables" : "digits") +
                                     (pipelined ? " R" : " C");
            const Architecture built = buildSizedForm(
                "MULT",
                {r.inputBits, r.coefficient, r.signedInput, pipelined, r.lowestBit, r.rounding},
                form);
            const MultiplierNetlist& netlist = built.netlist;
            ASSERT_EQ(
                static_cast<int>(netlist.yNets.size()),
                outputBitsOf(r.inputBits, r.coefficient, r.signedInput, r.lowestBit, r.rounding))
                << what;
            ASSERT_TRUE(rounds(netlist, r)) << what;
            ASSERT_TRUE(test::crossesTheStageCount(netlist, test::ConstantOutputs::kAllowed))
                << what;
            // Every unit the placer moves is in use, and no instance is left out of one.
            ASSERT_NO_THROW(readPlacementUnits(netlist, built.groups)) << what;
        }
    }
}

std::string requestName(const testing::TestParamInfo<Request>& info) {
    const Request& r = info.param;
    return std::to_string(r.inputBits) + "x" + (r.coefficient < 0 ? "m" : "") +
           std::to_string(r.coefficient < 0 ? -r.coefficient : r.coefficient) +
           (r.signedInput ? "S" : "U") + "_L" + std::to_string(r.lowestBit) + "_" +
           nameOf(r.rounding);
}

INSTANTIATE_TEST_SUITE_P(Table, RoundedRequests, testing::ValuesIn(sweep()), requestName);

// The cheapest way, placed as the generator places it, keeps the slice and carry rules
// with the bits y does not need dropped from its chains.
TEST(RoundedRequests, PlaceWithinTheSliceAndCarryRules) {
    for (const Request& r : std::vector<Request>{{12, 1234, true, 6, Rounding::kDown},
                                                 {12, -77, false, 9, Rounding::kNearest},
                                                 {12, 12345, true, 12, Rounding::kFaithful}}) {
        for (bool pipelined : {false, true}) {
            Architecture way = sizedCandidates("MULT", {r.inputBits, r.coefficient, r.signedInput,
                                                        pipelined, r.lowestBit, r.rounding})
                                   .front();
            placeInOwnRegion(way.netlist, way.groups, generatedDesignSettings());
            EXPECT_TRUE(test::keepsTheSliceAndCarryRules(way.netlist)) << testing::PrintToString(r);
            EXPECT_TRUE(rounds(way.netlist, r)) << testing::PrintToString(r);
        }
    }
}

// What the generator gives for a lowest bit or a rounding alone: the multiplier sized to
// K, y as wide as outputBitsOf says.
TEST(GenerateMultiplier, TakesTheSizedWayForALowestBitOrARounding) {
    GenerationRequest request;
    request.inputBits = 12;
    request.coefficientBits = 12;
    request.coefficient = -77;
    request.lowestBit = 4;
    request.rounding = Rounding::kNearest;
    EXPECT_EQ(generateMultiplier(request, "TAP").outputBits,
              outputBitsOf(12, -77, true, 4, Rounding::kNearest));
    request.lowestBit = 0;
    request.rounding = Rounding::kFaithful;
    EXPECT_EQ(generateMultiplier(request, "TAP").outputBits, productBits(12, -77, true));
}

// The counts of the cheapest way, pipelined: the bits below L, their sum bits and
// registers, go; for a faithful result the table bits below the cut go as well.
TEST(RoundedLutCounts, AreHeldForTheDroppedBits) {
    struct Case {
        std::int64_t coefficient;
        int lowestBit;
        Rounding rounding;
        int luts;
        int dffs;
        int slices;
        int stages;
    };
    const std::vector<Case> cases = {
        {-77, 0, Rounding::kDown, 51, 93, 47, 3},
        {-77, 8, Rounding::kDown, 51, 75, 42, 3},
        {-77, 16, Rounding::kDown, 51, 67, 42, 3},
        {-77, 8, Rounding::kNearest, 54, 100, 56, 6},
        {-77, 16, Rounding::kNearest, 53, 84, 51, 6},
        {-77, 8, Rounding::kFaithful, 43, 73, 38, 3},
        {-77, 16, Rounding::kFaithful, 19, 33, 18, 3},
        {12345, 0, Rounding::kDown, 64, 138, 69, 4},
        {12345, 8, Rounding::kDown, 64, 117, 61, 4},
        {12345, 16, Rounding::kDown, 64, 99, 56, 4},
        {12345, 8, Rounding::kNearest, 71, 119, 63, 4},
        {12345, 16, Rounding::kNearest, 66, 117, 66, 5},
        {12345, 8, Rounding::kFaithful, 61, 117, 60, 4},
        {12345, 16, Rounding::kFaithful, 46, 82, 42, 4},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.coefficient) + " L" +
                                 std::to_string(c.lowestBit) + " " + nameOf(c.rounding);
        const Architecture way =
            sizedCandidates("MULT", {16, c.coefficient, true, true, c.lowestBit, c.rounding})
                .front();
        EXPECT_EQ(costOf(way).luts, c.luts) << what;
        EXPECT_EQ(test::countOf(way.netlist, CellKind::kDff), c.dffs) << what;
        EXPECT_EQ(costOf(way).slices, c.slices) << what;
        EXPECT_EQ(way.netlist.stages, c.stages) << what;
    }
}

}  // namespace
}  // namespace coefgen::generator
