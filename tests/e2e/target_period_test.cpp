// Targets of the table found apart from the search, through the real programs: coefgen
// reports the table's stage count and a period no longer than the table's, and edncheck
// proves the netlist for every x and at the table's period.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/target_periods.h"
#include "support/process.h"
#include "support/requests.h"

namespace coefgen {
namespace {

using test::TargetPeriod;

class TargetPeriodRun : public testing::TestWithParam<TargetPeriod> {};

TEST_P(TargetPeriodRun, IsTheShallowestProvedAtItsPeriod) {
    const TargetPeriod& t = GetParam();
    test::TempDir dir;
    std::vector<std::string> arguments =
        test::requestArguments(t.inputBits, true, t.coefficient, t.signedInput, "gen");
    arguments.insert(arguments.end(), {"--period", test::nanoseconds(t.target)});
    std::string report;
    const test::RunResult check =
        test::generateAndProve(dir, arguments,
                               {"--coefficient", std::to_string(t.coefficient), "--input",
                                t.signedInput ? "S" : "U", "--period", test::nanoseconds(t.period)},
                               &report);
    EXPECT_EQ(check.exitStatus, 0) << report << check.output;
    EXPECT_NE(check.output.find("\nall checks hold\n"), std::string::npos) << check.output;
    const std::string stages =
        std::to_string(t.stages) + (t.stages == 1 ? " stage, " : " stages, ");
    EXPECT_NE(report.find("The pipeline is the shallowest that meets "), std::string::npos)
        << report;
    EXPECT_NE(report.find(" ns: " + stages), std::string::npos) << report;
}

// The first four rows: 8, 12 and 16 bits, signed and unsigned.
INSTANTIATE_TEST_SUITE_P(Table, TargetPeriodRun,
                         testing::ValuesIn(test::kTargetPeriods.begin(),
                                           test::kTargetPeriods.begin() + 4));

}  // namespace
}  // namespace coefgen
