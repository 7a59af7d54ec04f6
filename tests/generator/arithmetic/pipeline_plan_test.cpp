// Pipelines sized to K under a stage budget, and the target period that chooses among
// them: each netlist still x * K with every path balanced and the carry rules kept; the
// chosen one meets its target with the fewest stages that can; a target no pipeline
// reaches is refused with the shortest period there is.
#include "generator/arithmetic/pipeline_plan.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "generator/arithmetic/sized_multiplier.h"
#include "generator/generator.h"
#include "generator/model_checks.h"
#include "generator/placer/placement.h"

namespace coefgen::generator {
namespace {

struct Request {
    int inputBits;
    std::int64_t coefficient;
    bool signedInput;
};

const std::vector<Request> kRequests = {
    {12, 12345, true},
    {16, 12345, true},
    {20, -77, true},
    {13, 0x2B5D3, false},
};

std::string nameOf(const Request& r) {
    return std::to_string(r.inputBits) + " x " + std::to_string(r.coefficient) +
           (r.signedInput ? " S" : " U");
}

void PrintTo(const Request& r, std::ostream* out) {
    *out << nameOf(r);
}

// Budgets from the shortest stage to past the longest: every plan multiplies, keeps
// its paths balanced and, placed, the slice and carry rules.
TEST(StageBudgets, GiveBalancedMultipliersThatKeepTheCarryRules) {
    for (const Request& r : kRequests) {
        for (int budget : {estimatedShortestStage(), 8000, 1 << 30}) {
            const std::string what = nameOf(r) + " budget " + std::to_string(budget);
            for (Architecture& way : sizedCandidates(
                     "MULT", {r.inputBits, r.coefficient, r.signedInput, true}, {budget})) {
                MultiplierNetlist& netlist = way.netlist;
                ASSERT_TRUE(test::multiplies(netlist, {r.coefficient, r.signedInput},
                                             test::sampleInputs(r.inputBits)))
                    << what;
                ASSERT_TRUE(test::crossesTheStageCount(netlist, test::ConstantOutputs::kAllowed))
                    << what;
                EXPECT_GE(netlist.stages, 1) << what;
                placeInOwnRegion(netlist, way.groups, generatedDesignSettings());
                ASSERT_TRUE(test::keepsTheSliceAndCarryRules(netlist)) << what;
            }
        }
    }
}

// A budget past every path leaves one stage, the product's; the shortest splits chains.
TEST(StageBudgets, SplitLongChainsIntoMoreStages) {
    const SizedRequest request{16, 12345, true, true};
    const int loose = sizedCandidates("MULT", request, {1 << 30}).front().netlist.stages;
    const int tight =
        sizedCandidates("MULT", request, {estimatedShortestStage()}).front().netlist.stages;
    EXPECT_EQ(loose, 1);
    EXPECT_GT(tight, 3);
}

MultiplierRequest periodRequest(const Request& r, int target) {
    MultiplierRequest request;
    request.operandSize = static_cast<std::int16_t>(r.inputBits);
    request.setCoefficient(static_cast<std::int32_t>(r.coefficient));
    request.inputMode = r.signedInput ? InputMode::kSigned : InputMode::kUnsigned;
    request.style = Style::kPipelined;
    request.fitCoefficient = true;
    request.targetPeriod = target;
    return request;
}

// The shortest period of the request: what a target no pipeline reaches is told.
int fastestOf(const Request& r) {
    try {
        generateMultiplier(periodRequest(r, 1000), "TAP");
    } catch (const UnreachablePeriod& e) {
        EXPECT_NE(std::string(e.what()).find(" ns"), std::string::npos) << e.what();
        return e.fastest;
    }
    ADD_FAILURE() << nameOf(r) << ": a period of 1 ns is reached";
    return 0;
}

class TargetPeriod : public testing::TestWithParam<Request> {};

TEST_P(TargetPeriod, IsMetByTheShallowestPipelineThatCan) {
    const Request& r = GetParam();
    const int fastest = fastestOf(r);
    ASSERT_GT(fastest, estimatedShortestStage()) << nameOf(r);
    const int untargeted = generateMultiplier(periodRequest(r, 0), "TAP").timing;
    for (int target : {100000, 2 * fastest, (fastest + untargeted) / 2, fastest}) {
        const std::string what = nameOf(r) + " at " + std::to_string(target) + " ps";
        const GeneratedMultiplier made = generateMultiplier(periodRequest(r, target), "TAP");
        EXPECT_LE(made.timing, target) << what;
        EXPECT_GE(made.stages, 1) << what;
        EXPECT_GT(fastestWithStages(periodRequest(r, target), made.stages - 1), target)
            << what << ", " << made.stages << " stages";
        EXPECT_NE(made.edifText.find("(port clk"), std::string::npos) << what;
    }
    EXPECT_THROW(generateMultiplier(periodRequest(r, fastest - 50), "TAP"), UnreachablePeriod)
        << nameOf(r);
}

INSTANTIATE_TEST_SUITE_P(Requests, TargetPeriod, testing::ValuesIn(kRequests));

}  // namespace
}  // namespace coefgen::generator
