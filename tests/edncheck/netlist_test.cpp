// Loading a netlist: the fixtures connect, and what the reading, the ports, the
// properties and the wiring break is named, one failure a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include "edncheck/check_helpers.h"
#include "edncheck/fixture_netlist.h"
#include "edncheck/wording.h"

namespace coefgen::edncheck::test {
namespace {

// A LUT4 with every input on the GND net, its output on `output` (a new net if empty).
void addLut(FixtureNetlist& netlist, const std::string& name, const std::string& output,
            const std::string& place = "R1C1.S1") {
    // The INIT of 0000 and the grounded inputs make the cell complete in itself, so what a caller
    // changes afterwards is what breaks. Calls that leave out the place share slice R1C1.S1, where
    // the LUT4 limit of a slice also counts them.
    netlist.instances.push_back({name, "LUT4", "init", "0000", place});
    for (const char* input : {"I0", "I1", "I2", "I3"}) {
        // The GND net is looked up by its driver pin, G of gnd0, not by a net name, so the fixture
        // must still have that pin on a net when this runs.
        netlist.netJoining(instancePin("G", "gnd0")).pins.push_back(instancePin(input, name));
    }
    // The new net is called after the instance, "ring_a" giving "ring_a_out", and callers rely on
    // that name to find it again. It has a driver but no load until they add one.
    if (output.empty()) {
        netlist.nets.push_back({name + "_out", {instancePin("O", name)}});
    } else {
        // `output` may refer to a name held inside the netlist's own nets, as TwoDrivers passes
        // it. This branch adds a pin but no net before the lookup, which leaves that name where it
        // is.
        netlist.net(output).pins.push_back(instancePin("O", name));
    }
}

// Replaces the first occurrence only. A `from` that is absent fails the test but does not stop it,
// and the text comes back unchanged; without that check a changed fixture would turn an edit into
// a silent no-op.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A netlist of a template's widths is that template unless coefgen's generator wrote it:
// a multiplier sized to K can have an 8-bit x and a 16-bit y and still be generated, with
// a pipeline of its own depth.
TEST(NetlistLoading, AGeneratedNetlistOfATemplatesWidthsIsNoTemplate) {
    // The widths and the wiring stay the same through the loop and only the program name varies,
    // so the name alone decides the outcome. The last pair shows that the comparison is
    // case-sensitive: "COEFGEN" still counts as a template.
    const std::string text = pipelined8().text(false);
    for (const auto& [program, isTemplate] :
         {std::pair{"fixture", true}, std::pair{"coefgen-templategen", true},
          std::pair{"coefgen", false}, std::pair{"COEFGEN", true}}) {
        const Checked checked = checkText(
            replaced(text, "(program \"fixture\")", std::string("(program \"") + program + "\")"));
        // The identity is dereferenced on the next line, so a missing one must end the test here.
        ASSERT_TRUE(checked.loaded.identity) << program;
        EXPECT_EQ(checked.loaded.identity->isTemplate(), isTemplate) << program;
    }
}

TEST(NetlistLoading, CorrectFixturesConnect) {
    for (const auto& netlist : {combinatorial8(), pipelined8()}) {
        // Each fixture is read with both line endings, which must make no difference to the
        // failures or to the identity.
        for (bool crlf : {false, true}) {
            Checked checked = checkText(netlist.text(crlf));
            // `joined` ends each failure with a newline, so an empty string means there was none,
            // and a mismatch prints the failures themselves.
            EXPECT_EQ(joined(checked.failures), "");
            EXPECT_TRUE(checked.loaded.netlist);
            ASSERT_TRUE(checked.loaded.identity);
            EXPECT_EQ(checked.loaded.identity->templateName(),
                      netlist.pipelined ? "KCM8R" : "KCM8C");
        }
    }
}

// Both keywords and names are recased. The instance references become LUT while the declarations
// keep lut, so the netlist connects only if names are matched without regard to case. The blank in
// "(instance " keeps that pair from touching "(instanceRef".
TEST(NetlistLoading, KeywordsAndNamesInOtherCasesStillPass) {
    std::string text = combinatorial8().text();
    for (auto [from, to] : {std::pair{"(instance ", "(INSTANCE "},
                            {"(portRef ", "(PORTREF "},
                            {"(instanceRef lut", "(InstanceRef LUT"},
                            {"(net ", "(Net "},
                            {"CORVANA", "corvana"},
                            {"(member ", "(MEMBER "}}) {
        // Every occurrence is replaced, unlike in `replaced`. The search is case-sensitive and the
        // new text differs in case, so it cannot match again and the loop ends; both texts have
        // the same length, so nothing after them moves.
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
            text.replace(at, std::string(from).size(), to);
        }
    }
    Checked checked = checkText(text);
    EXPECT_EQ(joined(checked.failures), "");
}

// One way to break a correct fixture. `mutate` changes the structure before it is written out,
// `edit` changes the written text for what the structure is not used to express, such as a port's
// direction or a cell's declaration. Either may be null.
struct Violation {
    // Also the name of the generated test, so it must be unique and made of letters and digits.
    const char* label;
    // Picks the starting fixture: the pipelined one if true, which has the clk net that a register
    // needs, else the combinatorial one.
    bool pipelined;
    std::function<void(FixtureNetlist&)> mutate;
    std::function<std::string(std::string)> edit;  // on the text, after `mutate`
    const char* message;                           // one of the failures
};

class LoadingFailures : public ::testing::TestWithParam<Violation> {};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Violation. Without it a failing case would be printed as raw bytes.
void PrintTo(const Violation& v, std::ostream* out) {
    *out << v.label;
}

TEST_P(LoadingFailures, AreNamed) {
    const Violation& v = GetParam();
    FixtureNetlist netlist = v.pipelined ? pipelined8() : combinatorial8();
    // A null entry becomes an empty std::function, and calling that would throw, hence the test
    // before each call.
    if (v.mutate) {
        v.mutate(netlist);
    }
    std::string text = netlist.text();
    if (v.edit) {
        text = v.edit(text);
    }
    Checked checked = checkText(text);
    std::string failures = joined(checked.failures);
    // One break may cause further failures, so the message need only be among them. The added
    // newline ties it to the end of a line: a message that is merely the beginning of a longer
    // failure does not pass.
    EXPECT_NE(failures.find(std::string(v.message) + "\n"), std::string::npos) << failures;
}

// Line numbers in the messages count lines of the fixture's text, so a change to its layout moves
// them; the edits here insert no line breaks and leave them valid. A bus member counts from the
// left end of its range: member 0 of x(7:0) is x(7), and member 3 of y(15:0) is y(12), as 15 - 3 =
// 12.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, LoadingFailures,
    ::testing::Values(
        Violation{"TwoDrivers", false,
                  [](FixtureNetlist& n) { addLut(n, "extra", n.netJoining(instancePin("O", "lut3")).name); },
                  nullptr, "net n12 has two drivers: lut3.O, extra.O"},
        Violation{"UndrivenInput", false,
                  [](FixtureNetlist& n) { n.removePin(instancePin("I2", "lut5")); }, nullptr,
                  "input I2 of instance lut5 is not connected"},
        Violation{"InputOnTwoNets", false,
                  [](FixtureNetlist& n) {
                      // The pin keeps its old net and gains the one that lut0 drives, so it ends
                      // up on two.
                      n.netJoining(instancePin("O", "lut0")).pins.push_back(instancePin("I3", "lut7"));
                  },
                  nullptr, "input I3 of instance lut7 is on two nets"},
        Violation{"UndrivenNet", false,
                  [](FixtureNetlist& n) { n.removePin(instancePin("O", "lut2")); }, nullptr,
                  "net n11 has no driver"},
        Violation{"UnknownCell", false,
                  [](FixtureNetlist& n) { n.instance("lut4").cell = "LUT5"; }, nullptr,
                  "instance lut4 uses unknown cell LUT5 of library CORVANA (line 50)"},
        Violation{"UnknownPin", false, nullptr,
                  [](std::string t) {
                      return replaced(t, instancePin("I1", "lut0"), instancePin("I9", "lut0"));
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
                      // The slice of lut0 already holds two LUT4, so moving one more there gives
                      // the three of the message.
                      n.instance("lut30").place = n.instance("lut0").place;
                  },
                  nullptr, "slice R1C1.S0 holds 3 LUT4 (at most 2 fit)"},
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
                      // The port x is already declared ahead of y. The capital X counts as the
                      // same port because names are compared without regard to case.
                      return replaced(t, "(port (array (rename y",
                                      "(port X (direction INPUT)) (port (array (rename y");
                  },
                  "port X is declared twice (line 35)"},
        Violation{"UnusedInputBit", false,
                  [](FixtureNetlist& n) { n.removePin("(portRef (member x 0))"); }, nullptr,
                  "input x(7) drives nothing"},
        Violation{"UndrivenOutputBit", false,
                  [](FixtureNetlist& n) { n.removePin("(portRef (member y 3))"); }, nullptr,
                  "output y(12) is not driven"},
        Violation{"CombinationalLoop", false,
                  [](FixtureNetlist& n) {
                      // Two LUTs are built with an output net each, then each takes the other's
                      // output as I0. The I0 pins must leave the GND net before they join the new
                      // nets: otherwise they would be on two nets, and a later removal could take
                      // out the new connection.
                      addLut(n, "ring_a", "");
                      addLut(n, "ring_b", "");
                      n.removePin(instancePin("I0", "ring_a"));
                      n.removePin(instancePin("I0", "ring_b"));
                      n.net("ring_a_out").pins.push_back(instancePin("I0", "ring_b"));
                      n.net("ring_b_out").pins.push_back(instancePin("I0", "ring_a"));
                  },
                  nullptr, "combinational loop through ring_b, ring_a"},
        Violation{"RegisterFeedback", true,
                  [](FixtureNetlist& n) {
                      // The path runs from fb through D and Q of fbreg back to I0 of fb. A
                      // register breaks the combinational path, so this loop gets a message of its
                      // own. The LUT and the register sit together in a slice named explicitly,
                      // away from the default one.
                      addLut(n, "fb", "", "R7C1.S1");
                      n.instances.push_back({"fbreg", "DFF", "", "", "R7C1.S1"});
                      n.removePin(instancePin("I0", "fb"));
                      n.net("fb_out").pins.push_back(instancePin("D", "fbreg"));
                      // The register's clock joins the net of the clk port, which is why this case
                      // starts from the pipelined fixture.
                      n.netJoining("(portRef clk)").pins.push_back(instancePin("C", "fbreg"));
                      n.nets.push_back({"fb_back", {instancePin("Q", "fbreg"), instancePin("I0", "fb")}});
                  },
                  nullptr, "register feedback loop through fbreg, fb; a pipeline runs forward only"},
        Violation{"DesignNameNoIdentifier", false,
                  [](FixtureNetlist& n) { n.designName = "D/2ND"; }, nullptr,
                  "the design name D/2ND is no EDIF identifier (a letter, then letters, digits "
                  "or _)"}),
    [](const auto& info) { return std::string(info.param.label); });

