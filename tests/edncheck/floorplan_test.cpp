// edncheck --floorplan on real files: the picture renders, and it holds one box per used
// slice, one arrow per carry chain and the longest routes.
#include <gtest/gtest.h>

#include <string>

#include "edncheck/check_helpers.h"
#include "edncheck/edncheck_runs.h"
#include "edncheck/fixture_netlist.h"
#include "edncheck/floorplan.h"

namespace coefgen::edncheck::test {
namespace {

using coefgen::test::readFile;
using coefgen::test::writeFile;

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

class Floorplans : public ::testing::Test {
  protected:
    // Draws the netlist in `dir_` and renders the drawing with librsvg, as a viewer would.
    std::string drawn(const std::filesystem::path& netlist, int exitStatus = 0) {
        RunResult run =
            runEdncheck({netlist.string(), "-q", "--floorplan", "plan.svg"}, dir_.path());
        EXPECT_EQ(run.exitStatus, exitStatus) << run.output;
        RunResult render = runShell("rsvg-convert plan.svg -o plan.png", dir_.path());
        EXPECT_EQ(render.exitStatus, 0)
            << render.output << "rsvg-convert is missing or refuses the drawing; "
            << "tools/install-test-tools installs it";
        EXPECT_EQ(readFile(dir_ / "plan.png").substr(1, 3), "PNG");
        return readFile(dir_ / "plan.svg");
    }

    void expectShapes(const std::string& svg, const Checked& checked, int chains) {
        EXPECT_EQ(occurrences(svg, "class=\"slice\""),
                  static_cast<std::size_t>(checked.loaded.resources.slices));
        EXPECT_EQ(occurrences(svg, "class=\"chain\""), static_cast<std::size_t>(chains));
        EXPECT_EQ(occurrences(svg, "class=\"route\""), static_cast<std::size_t>(kDrawnRoutes));
    }

    TempDir dir_;
};

TEST_F(Floorplans, FixturesShowEverySliceChainAndLongRoute) {
    // The 20-bit fixture in one column crowds its registers (exit status 1); it is drawn
    // all the same.
    const struct {
        KcmRequest request;
        int chains;
        int exitStatus;
    } cases[] = {{{8, false, 100, true, picturedClbs("KCM8C")}, 1, 0},
                 {{20, true, -5, true, {}}, 4, 1}};
    for (const auto& c : cases) {
        const std::string text = kcmFixture(c.request).text();
        writeFile(dir_ / "TEST.EDN", text);
        const std::string svg = drawn(dir_ / "TEST.EDN", c.exitStatus);
        expectShapes(svg, checkText(text), c.chains);
    }
}

// A chain that breaks the rules is still one arrow, through the slices it visits.
TEST_F(Floorplans, AChainOutOfLineIsStillOneArrow) {
    FixtureNetlist netlist = combinatorial8();
    for (auto& instance : netlist.instances) {
        if (instance.place == "R5C2.S1") {
            instance.place = "R5C1.S1";
        }
    }
    writeFile(dir_ / "BENT.EDN", netlist.text());
    RunResult run = runEdncheck({"BENT.EDN", "-q", "--floorplan", "plan.svg"}, dir_.path());
    EXPECT_EQ(run.exitStatus, 1);  // the carry rules fail, the drawing is written all the same
    const std::string svg = readFile(dir_ / "plan.svg");
    EXPECT_EQ(occurrences(svg, "class=\"chain\""), 1u);
    EXPECT_EQ(occurrences(svg, "class=\"slice\""),
              static_cast<std::size_t>(checkText(netlist.text()).loaded.resources.slices));
}

// A netlist whose wiring fails has no connections to draw; that is said, and no file is
// left behind.
TEST_F(Floorplans, NoneOfANetlistThatDoesNotConnect) {
    FixtureNetlist netlist = combinatorial8();
    netlist.nets.erase(netlist.nets.begin() + 3);
    writeFile(dir_ / "CUT.EDN", netlist.text());
    RunResult run = runEdncheck({"CUT.EDN", "-q", "--floorplan", "plan.svg"}, dir_.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.output.find("edncheck: no floorplan is drawn of a netlist that fails its "
                              "wiring or INIT checks\n"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "plan.svg"));
}

TEST_F(Floorplans, AFileThatCannotBeWrittenIsAFailure) {
    writeFile(dir_ / "TEST.EDN", combinatorial8().text());
    RunResult run = runEdncheck({"TEST.EDN", "-q", "--floorplan", "missing/plan.svg"}, dir_.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output,
              "edncheck: missing/plan.svg: the floorplan cannot be written: No such file or "
              "directory\n");
}

TEST_F(Floorplans, AShippedTemplate) {
    const auto netlist = generateWithCoefgen(dir_, {"KCM20R", 20, true, -311, true}, "MULT");
    const std::string svg = drawn(netlist);
    expectShapes(svg, checkText(readFile(netlist)), 4);
    // The picture's marks are outlined; the two rows of column 1 it leaves out are not.
    EXPECT_EQ(occurrences(svg, "class=\"clb\""), 70u);
    EXPECT_EQ(occurrences(svg, "stroke-dasharray"), 2u);
}

}  // namespace
}  // namespace coefgen::edncheck::test
