// edncheck --floorplan on real files. librsvg renders each drawing, as a viewer would;
// read_floorplan.py reads it with Python's XML parser into what a viewer sees (found by
// where things stand, not by what the drawing says of them), and that is held against
// the netlist and the analyses the check runs: every row and CLB, every slice with its
// index and cells, each carry chain with its head along it, the longest routes with
// their spans, the critical path of the timing analysis with its delay, and a caption
// and names that stay readable.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "device/site.h"
#include "edncheck/carry_rules.h"
#include "edncheck/check_helpers.h"
#include "edncheck/edncheck_runs.h"
#include "edncheck/fixture_netlist.h"
#include "edncheck/floorplan.h"
#include "edncheck/spans.h"
#include "edncheck/timing.h"
#include "edncheck/wording.h"

namespace coefgen::edncheck::test {
namespace {

using coefgen::test::readFile;
using coefgen::test::writeFile;

// One line of the reader: its kind, its fields, and `text`, the rest of the line.
struct Fact {
    std::string kind;
    std::map<std::string, std::string> fields;
    std::string text;

    std::string operator[](const std::string& name) const {
        const auto found = fields.find(name);
        return found == fields.end() ? "" : found->second;
    }
};

struct Drawing {
    std::vector<Fact> facts;

    std::vector<Fact> all(const std::string& kind) const {
        std::vector<Fact> found;
        std::copy_if(facts.begin(), facts.end(), std::back_inserter(found),
                     [&](const Fact& fact) { return fact.kind == kind; });
        return found;
    }
    std::vector<std::string> texts(const std::string& kind) const {
        std::vector<std::string> found;
        for (const Fact& fact : all(kind)) {
            found.push_back(fact.text);
        }
        return found;
    }
    std::string caption() const {
        std::string joined;
        for (const std::string& line : texts("caption")) {
            joined += (joined.empty() ? "" : " ") + line;
        }
        return joined;
    }
};

Drawing parsed(const std::string& output) {
    Drawing drawing;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        Fact fact;
        const auto textAt = line.find(" text=");
        if (textAt != std::string::npos) {
            fact.text = line.substr(textAt + 6);
            line.erase(textAt);
        }
        std::istringstream words(line);
        words >> fact.kind;
        for (std::string word; words >> word;) {
            const auto equals = word.find('=');
            fact.fields[word.substr(0, equals)] =
                equals == std::string::npos ? "" : word.substr(equals + 1);
        }
        drawing.facts.push_back(std::move(fact));
    }
    return drawing;
}

std::vector<std::string> sorted(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    return items;
}

std::string cellText(const SliceSite& site, const std::string& name) {
    return device::placeText(site) + ":" + name;
}

// The marks edncheck draws a netlist on: its template's picture, when it has one.
std::set<ClbSite> marksOf(const LoadedNetlist& loaded) {
    if (!loaded.identity) {
        return {};
    }
    return figuresFromPicture(findReportBlock(loaded.identity->templateName())->pictureRows)->marks;
}

void expectGrid(const Drawing& drawing, const Netlist& netlist, const std::set<ClbSite>& marks) {
    int rows = 1;
    int columns = 1;
    for (const auto& site : netlist.sites) {
        if (site) {
            rows = std::max(rows, site->row);
            columns = std::max(columns, site->column);
        }
    }
    for (const ClbSite& mark : marks) {
        rows = std::max(rows, mark.first);
        columns = std::max(columns, mark.second);
    }
    std::vector<std::string> expectedClbs;
    std::vector<std::string> expectedRows;
    for (int row = 1; row <= rows; ++row) {
        expectedRows.push_back("R" + std::to_string(row) + " R" + std::to_string(row));
        for (int column = 1; column <= columns; ++column) {
            expectedClbs.push_back(
                device::clbText(row, column) +
                (marks.empty() || marks.count({row, column}) ? " marked" : " dashed"));
        }
    }
    std::vector<std::string> clbs;
    for (const Fact& clb : drawing.all("clb")) {
        EXPECT_EQ(clb["title"], clb["at"]) << "a CLB drawn out of its place";
        clbs.push_back(clb["at"] + (clb.fields.count("marked") ? " marked" : " dashed"));
    }
    EXPECT_EQ(sorted(clbs), sorted(expectedClbs));
    std::vector<std::string> rowLabels;
    for (const Fact& label : drawing.all("row-label")) {
        rowLabels.push_back(label["at"] + " " + label.text);
    }
    EXPECT_EQ(sorted(rowLabels), sorted(expectedRows));
}

void expectSlices(const Drawing& drawing, const Netlist& netlist, const std::set<ClbSite>& marks) {
    std::map<std::string, std::vector<std::string>> expected;
    std::map<std::string, SliceSite> siteOf;
    for (std::size_t i = 0; i < netlist.design.instances.size(); ++i) {
        if (const auto& site = netlist.sites[i]) {
            expected[device::placeText(*site)].push_back(netlist.design.instances[i].name);
            siteOf[device::placeText(*site)] = *site;
        }
    }
    std::map<std::string, std::vector<std::string>> drawn;
    std::set<std::string> insideOutlines;
    std::vector<Fact> outsideSlices;
    for (const Fact& slice : drawing.all("slice")) {
        const std::string title = slice["title"];
        ASSERT_EQ(siteOf.count(title), 1u) << "a slice drawn that holds nothing: " << title;
        const SliceSite& site = siteOf[title];
        EXPECT_EQ(slice["in"], device::clbText(site.row, site.column)) << title;
        EXPECT_EQ(slice["side"], "S" + std::to_string(site.slice)) << title;
        EXPECT_EQ(slice["index"], "S" + std::to_string(site.slice)) << title;
        std::vector<std::string> cells;
        std::istringstream names(slice.text);
        for (std::string line; std::getline(names, line, '|');) {
            cells.push_back(line.substr(line.find(' ') + 1));  // the name after the cell's kind
        }
        drawn[title] = sorted(cells);
        if (!marks.empty() && marks.count(clbOf(site)) == 0) {
            outsideSlices.push_back(slice);
        } else {
            insideOutlines.insert(slice["outline"]);
        }
    }
    for (auto& [site, cells] : expected) {
        cells = sorted(cells);
    }
    EXPECT_EQ(drawn, expected);
    EXPECT_LE(insideOutlines.size(), 1u) << "slices within the marks outlined alike";
    for (const Fact& slice : outsideSlices) {
        EXPECT_EQ(insideOutlines.count(slice["outline"]), 0u)
            << slice["title"] << " is outside the marks and not outlined so";
    }
    EXPECT_NE(drawing.caption().find(plural(expected.size(), "slice") + ", " +
                                     plural(carryChains(netlist).size(), "carry chain") + " ("),
              std::string::npos)
        << drawing.caption();
}

void expectChains(const Drawing& drawing, const Netlist& netlist) {
    std::vector<std::string> expected;
    for (const auto& chain : carryChains(netlist)) {
        std::vector<std::string> slices;
        for (int mux : chain) {
            const std::string site = device::placeText(*netlist.sites[mux]);
            if (slices.empty() || slices.back() != site) {
                slices.push_back(site);
            }
        }
        std::string joined;
        for (const auto& site : slices) {
            joined += (joined.empty() ? "" : ",") + site;
        }
        expected.push_back(joined + " head at " + slices.back() + " turned 0");
    }
    std::vector<std::string> drawn;
    for (const Fact& chain : drawing.all("chain")) {
        drawn.push_back(chain["slices"] + " head at " + chain["head-at"] + " turned " +
                        chain["head"]);
    }
    EXPECT_EQ(sorted(drawn), sorted(expected)) << "each chain from its first bit, its head "
                                                  "pointing along its last stretch (0 degrees)";
}

void expectRoutes(const Drawing& drawing, const Netlist& netlist) {
    std::vector<std::string> expected;
    for (const NetSpan& net : routeSpans(netlist).nets) {
        if (net.span == 0 || expected.size() == static_cast<std::size_t>(kDrawnRoutes)) {
            break;
        }
        expected.push_back(
            cellText(*netlist.sites[net.driver], netlist.design.instances[net.driver].name) +
            " to " +
            cellText(*netlist.sites[net.farthestLoad],
                     netlist.design.instances[net.farthestLoad].name) +
            ", span " + std::to_string(net.span) + ", off the boxes yes");
    }
    std::vector<std::string> drawn;
    for (const Fact& route : drawing.all("route")) {
        drawn.push_back(route["from"] + " to " + route["to"] + ", span " + route.text +
                        ", off the boxes " + route["off-boxes"]);
    }
    EXPECT_EQ(drawn, expected);
}

// The corners of the critical path as the analysis gives it: from the left edge in the
// row of x's first load, or from the launching register, through every cell in turn, to
// the capturing register or to the right edge in the row of y's driver.
void expectCriticalPath(const Drawing& drawing, const Netlist& netlist,
                        const std::set<ClbSite>& marks) {
    int pictureWidth = 0;
    for (const ClbSite& mark : marks) {
        pictureWidth = std::max(pictureWidth, mark.second);
    }
    const auto view = timingView(netlist, pictureWidth);
    ASSERT_TRUE(view);
    const TimingAnalysis analysis = analyseTiming(*view);
    ASSERT_TRUE(analysis.critical);
    const TimingPath& path = *analysis.critical;
    std::vector<std::string> expected;
    int lastRow = 0;
    for (const TimingStep& step : path.steps) {
        if (step.cell < 0) {
            continue;
        }
        const TimingCell& cell = view->cells[step.cell];
        if (expected.empty() && path.steps.front().cell < 0) {
            expected.push_back("left-edge row " + std::to_string(cell.site.row));
        }
        const std::string corner = cellText(cell.site, cell.name);
        if (expected.empty() || expected.back() != corner) {
            expected.push_back(corner);
        }
        lastRow = cell.site.row;
    }
    if (path.to.cell < 0) {
        expected.push_back("right-edge row " + std::to_string(lastRow));
    }
    std::vector<std::string> drawn;
    for (const Fact& corner : drawing.all("corner")) {
        drawn.push_back(corner["at"] + (corner.fields.count("row") ? " row " + corner["row"] : ""));
    }
    EXPECT_EQ(drawn, expected);
    const auto critical = drawing.all("critical");
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_EQ(critical[0].text, nanoseconds(analysis.figure()));
    EXPECT_EQ(critical[0]["off-boxes"], "yes");
    EXPECT_NE(drawing.caption().find(path.from + " to " + path.to.name + ", " +
                                     (analysis.pipelined ? "period " : "delay ") +
                                     nanoseconds(analysis.figure())),
              std::string::npos)
        << drawing.caption();
}

// Everything the drawing of a netlist shows, against what the check finds in it.
void expectDrawingShows(const Drawing& drawing, const std::string& netlistText) {
    const Checked checked = checkText(netlistText);
    ASSERT_TRUE(checked.loaded.netlist);
    const Netlist& netlist = checked.netlist();
    const std::set<ClbSite> marks = marksOf(checked.loaded);
    expectGrid(drawing, netlist, marks);
    expectSlices(drawing, netlist, marks);
    expectChains(drawing, netlist);
    expectRoutes(drawing, netlist);
    expectCriticalPath(drawing, netlist, marks);
    EXPECT_EQ(drawing.texts("overflow"), std::vector<std::string>{}) << "texts cut off";
    EXPECT_EQ(drawing.texts("unmasked"), std::vector<std::string>{}) << "names lines may cross";
    EXPECT_EQ(drawing.all("names-over-lines").at(0).fields.count("yes"), 1u);
}

class Floorplans : public ::testing::Test {
  protected:
    // Draws the netlist in `dir_`, renders the drawing with librsvg and reads it back.
    Drawing drawn(const std::filesystem::path& netlist, int exitStatus = 0) {
        RunResult run =
            runEdncheck({netlist.string(), "-q", "--floorplan", "plan.svg"}, dir_.path());
        EXPECT_EQ(run.exitStatus, exitStatus) << run.output;
        RunResult render = runShell("rsvg-convert plan.svg -o plan.png", dir_.path());
        EXPECT_EQ(render.exitStatus, 0)
            << render.output << "rsvg-convert is missing or refuses the drawing; "
            << "tools/install-test-tools installs it";
        EXPECT_EQ(readFile(dir_ / "plan.png").substr(1, 3), "PNG");
        RunResult read = runShell("python3 " COEFGEN_FLOORPLAN_READER " plan.svg", dir_.path());
        EXPECT_EQ(read.exitStatus, 0) << read.output << "python3 cannot read the drawing";
        return parsed(read.output);
    }

