// The generator's view for the timing analysis against edncheck's: a netlist laid out as
// a template, its tables filled, timed from the model and again from its written text,
// gives the same arrival at every endpoint.
#include "generator/writer/model_timing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edncheck/netlist.h"
#include "edncheck/timing.h"
#include "generator/arithmetic/architecture.h"
#include "generator/placer/picture_marks.h"
#include "generator/placer/placement.h"
#include "generator/writer/edif_writer.h"
#include "report/report.h"

namespace coefgen::generator {
namespace {

// Endpoint name and arrival, in the analysis's order.
std::vector<std::pair<std::string, int>> arrivals(const timing::TimingAnalysis& analysis) {
    std::vector<std::pair<std::string, int>> all;
    for (const timing::TimingEndpoint& endpoint : analysis.endpoints) {
        all.emplace_back(endpoint.name, endpoint.arrival);
    }
    return all;
}

TEST(ModelTiming, GivesEveryEndpointTheArrivalEdncheckFinds) {
    for (const char* name : {"KCM8C", "KCM12R", "KCM16C", "KCM20R"}) {
        const ReportBlock& block = *findReportBlock(name);
        const int width = block.operandSize / kDigitBits;
        Architecture built =
            buildArchitecture(name, {block.operandSize, block.operandSize, block.pipelined},
                              TableContents{-77, true});
        const std::vector<std::string_view> rows(block.pictureRows.begin(),
                                                 block.pictureRows.end());
        placeGroups(built.netlist, built.groups, readPictureMarks(rows, width));
        const timing::TimingAnalysis ours =
            timing::analyseTiming(timingViewOf(built.netlist, width));

        const edncheck::LoadedNetlist loaded =
            edncheck::loadNetlist(edifText(built.netlist, kNetlistForm));
        ASSERT_TRUE(loaded.netlist)
            << name << ": " << (loaded.failures.empty() ? "" : loaded.failures[0]);
        const auto view = edncheck::timingView(*loaded.netlist, width);
        ASSERT_TRUE(view) << name;
        const timing::TimingAnalysis theirs = timing::analyseTiming(*view);
        EXPECT_GT(ours.figure(), 0) << name;
        EXPECT_EQ(arrivals(ours), arrivals(theirs)) << name;
    }
}

}  // namespace
}  // namespace coefgen::generator
