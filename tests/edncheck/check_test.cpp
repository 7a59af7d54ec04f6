// The rules of a connected netlist beyond its connections (the carry rules have their
// own test): how DFFs are clocked, the pipeline's depth, and the report's figures.
#include "edncheck/check.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "edncheck/check_helpers.h"
#include "edncheck/fixture_netlist.h"

namespace coefgen::edncheck::test {
namespace {

struct RuleCase {
    const char* label;
    bool pipelined;
    std::function<void(FixtureNetlist&)> mutate;
    const char* message;  // the one failure
};

class RuleViolations : public ::testing::TestWithParam<RuleCase> {};

void PrintTo(const RuleCase& c, std::ostream* out) {
    *out << c.label;
}

TEST_P(RuleViolations, AreNamed) {
    const RuleCase& c = GetParam();
    FixtureNetlist netlist = c.pipelined ? pipelined8() : combinatorial8();
    c.mutate(netlist);
    Checked checked = checkText(netlist.text());
    ASSERT_TRUE(checked.loaded.netlist) << joined(checked.failures);
    EXPECT_EQ(joined(checked.failures), std::string(c.message) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RuleViolations,
    ::testing::Values(
        RuleCase{"DffInStyleC", false,
                 [](FixtureNetlist& n) {
                     n.instances.push_back({"stray", "DFF", "", "", "R6C2.S1"});
                     n.nets.front().pins.push_back(instancePin("D", "stray"));
                     n.nets.front().pins.push_back(instancePin("C", "stray"));
                 },
                 "a combinatorial design (no clk port) holds one DFF: stray"},
        RuleCase{
            "UnclockedDff", true,
            [](FixtureNetlist& n) {
                n.removePin(instancePin("C", "reg4"));
                n.netJoining(instancePin("G", "gnd0")).pins.push_back(instancePin("C", "reg4"));
            },
            "one DFF not clocked by clk: reg4"},
        RuleCase{"ClockAsData", true,
                 [](FixtureNetlist& n) {
                     n.removePin(instancePin("I3", "lut0"));
                     n.netJoining("(portRef clk)").pins.push_back(instancePin("I3", "lut0"));
                 },
                 "clk drives input I3 of instance lut0, which is no DFF clock"}),
    [](const auto& info) { return std::string(info.param.label); });

// A register skipped on one bit's path: y(0) taken straight from the first stage.
TEST(PipelineDepth, UnequalRegisterDepthIsCaught) {
    FixtureNetlist netlist = pipelined8();
    FixtureNet& output = netlist.netJoining("(portRef (member y 15))");
    netlist.removePin("(portRef (member y 15))");
    std::string lastRegister;
    for (const auto& p : output.pins) {
        if (p.find("(portRef Q ") == 0) {
            lastRegister = p.substr(std::string("(portRef Q (instanceRef ").size());
            lastRegister.resize(lastRegister.size() - 2);
        }
    }
    ASSERT_FALSE(lastRegister.empty());
    netlist.netJoining(instancePin("D", lastRegister)).pins.push_back("(portRef (member y 15))");
    Checked checked = checkText(netlist.text());
    EXPECT_EQ(joined(checked.failures),
              "paths from x to y(0) cross 1 DFF; every path must cross 2\n");
    EXPECT_FALSE(checked.pipelineBalanced);
}

// The DFF whose Q drives the portRef form `pin`.
std::string registerDriving(FixtureNetlist& netlist, const std::string& pin) {
    const std::string q = "(portRef Q (instanceRef ";
    for (const auto& p : netlist.netJoining(pin).pins) {
        if (p.rfind(q, 0) == 0) {
            return p.substr(q.size(), p.size() - q.size() - 2);
        }
    }
    return "";
}

// A template's stage count is the catalogue's: a register level added after every bit of
// y, or the last one skipped, leaves each path as deep as the others but fails.
TEST(PipelineDepth, ATemplateIsHeldToTheStageCountOfItsCatalogue) {
    for (const bool added : {true, false}) {
        SCOPED_TRACE(added ? "added" : "removed");
        FixtureNetlist netlist = pipelined8();
        for (int member = 0; member < 16; ++member) {
            const std::string y = "(portRef (member y " + std::to_string(member) + "))";
            if (added) {
                const std::string extra = "extra" + std::to_string(member);
                netlist.instances.push_back(
                    {extra, "DFF", "", "", "R" + std::to_string(20 + member) + "C9.S0"});
                netlist.netJoining(y).pins.push_back(instancePin("D", extra));
                netlist.netJoining("(portRef clk)").pins.push_back(instancePin("C", extra));
                netlist.removePin(y);
                netlist.nets.push_back({extra + "_q", {instancePin("Q", extra), y}});
            } else {
                const std::string last = registerDriving(netlist, y);
                ASSERT_FALSE(last.empty()) << y;
                netlist.removePin(y);
                netlist.netJoining(instancePin("D", last)).pins.push_back(y);
            }
        }
        Checked checked = checkText(netlist.text());
        ASSERT_TRUE(checked.loaded.netlist) << joined(checked.failures);
        EXPECT_EQ(checked.netlist().stageCount, 2);
        const std::string failures = joined(checked.failures);
        EXPECT_NE(failures.find(std::string(" cross ") + (added ? "3 DFFs" : "1 DFF") +
                                "; every path must cross 2\n"),
                  std::string::npos)
            << failures;
        EXPECT_FALSE(checked.pipelineBalanced);
    }
}

TEST(ReportFigures, ReadFromThePictures) {
    auto figures8r = figuresFromPicture(coefgen::findReportBlock("KCM8R")->pictureRows);
    ASSERT_TRUE(figures8r);
    EXPECT_EQ(figures8r->clbCount, 13);
    EXPECT_EQ(figures8r->sliceCount, 20);
    EXPECT_EQ(figures8r->marks.size(), 13u);
    EXPECT_EQ(figures8r->marks.count({7, 1}), 1u);
    EXPECT_EQ(figures8r->marks.count({7, 2}), 0u);
    auto figures12c = figuresFromPicture(coefgen::findReportBlock("KCM12C")->pictureRows);
    EXPECT_EQ(figures12c->sliceCount, 42);  // "Slices" with a capital S
    EXPECT_EQ(figures12c->marks.count({9, 3}), 1u);
    EXPECT_EQ(figures12c->marks.count({9, 2}), 0u);
    auto figures20r = figuresFromPicture(coefgen::findReportBlock("KCM20R")->pictureRows);
    EXPECT_EQ(figures20r->clbCount, 66);
    EXPECT_EQ(figures20r->marks.size(), 68u);  // the picture, not the text, counts
}

TEST(ReportFigures, OccupiedClbsMustBeTheMarks) {
    auto figures = *figuresFromPicture(coefgen::findReportBlock("KCM8C")->pictureRows);
    FixtureNetlist netlist = combinatorial8();
    EXPECT_EQ(joined(compareWithReport(checkText(netlist.text()).loaded.resources, figures)), "");
    netlist.instance("xor2").place = "R7C1.S0";  // below the picture
    netlist.instance("lut2").place = "R7C1.S1";
    for (const auto& instance : netlist.instances) {
        if (instance.place.rfind("R6C2.", 0) == 0) {
            netlist.instance(instance.name).place = "R6C1.S1";
        }
    }
    EXPECT_EQ(joined(compareWithReport(checkText(netlist.text()).loaded.resources, figures)),
              "the netlist uses 19 slices, but the report allows 18\n"
              "occupied CLBs that the picture does not mark: R7C1\n"
              "CLBs marked in the picture that hold no instance: R6C2\n");
}

TEST(ReportFigures, UsedSlicesWithinTheFigure) {
    auto figures = *figuresFromPicture(coefgen::findReportBlock("KCM8C")->pictureRows);
    figures.sliceCount = 17;
    Checked checked = checkText(combinatorial8().text());
    EXPECT_EQ(checked.loaded.resources.slices, 18);
    EXPECT_EQ(joined(compareWithReport(checked.loaded.resources, figures)),
              "the netlist uses 18 slices, but the report allows 17\n");
}

}  // namespace
}  // namespace coefgen::edncheck::test