    Drawing drawn(const FixtureNetlist& netlist, int exitStatus) {
        writeFile(dir_ / "TEST.EDN", netlist.text());
        return drawn(dir_ / "TEST.EDN", exitStatus);
    }

    TempDir dir_;
};

TEST_F(Floorplans, FixturesShowWhatTheNetlistHolds) {
    // The 20-bit fixture in one column crowds its registers (exit status 1); it is drawn
    // all the same.
    const struct {
        FixtureNetlist netlist;
        int exitStatus;
    } cases[] = {
        {combinatorial8(), 0}, {pipelined8(), 0}, {kcmFixture({20, true, -5, true, {}}), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.netlist.operandSize) + (c.netlist.pipelined ? "R" : "C"));
        expectDrawingShows(drawn(c.netlist, c.exitStatus), c.netlist.text());
    }
}

// Four LUT4s: a in R1C1.S0 feeds b one CLB to the right and c in its own CLB, c feeds d
// beside it; b and d drive y(0) and y(1). One route leaves its CLB, and only it is drawn.
TEST_F(Floorplans, OnlyRoutesThatLeaveTheirClbAreDrawn) {
    FixtureNetlist netlist;
    netlist.instances = {{"gnd", "GND", "", "", ""},
                         {"a", "LUT4", "init", "6666", "R1C1.S0"},
                         {"b", "LUT4", "init", "6666", "R1C2.S0"},
                         {"c", "LUT4", "init", "6666", "R1C1.S1"},
                         {"d", "LUT4", "init", "6666", "R1C1.S1"}};
    netlist.nets = {
        {"n_x0", {"(portRef (member x 7))", instancePin("I0", "a")}},
        {"n_a", {instancePin("O", "a"), instancePin("I0", "b"), instancePin("I0", "c")}},
        {"n_c", {instancePin("O", "c"), instancePin("I0", "d")}},
        {"n_b", {instancePin("O", "b"), "(portRef (member y 15))"}},
        {"n_d", {instancePin("O", "d"), "(portRef (member y 14))"}},
        {"n_gnd", {instancePin("G", "gnd")}}};
    for (const char* lut : {"a", "b", "c", "d"}) {
        for (const char* input : {"I1", "I2", "I3"}) {
            netlist.nets.back().pins.push_back(instancePin(input, lut));
        }
    }
    for (int member = 0; member < 14; ++member) {
        netlist.nets.back().pins.push_back("(portRef (member y " + std::to_string(member) + "))");
    }
    const Drawing drawing = drawn(netlist, 1);  // no multiplier, and off the picture's marks
    expectDrawingShows(drawing, netlist.text());
    EXPECT_EQ(drawing.all("route").size(), 1u);
}