struct InitCase {
    const char* name;
    const char* init;
    const char* message;  // one of the failures
};

// A separate suite from LoadingFailures because its cases differ only in the INIT text of one LUT.
class PlaceholderBit : public ::testing::TestWithParam<InitCase> {};

void PrintTo(const InitCase& c, std::ostream* out) {
    *out << c.name;
}

// Product bits run 0 ... 23: a text naming bit 23 is a placeholder left unfilled, one
// naming bit 24 is no placeholder (the program leaves it as it stands) and only a bad
// word.
TEST_P(PlaceholderBit, IsNamedForWhatItIs) {
    const InitCase& c = GetParam();
    FixtureNetlist netlist = combinatorial8();
    netlist.instance("lut9").init = c.init;
    const std::string failures = joined(checkText(netlist.text()).failures);
    // The wording matters here, since both outcomes are failures of the same INIT: the whole
    // message up to its newline tells an unfilled placeholder from a bad word.
    EXPECT_NE(failures.find(std::string(c.message) + "\n"), std::string::npos) << failures;
}

// "0123" is also four hexadecimal digits, so having the form of a good INIT must not hide a
// placeholder. "1 24" lies one past the last bit and its blank makes it a bad word.
INSTANTIATE_TEST_SUITE_P(
    AtTheLastBit, PlaceholderBit,
    ::testing::Values(
        InitCase{"Bit23", "1 23", "LUT4 lut9 still holds the init placeholder \"1 23\""},
        InitCase{"OddBit23", "0123", "LUT4 lut9 still holds the init placeholder \"0123\""},
        InitCase{"Bit24", "1 24",
                 "LUT4 lut9 has a bad INIT \"1 24\" (wanted four upper-case hexadecimal "
                 "digits)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- ports beyond x, y and clk

// Another port is one failure, however wide, and joins nothing: a 4096-bit one unused
// leaves the netlist as it was, and one that drives a cell leaves that cell's net with
// no driver, so no model ever names a port that it does not declare.
TEST(NetlistLoading, AnUnexpectedPortIsOneFailureAndJoinsNothing) {
    const std::string wide = replaced(combinatorial8().text(), "(port (array (rename y",
                                      "(port (array rst 4096) (direction INPUT)) "
                                      "(port (array (rename y");
    const Checked unused = checkText(wide);
    // The whole text is compared, not searched, so a second failure, say one for each of the 4096
    // bits, would be caught.
    EXPECT_EQ(joined(unused.failures), "the design cell has an unexpected port rst\n");
    // The netlist is still delivered despite the failure, because the extra port left the wiring
    // intact.
    EXPECT_TRUE(unused.loaded.netlist);

    FixtureNetlist driving = combinatorial8();
    // I3 leaves its old net first, so that from_rst is the only net it is on and no failure about
    // two nets gets mixed in.
    driving.removePin(instancePin("I3", "lut0"));
    driving.nets.push_back({"from_rst", {"(portRef rst)", instancePin("I3", "lut0")}});
    const Checked driven =
        checkText(replaced(driving.text(), "(port (array (rename y",
                           "(port rst (direction INPUT)) (port (array (rename y"));
    // The port's pin is dropped from the net but I3 stays on it, so the net is reported as
    // undriven and the input is not reported as unconnected.
    EXPECT_EQ(joined(driven.failures),
              "the design cell has an unexpected port rst\nnet from_rst has no driver\n");
    // Here the wiring itself is broken, so no netlist is delivered, in contrast to the unused port
    // above.
    EXPECT_FALSE(driven.loaded.netlist);
}

// A rule broken many times shows its first failures and counts the rest: 30 LUT4 on no
// net leave 120 inputs unconnected, beside one failure of another kind.
TEST(NetlistLoading, ManyFailuresOfOneKindAreCappedAndCounted) {
    FixtureNetlist netlist = combinatorial8();
    for (int k = 0; k < 30; ++k) {
        // Each LUT gets a column of its own, R9C1 to R9C30, so no slice is overfull and the
        // unconnected inputs stay the only failures these cells cause.
        netlist.instances.push_back({"loose" + std::to_string(k), "LUT4", "init", "0000",
                                     "R9C" + std::to_string(k + 1) + ".S0"});
    }
    // This supplies the failure of another kind, which must neither use up the cap of the repeated
    // kind nor be counted in its remainder.
    netlist.instance("lut0").place = "R0C1.S0";
    const std::vector<std::string> failures = checkText(netlist.text()).failures;
    // One bad PLACE, the shown inputs and the closing count line. The size is asserted because the
    // indexing below would otherwise run past the end of a shorter list.
    ASSERT_EQ(failures.size(), 1 + FailureLines::kShownOfAKind + 1) << joined(failures);
    EXPECT_EQ(failures[0], "instance lut0 has a malformed PLACE \"R0C1.S0\" (wanted RrCc.Ss)");
    EXPECT_EQ(failures[1], "input I0 of instance loose0 is not connected");
    // Inputs come in order, four to a LUT, so I3 of loose4 is number 4 * 4 + 4 = 20. This line
    // therefore holds only with a cap of 20; another value of the constant needs another name
    // here.
    EXPECT_EQ(failures[FailureLines::kShownOfAKind],
              "input I3 of instance loose4 is not connected");
    // The remainder is 120 - 20 = 100, so it too depends on the cap.
    EXPECT_EQ(failures.back(), "... and 100 more failures of this kind");
}

}  // namespace
}  // namespace coefgen::edncheck::test
