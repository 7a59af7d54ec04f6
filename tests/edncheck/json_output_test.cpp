// edncheck --json through the real program: one object that a JSON parser reads, whose
// figures are those of the check's own lines and whose verdicts carry the very failures
// printed on standard error.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "edncheck/edncheck_runs.h"
#include "edncheck/fixture_netlist.h"

namespace coefgen::edncheck::test {
namespace {

using coefgen::test::writeFile;
using json = nlohmann::ordered_json;

// Each check's verdict, in the order of the object.
std::vector<std::string> verdicts(const json& object) {
    std::vector<std::string> found;
    for (const json& check : object["checks"]) {
        found.push_back(check["check"].get<std::string>() + " " +
                        check["verdict"].get<std::string>());
    }
    return found;
}

// The failures of every check, each as edncheck prints it on standard error.
std::string failureLines(const json& object) {
    std::string lines;
    for (const json& check : object["checks"]) {
        for (const json& failure : check["failures"]) {
            lines += "edncheck: " + failure.get<std::string>() + "\n";
        }
    }
    return lines;
}

class EdncheckJson : public ::testing::Test {
  protected:
    void SetUp() override {
        netlist_ = generateWithCoefgen(dir_, {"KCM8R", 8, true, -77, true}, "SCALE");
    }
    TempDir dir_;
    std::filesystem::path netlist_;
};

// A netlist that holds: the spans and the timing figure are those of the check's lines,
// the coefficient and input those it reads, and a constraint met is a check that holds.
TEST_F(EdncheckJson, FiguresAreThoseOfTheLines) {
    const RunResult lines = runEdncheck({netlist_.string(), "--period", "100"});
    ASSERT_EQ(lines.exitStatus, 0) << lines.output;
    const RunResult run = runEdncheck({netlist_.string(), "--period", "100", "--json"}, {}, false);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    const json object = json::parse(run.output);

    std::smatch spans, timing;
    ASSERT_TRUE(std::regex_search(lines.output, spans,
                                  std::regex("spans: largest ([0-9]+), total ([0-9]+)")));
    ASSERT_TRUE(std::regex_search(lines.output, timing, std::regex("timing: period ([0-9.]+) ns")));
    EXPECT_EQ(object["spans"]["largest"], std::stoi(spans[1]));
    EXPECT_EQ(object["spans"]["total"], std::stoi(spans[2]));
    EXPECT_EQ(object["timing"]["kind"], "period");
    EXPECT_DOUBLE_EQ(object["timing"]["ns"].get<double>(), std::stod(timing[1]));
    EXPECT_EQ(object["coefficient"], -77);
    EXPECT_EQ(object["input"], "signed");
    EXPECT_EQ(object["design"], "SCALE");
    EXPECT_EQ(object["template_file"], nullptr);
    // The speed as a number too: the period that 165 MHz allows, up to the picosecond.
    EXPECT_EQ(object["report"], json({{"clbs", 13},
                                      {"slices", 20},
                                      {"speed", "165MHz"},
                                      {"period_ns", 6.061},
                                      {"delay_ns", nullptr}}));
    EXPECT_EQ(verdicts(object),
              (std::vector<std::string>{"netlist holds", "rules holds", "report holds",
                                        "function holds", "constraint holds", "outputs not run"}));
    EXPECT_EQ(object["holds"], true);
}

struct FailingCase {
    const char* name;
    std::vector<std::string> arguments;  // after the netlist
    std::vector<std::string> verdicts;
};

void PrintTo(const FailingCase& c, std::ostream* out) {
    *out << c.name;
}

class EdncheckJsonFailing : public EdncheckJson,
                            public ::testing::WithParamInterface<FailingCase> {};

// The verdict that fails holds the lines of standard error, and nothing else fails.
TEST_P(EdncheckJsonFailing, CarriesTheFailuresPrinted) {
    const FailingCase& c = GetParam();
    std::vector<std::string> arguments = {netlist_.string(), "--json"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const RunResult both = runEdncheck(arguments);  // the failures, then the object
    const RunResult run = runEdncheck(arguments, {}, false);

    EXPECT_EQ(run.exitStatus, 1);
    const json object = json::parse(run.output);
    EXPECT_EQ(verdicts(object), c.verdicts);
    EXPECT_EQ(object["holds"], false);
    const std::string failures = failureLines(object);
    EXPECT_FALSE(failures.empty());
    EXPECT_EQ(both.output, failures + run.output);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EdncheckJsonFailing,
    ::testing::Values(FailingCase{"OtherCoefficient",
                                  {"--coefficient", "5", "--input", "signed"},
                                  {"netlist holds", "rules holds", "report holds", "function fails",
                                   "constraint not run", "outputs not run"}},
                      FailingCase{"MissedPeriod",
                                  {"--period", "1"},
                                  {"netlist holds", "rules holds", "report holds", "function holds",
                                   "constraint fails", "outputs not run"}},
                      FailingCase{"UnwritableFloorplan",
                                  {"--floorplan", "/nowhere/plan.svg"},
                                  {"netlist holds", "rules holds", "report holds", "function holds",
                                   "constraint not run", "outputs fails"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that is no EDIF still gives its object: the netlist check fails, nothing else
// is made, and what the netlist would show is null.
TEST(EdncheckJsonUnread, NoEdifGivesNullsAndOneFailure) {
    TempDir dir;
    writeFile(dir / "CUT.EDN", "(edif CUT\r\n");
    const RunResult run = runEdncheck({"CUT.EDN", "--json"}, dir.path(), false);
    EXPECT_EQ(run.exitStatus, 1);
    const json object = json::parse(run.output);
    EXPECT_EQ(verdicts(object), (std::vector<std::string>{
                                    "netlist fails", "rules not run", "report not run",
                                    "function not run", "constraint not run", "outputs not run"}));
    for (const char* field : {"design", "template", "size", "x_bits", "cells", "spans", "timing"}) {
        EXPECT_EQ(object[field], nullptr) << field;
    }
}

}  // namespace
}  // namespace coefgen::edncheck::test

namespace coefgen::edncheck::test {
namespace {

// A generated multiplier names no template; its widths and measured stages are there, and
// --report gives it the report's figures.
TEST(EdncheckJsonOfAGeneratedMultiplier, NamesNoTemplate) {
    TempDir dir;
    FixtureNetlist netlist = kcmFixture({10, true, 1000, false, {}});
    netlist.designName = "TEN";
    writeFile(dir / "TEN.EDN", netlist.text());
    writeFile(dir / "out.txt",
              "       *     * indicates occupied CLB.\n\n       *     90 CLB (200 slices)\n"
              "\n              Connection details\n\ncomponent TEN is\n"
              "   port (   x: in  std_logic_vector(9 downto 0);\n"
              "              clk: in  std_logic;\n"
              "                y: out std_logic_vector(20 downto 0));\n"
              "   end component;\n");
    const RunResult run =
        runEdncheck({"TEN.EDN", "--json", "--report", "out.txt"}, dir.path(), false);
    const json object = json::parse(run.output);
    EXPECT_TRUE(object["template"].is_null()) << run.output;
    EXPECT_EQ(object["size"], 10);
    EXPECT_EQ(object["x_bits"], 10);
    EXPECT_EQ(object["y_bits"], 21);
    EXPECT_EQ(object["stages"], 3);
    EXPECT_EQ(object["style"], "pipelined");
    EXPECT_EQ(object["report"]["clbs"], 90);
    EXPECT_EQ(object["report"]["slices"], 200);
}

}  // namespace
}  // namespace coefgen::edncheck::test