void renameInstance(FixtureNetlist& netlist, const std::string& from, const std::string& to) {
    netlist.instance(from).name = to;
    const std::string reference = "(instanceRef " + from + ")";
    for (FixtureNet& net : netlist.nets) {
        for (std::string& pin : net.pins) {
            if (const auto at = pin.find(reference); at != std::string::npos) {
                pin.replace(at, reference.size(), "(instanceRef " + to + ")");
            }
        }
    }
}

// Names that XML must escape, a title wider than the grid, and a slice outside the
// picture's marks in a row of its own.
TEST_F(Floorplans, NamesToEscapeAWideTitleAndASliceOutsideTheMarks) {
    FixtureNetlist netlist = combinatorial8();
    renameInstance(netlist, "lut3", "&lut3");
    netlist.nets.front().name = "&n0";
    const std::string moved = netlist.instance("&lut3").place;
    for (auto& instance : netlist.instances) {
        if (instance.place == moved) {
            instance.place = "R7C2.S1";
        }
    }
    // A name longer than the grid is wide, so that the title widens the canvas.
    const auto file = dir_ / ("a&b<c>" + std::string(80, 'x') + ".EDN");
    writeFile(file, netlist.text());
    const Drawing drawing = drawn(file, 1);  // the CLBs differ from the marks
    expectDrawingShows(drawing, netlist.text());
    EXPECT_EQ(drawing.texts("title"), std::vector<std::string>{"TEST (" + file.string() + ")"});
}

