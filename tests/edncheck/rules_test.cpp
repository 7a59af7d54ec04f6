#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "edncheck/check_helpers.h"
#include "edncheck/fixture_netlist.h"

namespace coefgen::edncheck::test {
namespace {

FixtureNetlist combinatorial8() {
    return kcmFixture({8, false, 100, true, picturedClbs("KCM8C")});
}

FixtureNetlist pipelined8() {
    return kcmFixture({8, true, -77, false, picturedClbs("KCM8R")});
}

FixtureNet& netWithPin(FixtureNetlist& netlist, const std::string& pin) {
    for (auto& net : netlist.nets) {
        if (std::find(net.pins.begin(), net.pins.end(), pin) != net.pins.end()) {
            return net;
        }
    }
    throw std::out_of_range("no net joins " + pin);
}

void removePin(FixtureNetlist& netlist, const std::string& pin) {
    auto& pins = netWithPin(netlist, pin).pins;
    pins.erase(std::find(pins.begin(), pins.end(), pin));
}

std::string pin(const std::string& name, const std::string& instance) {
    return "(portRef " + name + " (instanceRef " + instance + "))";
}

// A LUT4 with every input on the GND net, its output on `output` (a new net if empty).
void addLut(FixtureNetlist& netlist, const std::string& name, const std::string& output,
            const std::string& place = "R1C1.S1") {
    netlist.instances.push_back({name, "LUT4", "init", "0000", place});
    for (const char* input : {"I0", "I1", "I2", "I3"}) {
        netWithPin(netlist, pin("G", "gnd0")).pins.push_back(pin(input, name));
    }
    if (output.empty()) {
        netlist.nets.push_back({name + "_out", {pin("O", name)}});
    } else {
        netlist.net(output).pins.push_back(pin("O", name));
    }
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

TEST(EdnRules, CorrectFixturesPass) {
    for (const auto& netlist : {combinatorial8(), pipelined8()}) {
        for (bool crlf : {false, true}) {
            Checked checked = checkText(netlist.text(crlf));
            EXPECT_EQ(joined(checked.failures), "");
            EXPECT_TRUE(checked.loaded.netlist);
            ASSERT_TRUE(checked.loaded.identity);
            EXPECT_EQ(checked.loaded.identity->templateName(),
                      netlist.pipelined ? "KCM8R" : "KCM8C");
        }
    }
}

TEST(EdnRules, KeywordsAndNamesInOtherCasesStillPass) {
    std::string text = combinatorial8().text();
    for (auto [from, to] : {std::pair{"(instance ", "(INSTANCE "},
                            {"(portRef ", "(PORTREF "},
                            {"(instanceRef lut", "(InstanceRef LUT"},
                            {"(net ", "(Net "},
                            {"CORVANA", "corvana"},
                            {"(member ", "(MEMBER "}}) {
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
            text.replace(at, std::string(from).size(), to);
        }
    }
    Checked checked = checkText(text);
    EXPECT_EQ(joined(checked.failures), "");
}

struct Violation {
    const char* label;
    bool pipelined;
    std::function<void(FixtureNetlist&)> mutate;
    std::function<std::string(std::string)> edit;  // on the text, after `mutate`
    const char* message;                           // one of the failures
};

class EdnRuleViolations : public ::testing::TestWithParam<Violation> {};

void PrintTo(const Violation& v, std::ostream* out) {
    *out << v.label;
}

TEST_P(EdnRuleViolations, AreNamed) {
    const Violation& v = GetParam();
    FixtureNetlist netlist = v.pipelined ? pipelined8() : combinatorial8();
    if (v.mutate) {
        v.mutate(netlist);
    }
    std::string text = netlist.text();
    if (v.edit) {
        text = v.edit(text);
    }
    Checked checked = checkText(text);
    std::string failures = joined(checked.failures);
    EXPECT_NE(failures.find(std::string(v.message) + "\n"), std::string::npos) << failures;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, EdnRuleViolations,
    ::testing::Values(
        Violation{"TwoDrivers", false,
                  [](FixtureNetlist& n) { addLut(n, "extra", netWithPin(n, pin("O", "lut3")).name); },
                  nullptr, "net n12 has two drivers: lut3.O, extra.O"},
        Violation{"UndrivenInput", false,
                  [](FixtureNetlist& n) { removePin(n, pin("I2", "lut5")); }, nullptr,
                  "input I2 of instance lut5 is not connected"},
        Violation{"InputOnTwoNets", false,
                  [](FixtureNetlist& n) {
                      netWithPin(n, pin("O", "lut0")).pins.push_back(pin("I3", "lut7"));
                  },
                  nullptr, "input I3 of instance lut7 is on two nets"},
        Violation{"UndrivenNet", false,
                  [](FixtureNetlist& n) { removePin(n, pin("O", "lut2")); }, nullptr,
                  "net n11 has no driver"},
        Violation{"UnknownCell", false,
                  [](FixtureNetlist& n) { n.instance("lut4").cell = "LUT5"; }, nullptr,
                  "instance lut4 uses unknown cell LUT5 of library CORVANA (line 50)"},
        Violation{"UnknownPin", false, nullptr,
                  [](std::string t) {
                      return replaced(t, pin("I1", "lut0"), pin("I9", "lut0"));
                  },
                  "net n2 joins pin I9 that cell LUT4 of instance lut0 lacks (line 196)"},
        Violation{"LowerCaseInit", false,
                  [](FixtureNetlist& n) { n.instance("lut1").init = "cc66"; }, nullptr,
                  "LUT4 lut1 has a bad INIT \"cc66\" (wanted four upper-case hexadecimal digits)"},
        Violation{"LongInit", false,
                  [](FixtureNetlist& n) { n.instance("lut1").init = "0CC66"; }, nullptr,
                  "LUT4 lut1 has a bad INIT \"0CC66\" (wanted four upper-case hexadecimal digits)"},
        Violation{"MissingInit", false,
                  [](FixtureNetlist& n) { n.instance("lut1").initKeyword = ""; }, nullptr,
                  "LUT4 lut1 has no INIT"},
        Violation{"LeftoverPlaceholder", false,
                  [](FixtureNetlist& n) { n.instance("lut9").init = "0109"; }, nullptr,
                  "LUT4 lut9 still holds the init placeholder \"0109\""},
        Violation{"LeftoverPlaceholderWithBlank", false,
                  [](FixtureNetlist& n) { n.instance("lut20").init = "2 08"; }, nullptr,
                  "LUT4 lut20 still holds the init placeholder \"2 08\""},
        Violation{"MissingPlace", false,
                  [](FixtureNetlist& n) { n.instance("mux3").place = ""; }, nullptr,
                  "instance mux3 has no PLACE"},
        Violation{"MalformedPlace", false,
                  [](FixtureNetlist& n) { n.instance("xor0").place = "R0C1.S0"; }, nullptr,
                  "instance xor0 has a malformed PLACE \"R0C1.S0\" (wanted RrCc.Ss)"},
        Violation{"SliceTwo", false,
                  [](FixtureNetlist& n) { n.instance("lut2").place = "R1C1.S2"; }, nullptr,
                  "instance lut2 has a malformed PLACE \"R1C1.S2\" (wanted RrCc.Ss)"},
        Violation{"PlacedGround", false,
                  [](FixtureNetlist& n) { n.instance("gnd0").place = "R1C1.S0"; }, nullptr,
                  "instance gnd0 (GND) occupies no site but carries PLACE"},
        Violation{"OverfullSlice", false,
                  [](FixtureNetlist& n) {
                      n.instance("lut30").place = n.instance("lut0").place;
                  },
                  nullptr, "slice R1C1.S0 holds 3 LUT4 (at most 2 fit)"},
        Violation{"DffInStyleC", false,
                  [](FixtureNetlist& n) {
                      n.instances.push_back({"stray", "DFF", "", "", "R6C2.S1"});
                      n.nets.front().pins.push_back(pin("D", "stray"));
                      n.nets.front().pins.push_back(pin("C", "stray"));
                  },
                  nullptr, "a combinatorial design (no clk port) holds one DFF: stray"},
        Violation{"OutputTooWide", false, nullptr,
                  [](std::string t) { return replaced(t, "\"y(15:0)\") 16", "\"y(64:0)\") 65"); },
                  "port y has 65 bits; x * K of 32-bit x and a 32-bit K needs at most 64"},
        Violation{"OperandTooWide", false, nullptr,
                  [](std::string t) { return replaced(t, "\"x(7:0)\") 8", "\"x(32:0)\") 33"); },
                  "port x has 33 bits; an operand size is 4 ... 32 bits"},
        Violation{"BusNotRenamed", false, nullptr,
                  [](std::string t) { return replaced(t, "(rename x \"x(7:0)\")", "x"); },
                  "port x must be an array renamed \"x(7:0)\""},
        Violation{"ExtraPort", false, nullptr,
                  [](std::string t) {
                      return replaced(t, "(port (array (rename y",
                                      "(port rst (direction INPUT)) (port (array (rename y");
                  },
                  "the design cell has an unexpected port rst"},
        Violation{"PrimitiveWithWrongPin", false, nullptr,
                  [](std::string t) {
                      return replaced(t, "(port P (direction OUTPUT))", "(port Q (direction INPUT))");
                  },
                  "cell VCC of library CORVANA has no port Q (line 24)"},
        Violation{"PrimitiveLackingPin", false, nullptr,
                  [](std::string t) { return replaced(t, " (port CI (direction INPUT))", ""); },
                  "cell CARRY_MUX of library CORVANA lacks port CI (line 12)"},
        Violation{"PrimitivePinTurned", false, nullptr,
                  [](std::string t) {
                      return replaced(t, "(port G (direction OUTPUT))", "(port G (direction INPUT))");
                  },
                  "cell GND of library CORVANA gives port G the wrong direction (it is an OUTPUT) "
                  "(line 21)"},
        Violation{"ForeignPrimitive", false, nullptr,
                  [](std::string t) { return replaced(t, "(cell VCC ", "(cell BUFG "); },
                  "library CORVANA declares cell BUFG, which is not a Corvana primitive (line 24)"},
        Violation{"NoPrimitiveLibrary", false, nullptr,
                  [](std::string t) { return replaced(t, "(external CORVANA", "(external XLIB"); },
                  "the file has no external library CORVANA"},
        Violation{"RepeatedPort", false, nullptr,
                  [](std::string t) {
                      return replaced(t, "(port (array (rename y",
                                      "(port X (direction INPUT)) (port (array (rename y");
                  },
                  "port X is declared twice (line 35)"},
        Violation{"UnusedInputBit", false,
                  [](FixtureNetlist& n) { removePin(n, "(portRef (member x 0))"); }, nullptr,
                  "input x(7) drives nothing"},
        Violation{"UndrivenOutputBit", false,
                  [](FixtureNetlist& n) { removePin(n, "(portRef (member y 3))"); }, nullptr,
                  "output y(12) is not driven"},
        Violation{"CombinationalLoop", false,
                  [](FixtureNetlist& n) {
                      addLut(n, "ring_a", "");
                      addLut(n, "ring_b", "");
                      removePin(n, pin("I0", "ring_a"));
                      removePin(n, pin("I0", "ring_b"));
                      n.net("ring_a_out").pins.push_back(pin("I0", "ring_b"));
                      n.net("ring_b_out").pins.push_back(pin("I0", "ring_a"));
                  },
                  nullptr, "combinational loop through ring_b, ring_a"},
        Violation{"UnclockedDff", true,
                  [](FixtureNetlist& n) {
                      removePin(n, pin("C", "reg4"));
                      netWithPin(n, pin("G", "gnd0")).pins.push_back(pin("C", "reg4"));
                  },
                  nullptr, "one DFF not clocked by clk: reg4"},
        Violation{"ClockAsData", true,
                  [](FixtureNetlist& n) {
                      removePin(n, pin("I3", "lut0"));
                      netWithPin(n, "(portRef clk)").pins.push_back(pin("I3", "lut0"));
                  },
                  nullptr, "clk drives input I3 of instance lut0, which is no DFF clock"},
        Violation{"RegisterFeedback", true,
                  [](FixtureNetlist& n) {
                      addLut(n, "fb", "", "R7C1.S1");
                      n.instances.push_back({"fbreg", "DFF", "", "", "R7C1.S1"});
                      removePin(n, pin("I0", "fb"));
                      n.net("fb_out").pins.push_back(pin("D", "fbreg"));
                      netWithPin(n, "(portRef clk)").pins.push_back(pin("C", "fbreg"));
                      n.nets.push_back({"fb_back", {pin("Q", "fbreg"), pin("I0", "fb")}});
                  },
                  nullptr, "register feedback loop through fbreg, fb; a pipeline runs forward only"},
        Violation{"DesignNameNoIdentifier", false,
                  [](FixtureNetlist& n) { n.designName = "D/2ND"; }, nullptr,
                  "the design name D/2ND is no EDIF identifier (a letter, then letters, digits "
                  "or _)"},
        Violation{"TwentyBitsWithoutClock", false, nullptr,
                  [](std::string) { return kcmFixture({20, false, 5, true, {}}).text(); },
                  "a 20-bit design is always pipelined, but it has no clk port"}),
    [](const auto& info) { return std::string(info.param.label); });

// A register skipped on one bit's path: y(0) taken straight from the first stage.
TEST(EdnRules, UnequalRegisterDepthIsCaught) {
    FixtureNetlist netlist = pipelined8();
    FixtureNet& output = netWithPin(netlist, "(portRef (member y 15))");
    removePin(netlist, "(portRef (member y 15))");
    std::string lastRegister;
    for (const auto& p : output.pins) {
        if (p.find("(portRef Q ") == 0) {
            lastRegister = p.substr(std::string("(portRef Q (instanceRef ").size());
            lastRegister.resize(lastRegister.size() - 2);
        }
    }
    ASSERT_FALSE(lastRegister.empty());
    netWithPin(netlist, pin("D", lastRegister)).pins.push_back("(portRef (member y 15))");
    Checked checked = checkText(netlist.text());
    EXPECT_EQ(joined(checked.failures),
              "paths from x to y(0) cross 1 DFFs; every path must cross 2\n");
    EXPECT_FALSE(checked.pipelineBalanced);
}

TEST(EdnReportFigures, ReadFromThePictures) {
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

TEST(EdnReportFigures, OccupiedClbsMustBeTheMarks) {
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

TEST(EdnReportFigures, UsedSlicesWithinTheFigure) {
    auto figures = *figuresFromPicture(coefgen::findReportBlock("KCM8C")->pictureRows);
    figures.sliceCount = 17;
    Checked checked = checkText(combinatorial8().text());
    EXPECT_EQ(checked.loaded.resources.slices, 18);
    EXPECT_EQ(joined(compareWithReport(checked.loaded.resources, figures)),
              "the netlist uses 18 slices, but the report allows 17\n");
}

}  // namespace
}  // namespace coefgen::edncheck::test
