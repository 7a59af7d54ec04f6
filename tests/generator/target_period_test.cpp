// The target period against a table found apart from the search: the pipeline chosen has
// the table's stage count, the fewest that meet the target, and a period within it and no
// longer than the table's.
#include <gtest/gtest.h>

#include "generator/generator.h"
#include "generator/target_periods.h"

namespace coefgen::generator {
namespace {

using test::TargetPeriod;

class TargetPeriodTable : public testing::TestWithParam<TargetPeriod> {};

TEST_P(TargetPeriodTable, GivesTheShallowestPipelineThatMeetsIt) {
    const TargetPeriod& t = GetParam();
    MultiplierRequest request;
    request.operandSize = static_cast<std::int16_t>(t.inputBits);
    request.setCoefficient(static_cast<std::int32_t>(t.coefficient));
    request.inputMode = t.signedInput ? InputMode::kSigned : InputMode::kUnsigned;
    request.style = Style::kPipelined;
    request.targetPeriod = t.target;
    const GeneratedMultiplier made = generateMultiplier(request, "TAP");
    EXPECT_EQ(made.stages, t.stages);
    EXPECT_LE(made.timing, t.target);
    EXPECT_LE(made.timing, t.period);
}

INSTANTIATE_TEST_SUITE_P(Table, TargetPeriodTable, testing::ValuesIn(test::kTargetPeriods));

}  // namespace
}  // namespace coefgen::generator