// A chain that breaks the rules is still one arrow, through the slices it visits.
TEST_F(Floorplans, AChainOutOfLineIsStillOneArrow) {
    FixtureNetlist netlist = combinatorial8();
    for (auto& instance : netlist.instances) {
        if (instance.place == "R5C2.S1") {
            instance.place = "R5C1.S1";
        }
    }
    const Drawing drawing = drawn(netlist, 1);  // the carry rules fail, the drawing is written
    EXPECT_EQ(drawing.all("chain").size(), 1u);
    expectDrawingShows(drawing, netlist.text());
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

// The narrow plans, whose captions outrun their grids, and the widest.
TEST_F(Floorplans, ShippedTemplates) {
    const Generated cases[] = {{"KCM8C", 8, false, -77, true},
                               {"KCM8R", 8, true, 100, false},
                               {"KCM12R", 12, true, -311, true},
                               {"KCM20R", 20, true, -311, true}};
    for (const Generated& c : cases) {
        SCOPED_TRACE(c.templateName);
        const auto netlist = generateWithCoefgen(dir_, c, "MULT");
        const Drawing drawing = drawn(netlist);
        expectDrawingShows(drawing, readFile(netlist));
        if (c.templateName == "KCM20R") {
            // The picture's marks are shaded; the two rows of column 1 it leaves out are not.
            const auto clbs = drawing.all("clb");
            EXPECT_EQ(clbs.size(), 70u);
            EXPECT_EQ(std::count_if(clbs.begin(), clbs.end(),
                                    [](const Fact& clb) { return clb.fields.count("dashed"); }),
                      2);
            EXPECT_EQ(drawing.all("slice").size(), 132u);
        }
    }
}

}  // namespace
}  // namespace coefgen::edncheck::test
