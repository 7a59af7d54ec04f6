// The edncheck command run as a designer runs it: real files, piped and at a terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "edncheck/check_helpers.h"
#include "edncheck/edncheck_runs.h"
#include "edncheck/fixture_netlist.h"
#include "support/manual_text.h"

namespace coefgen::edncheck::test {
namespace {

namespace fs = std::filesystem;
using coefgen::test::manualSection;
using coefgen::test::optionsIn;
using coefgen::test::readFile;
using coefgen::test::writeFile;

// Fixture for the tests that put netlists of their own on disk. GoogleTest builds a new object for
// each test, so each starts with its own directory, and file names such as TEST.EDN can recur from
// test to test without meeting.
class EdncheckCommand : public ::testing::Test {
  protected:
    // Returns the full path, not the bare name, because edncheck repeats the path as it was given.
    // Tests build the expected text from this string, and it works without a working directory
    // being set. A second call with the same name replaces the file.
    std::string write(const std::string& name, const FixtureNetlist& netlist) {
        writeFile(dir_ / name, netlist.text(true));
        return (dir_ / name).string();
    }

    // A member rather than a local of each helper, so the files outlive every run within a test.
    TempDir dir_;
};

// Pins the complete report, so a reworded, added or reordered line fails here. The timing line
// shows that missing the report's speed is a figure and no failure: 165 MHz allows 1000 / 165 =
// 6.06 ns, the model needs 7.15 ns, the difference is 1.09 ns, and the status is still 0. The 139
// MHz is rounded down from 1000 / 7.15 = 139.9.
TEST_F(EdncheckCommand, ReportsACorrectNetlistAndItsFigures) {
    std::string file = write("TEST.EDN", kcmFixture({8, true, -3, true, picturedClbs("KCM8R")}));
    RunResult run = runEdncheck({file, "--coefficient", "-3", "--input", "s", "--seed", "9"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output,
              file +
                  ": template KCM8R (8-bit x, pipelined, 2 stages)\n"
                  "cells: 36 LUT4, 40 DFF, 12 CARRY_MUX, 12 CARRY_XOR, 1 GND, 0 VCC\n"
                  "slices: 20 used, the report allows 20 (13 CLB)\n"
                  "CLBs: 13 occupied, the picture marks 13\n"
                  "pipeline: every path from x to y crosses 2 DFFs\n"
                  "spans: largest 6, total 72 (CLBs of general routing)\n"
                  "deepest path: 1 LUT level, 11 carry bits, span 5 (reg4 to reg39)\n"
                  "timing: period 7.15 ns (139 MHz) under the device model; the report "
                  "promises 165MHz (6.06 ns): misses by 1.09 ns\n"
                  "function: y = x * -3 (input S) for all 256 inputs\n"
                  "pipeline: y shows x * -3 2 clocks later on 64 random streams of 2000 clocks "
                  "(seed 9)\n"
                  "all checks hold\n");
    // Without a coefficient the netlist's own is read and proved the same way.
    RunResult inferred = runEdncheck({file});
    EXPECT_EQ(inferred.exitStatus, 0);
    // Two inputs are enough to read both values. x = 1 gives the coefficient itself, -3. x = 128
    // sets only the top bit, which weighs -128 in a signed input and +128 in an unsigned one, so y
    // is 384 for S and -384 for U. The seed shown is the default, 1, as none was given.
    EXPECT_NE(
        inferred.output.find("\ncoefficient: -3 and input S, read from y at x = 1 and x = 128\n"
                             "function: y = x * -3 (input S) for all 256 inputs\n"
                             "pipeline: y shows x * -3 2 clocks later on 64 random "
                             "streams of 2000 clocks (seed 1)\n"
                             "all checks hold\n"),
        std::string::npos)
        << inferred.output;
    // The spelling with an equals sign must take a negative value just as the separate argument
    // above does. With --quiet a netlist that holds prints nothing at all, so the status alone
    // carries the result.
    RunResult quiet = runEdncheck({file, "--quiet", "--coefficient=-3", "--input=S"});
    EXPECT_EQ(quiet.exitStatus, 0);
    EXPECT_EQ(quiet.output, "");
}

// Two separate faults: lut7 gets wrong contents, which spoils the product, and mux0 loses its
// place, which leaves the function alone. Bit n of the right word 96B4 is bit 7 of n * 100, for n
// the low four bits of x: n = 2 gives 200, which has bit 7 set. 0107 differs from 96B4 in 10 of 16
// bits, and each n occurs in 16 of the 256 inputs, hence 160 failures. Bit 0 of 0107 is 1, so x =
// 0 already shows a stray 128.
TEST_F(EdncheckCommand, NamesEachFailureOnItsOwnLine) {
    FixtureNetlist netlist = combinatorial8();
    netlist.instance("lut7").init = "0107";
    netlist.instance("mux0").place = "";
    std::string file = write("BAD.EDN", netlist);
    // The same arguments run twice. The last argument false keeps standard error out of the
    // captured output, which proves the stream; the second run merges both streams to compare the
    // text.
    RunResult run = runEdncheck({file, "-q", "--coefficient", "100", "--mode", "S"}, {}, false);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, "");  // failures go to standard error
    RunResult merged = runEdncheck({file, "--quiet", "--coefficient", "100", "--mode", "S"});
    // The left-over placeholder also reads as a word; the proof shows what it does.
    EXPECT_EQ(merged.output,
              "edncheck: LUT4 lut7 still holds the init placeholder \"0107\"\n"
              "edncheck: instance mux0 has no PLACE\n"
              "edncheck: function: y = x * 100 (input S) fails for 160 of 256 inputs; x = 0 "
              "gives y = 128, expected 0\n"
              "edncheck: function: LUT4 lut7 holds 0107, where x * 100 (input S), the product "
              "most inputs show, needs 96B4 (table 1)\n");
}

// A LUT whose contents are unknown leaves nothing to simulate or model.
TEST_F(EdncheckCommand, NoProofOrModelWithoutEveryInitWord) {
    FixtureNetlist netlist = combinatorial8();
    // An empty word and a missing keyword are different faults with different messages, so one LUT
    // is given each.
    netlist.instance("lut3").init = "";
    netlist.instance("lut4").initKeyword = "";
    std::string file = write("NOINIT.EDN", netlist);
    // The comparison covers all the output. It therefore also shows that no proof line appears,
    // although a coefficient was given, and that no part of a model reached standard output before
    // the refusal.
    for (const char* model : {"--verilog", "--vhdl"}) {
        RunResult run = runEdncheck({file, "-q", "--coefficient", "100", "--mode", "S", model});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(
            run.output,
            "edncheck: LUT4 lut3 has a bad INIT \"\" (wanted four upper-case hexadecimal "
            "digits)\n"
            "edncheck: LUT4 lut4 has no INIT\n"
            "edncheck: no model is written of a netlist that fails its wiring or INIT checks\n");
    }
}

// The failures stand in the order of the checks that found them, whichever options
// asked for them: the netlist, the constraint's style, the routes' nextpnr netlist, the
// proof, then the files that a netlist which does not connect cannot give.
TEST_F(EdncheckCommand, ListsFailuresInTheOrderOfTheChecks) {
    // The two netlists fail at different depths. Without a PLACE the cells still connect, so the
    // proof runs and a floorplan is drawn, but no routes can be given. Without a pin the netlist
    // cannot be simulated either, so the proof and every requested file drop out.
    FixtureNetlist unplaced = combinatorial8();
    unplaced.instance("mux0").place = "";
    FixtureNetlist unwired = combinatorial8();
    unwired.removePin(instancePin("I0", "lut3"));
    const std::string floorplan = (dir_ / "plan.svg").string();
    const std::string nextpnr = (dir_ / "route.json").string();
    const std::string model = (dir_ / "model.vhd").string();
    // The netlist is held by reference, so both fixtures above must stay alive and unchanged while
    // the table is in use.
    struct Case {
        const FixtureNetlist& netlist;
        std::vector<std::string> options;
        std::string failures;
        // Whether the run is expected to leave a floorplan behind.
        bool drawn;  // the floorplan
    };
    // The options are deliberately given in another order than the failures. In the second case
    // nextpnr comes first on the command line, yet its refusal is printed last, after those of the
    // model and the floorplan. In the first case the nextpnr refusal stands before the proof
    // instead, since there it comes from a missing PLACE and not from the wiring. The 255 wrong
    // inputs are all but x = 0, where 99 and 100 give the same product.
    const Case cases[] = {
        {unplaced,
         {"--nextpnr-json", nextpnr, "--period", "6", "--floorplan", floorplan, "--coefficient",
          "99", "--input", "S"},
         "edncheck: instance mux0 has no PLACE\n"
         "edncheck: --period constrains a pipelined design; KCM8C is combinatorial: "
         "--max-delay\n"
         "edncheck: no nextpnr netlist is written of a netlist with a cell of no readable "
         "PLACE\n"
         "edncheck: function: y = x * 99 (input S) fails for 255 of 256 inputs; x = 1 gives y "
         "= 100, expected 99\n"
         "edncheck: function: the netlist computes y = x * 100 (input S) instead\n",
         true},
        {unwired,
         {"--nextpnr-json", nextpnr, "--floorplan", floorplan, "--vhdl", "-o", model, "--period",
          "6"},
         "edncheck: input I0 of instance lut3 is not connected\n"
         "edncheck: --period constrains a pipelined design; KCM8C is combinatorial: "
         "--max-delay\n"
         "edncheck: no model is written of a netlist that fails its wiring or INIT checks\n"
         "edncheck: no floorplan is drawn of a netlist that fails its wiring or INIT checks\n"
         "edncheck: no nextpnr netlist is written of a netlist that fails its wiring or INIT "
         "checks\n",
         false},
        {unwired,
         {"--testbench", "verilog", "-o", model, "--nextpnr-json", nextpnr},
         "edncheck: input I0 of instance lut3 is not connected\n"
         "edncheck: no test bench is written of a netlist that fails its wiring or INIT "
         "checks\n"
         "edncheck: no nextpnr netlist is written of a netlist that fails its wiring or INIT "
         "checks\n",
         false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {write("ORDER.EDN", c.netlist), "-q"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult run = runEdncheck(args);
        // The expected text serves as the label of the case, since the table has no names.
        SCOPED_TRACE(c.failures);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.output, c.failures);
        EXPECT_FALSE(fs::exists(nextpnr));
        EXPECT_FALSE(fs::exists(model));
        // A netlist that connects is drawn though it cannot be routed.
        EXPECT_EQ(fs::exists(floorplan), c.drawn);
        // All cases share one floorplan path. Without this the drawing of the first case would
        // still be there when the second expects none. The other two paths need no clearing, as no
        // case may create them.
        fs::remove(floorplan);
    }
}

// The fixture multiplies by 100 and is asked for 99. The products agree at x = 0 alone, so 255
// inputs fail and x = 1 is the first of them. As the outputs are a true product of another
// coefficient, a second line names that one.
TEST_F(EdncheckCommand, ProofFailuresShowTheFirstWrongInput) {
    std::string file = write("TEST.EDN", combinatorial8());
    RunResult run = runEdncheck({file, "--quiet", "--coefficient", "99", "--mode", "S"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output,
              "edncheck: function: y = x * 99 (input S) fails for 255 of 256 inputs; x = 1 "
              "gives y = 100, expected 99\n"
              "edncheck: function: the netlist computes y = x * 100 (input S) instead\n");
    // The limit comes from the width of the netlist's operand, 8 bits here, and not from the
    // command line. That is why 128 ends with status 1, like a failed check, and not with 2, like
    // a usage error.
    RunResult range = runEdncheck({file, "-q", "--coefficient", "128", "--mode", "S"});
    EXPECT_EQ(range.exitStatus, 1);
    EXPECT_EQ(range.output,
              "edncheck: coefficient 128 is outside the signed range of 8 bits (-128 ... 127)\n");
}

// A multiplier by 0 sized to its constant: y of one bit, tied to GND, x unconnected.
TEST_F(EdncheckCommand, AMultiplierByZeroNeedsOneBitOfYAndNoX) {
    // Built by hand because the design has no tables or adders: one GND cell drives the single bit
    // of y. No net mentions x, and the run must not report that as a missing connection.
    FixtureNetlist netlist;
    netlist.designName = "ZERO";
    netlist.operandSize = 12;
    netlist.outputWidth = 1;
    netlist.instances.push_back({"gnd0", "GND", "", "", ""});
    netlist.nets.push_back({"zero", {instancePin("G", "gnd0"), "(portRef (member y 0))"}});
    std::string file = write("ZERO.EDN", netlist);
    RunResult run = runEdncheck({file});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    const std::string head = file +
                             ": generated multiplier (12-bit x, 1-bit y, combinatorial)\n"
                             "cells: 0 LUT4, 0 DFF, 0 CARRY_MUX, 0 CARRY_XOR, 1 GND, 0 VCC\n";
    // A search from position 0 that returns 0 means the output starts with this text. The lines
    // between the head and the proof are left open.
    EXPECT_EQ(run.output.rfind(head, 0), 0u) << run.output;
    // A product by 0 cannot tell signed from unsigned input, so neither is chosen and both are
    // proved, over 2^12 = 4096 inputs each.
    EXPECT_NE(run.output.find("\ncoefficient: 0, read from y at x = 1 (a product by 0 is the same "
                              "in both input modes)\n"
                              "function: y = x * 0 (input S) for all 4096 inputs\n"
                              "function: y = x * 0 (input U) for all 4096 inputs\n"
                              "all checks hold\n"),
              std::string::npos)
        << run.output;
    // One bit of y is read as two's complement even for unsigned input, so it can hold -1 or 0.
    // The product 1 * 1 = 1 lies outside that range, and this is said in place of a count of wrong
    // inputs.
    RunResult one = runEdncheck({file, "-q", "--coefficient", "1", "--input", "U"});
    EXPECT_EQ(one.output,
              "edncheck: function: y = x * 1 (input U) does not fit the 1 bit of y (-1 ... 0): "
              "x = 1 gives 1\n"
              "edncheck: function: the netlist computes y = x * 0 instead\n");
}

// y of 16 bits from product bit 12 of 8-bit x by 300000: the shape of a template, yet
// with --lsb a generated multiplier, proved rounded down and shown not to be the nearest.
TEST_F(EdncheckCommand, ProvesAProductRoundedFromItsLowestBit) {
    // The 12 in the second argument makes y start at product bit 12, the same bit that --lsb names
    // below. The arguments are kept in one list so that the later runs differ from the first in
    // their rounding alone.
    std::string file = write("HIGH.EDN", kcmFixture({8, false, 300000, true, {}}, {0, {}, 12, 0}));
    const std::vector<std::string> given = {file, "--coefficient", "300000", "--input",
                                            "S",  "--lsb",         "12"};
    RunResult down = runEdncheck(given);
    EXPECT_EQ(down.exitStatus, 0) << down.output;
    EXPECT_EQ(down.output.rfind(file + ": generated multiplier (8-bit x, 16-bit y from product "
                                       "bit 12, combinatorial)\n",
                                0),
              0u)
        << down.output;
    // The slice allowance belongs to a template's report. Its absence shows that the netlist was
    // not taken for the 8-bit template that it resembles.
    EXPECT_EQ(down.output.find("the report allows"), std::string::npos) << down.output;
    EXPECT_NE(down.output.find("\nfunction: y = floor(x * 300000 / 2^12) (input S) for all 256 "
                               "inputs\nall checks hold\n"),
              std::string::npos)
        << down.output;

    // Rounding to nearest adds half a unit, 2^11 = 2048, before the low 12 bits are dropped. For x
    // = 1 and x = 2 the fraction is below one half and both roundings agree. For x = 3 the sum is
    // 902048, and 902048 / 4096 = 220.2 gives 220, where the netlist's floor gives 219.
    std::vector<std::string> nearest = given;
    nearest.insert(nearest.end(), {"--round", "nearest"});
    RunResult wrong = runEdncheck(nearest);
    EXPECT_EQ(wrong.exitStatus, 1);
    // x = 1: 300000 / 4096 = 73.24, x = 2: 146.48, x = 3: 219.73.
    EXPECT_NE(wrong.output.find("edncheck: function: y = floor((x * 300000 + 2^11) / 2^12) "
                                "(input S) fails for "),
              std::string::npos)
        << wrong.output;
    EXPECT_NE(wrong.output.find(" inputs; x = 3 gives y = 219, expected 220\n"), std::string::npos)
        << wrong.output;

    // The same netlist passes as faithful, because a value rounded down is less than one unit of y
    // away from the exact product. Standard error is left out so that the captured text is the
    // JSON object.
    std::vector<std::string> faithful = given;
    faithful.insert(faithful.end(), {"--round", "faithful", "--json"});
    RunResult json = runEdncheck(faithful, {}, false);
    EXPECT_EQ(json.exitStatus, 0) << json.output;
    EXPECT_NE(json.output.find("\"coefficient\":300000,\"input\":\"signed\""), std::string::npos)
        << json.output;
    EXPECT_NE(json.output.find("\"lowest_bit\":12,\"rounding\":\"faithful\""), std::string::npos)
        << json.output;
}

// The status separates two kinds of trouble: 2 when the file cannot be read at all, 1 when it was
// read and its contents are wrong.
TEST_F(EdncheckCommand, UnreadableAndMalformedFiles) {
    RunResult missing = runEdncheck({(dir_ / "NONE.EDN").string()});
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_EQ(missing.output, "edncheck: " + (dir_ / "NONE.EDN").string() +
                                  ": cannot read: No such file or directory\n");
    writeFile(dir_ / "CUT.EDN", "(edif CUT\r\n  (edifVersion 2 0 0)\r\n  (library \"D");
    RunResult cut = runEdncheck({"CUT.EDN"}, dir_.path());
    EXPECT_EQ(cut.exitStatus, 1);
    EXPECT_EQ(cut.output, "edncheck: CUT.EDN: line 3: unterminated string\n");
}

// A pipeline of one stage is counted in the singular wherever a line counts its stages,
// its registers or its clocks.
TEST_F(EdncheckCommand, CountsOneStageInTheSingular) {
    // coefgen runs in the test's directory so that its files land there. It is asked for the name
    // "one", and the netlist is then read as ONE.EDN.
    RunOptions options;
    options.workDir = dir_.path();
    const RunResult made = coefgen::test::runPiped(
        {binaryPath("coefgen").string(), "--size", "4", "--style", "r", "--coefficient", "5",
         "--input", "s", "--output", "one", "--quiet"},
        "", options);
    // Stops here if generation fails, since the runs below would otherwise complain about a file
    // that does not exist.
    ASSERT_EQ(made.exitStatus, 0) << made.output;

    const RunResult run =
        runEdncheck({"ONE.EDN", "--coefficient", "5", "--input", "s"}, dir_.path());
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    // Each text ends just after the counted word or goes on with the next one, so a plural would
    // not match: "1 stage)" excludes "stages)", and "1 DFF" with its line end excludes "DFFs".
    for (const char* text :
         {"(4-bit x, 8-bit y, pipelined, 1 stage)\n", "every path from x to y crosses 1 DFF\n",
          "y shows x * 5 1 clock later on 64 random streams"}) {
        EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
    }
    const RunResult bench = runEdncheck({"ONE.EDN", "--testbench", "vhdl"}, dir_.path());
    EXPECT_EQ(bench.exitStatus, 0) << bench.output;
    EXPECT_NE(bench.output.find(" 1 clock after x was presented;"), std::string::npos)
        << bench.output;
}

// A file that is no EDIF at all is named as such, with the status of any netlist that
// fails; one that begins as EDIF is read on and told where it breaks.
TEST_F(EdncheckCommand, NamesAFileThatIsNoEdifNetlist) {
    // The first word must be edif as a whole, so (edifVersion is turned away, while blanks before
    // and after the parenthesis and capital letters are accepted. The binary case is split into
    // two literals because a hexadecimal escape takes every hex digit that follows, and the E of
    // ELF is one. A file of blanks alone has a message of its own.
    const struct {
        const char* text;
        const char* failure;  // after "edncheck: FILE: "
    } cases[] = {
        {"Notes on the filter taps\n", "no EDIF netlist: it does not begin with (edif"},
        {"-- VHDL\nentity TAP0 is\n", "no EDIF netlist: it does not begin with (edif"},
        {"(library a)\n", "no EDIF netlist: it does not begin with (edif"},
        {"(edifVersion 2 0 0)\n", "no EDIF netlist: it does not begin with (edif"},
        {"\x7f"
         "ELF\x02\x01",
         "no EDIF netlist: it does not begin with (edif"},
        {" \r\n\t( EDIF CUT\n (edifVersion 2 0 0)",
         "line 3: end of file inside the list "
         "opened on line 2"},
        {" \n ", "line 2: the file holds no EDIF text"},
    };
    // One file name is reused, each text replacing the one before it, so the expected messages
    // differ only in their reason.
    for (const auto& c : cases) {
        writeFile(dir_ / "NOTES.TXT", c.text);
        const RunResult run = runEdncheck({"NOTES.TXT"}, dir_.path());
        EXPECT_EQ(run.exitStatus, 1) << c.text;
        EXPECT_EQ(run.output, std::string("edncheck: NOTES.TXT: ") + c.failure + "\n") << c.text;
    }
}

// A command line and the reason it is refused. The program's name before the message and the hint
// after it are added by the loop that checks the table.
struct UsageCase {
    std::vector<std::string> args;
    std::string message;
};

// One line on standard error naming the option and the reason, then the hint; status 2.
TEST_F(EdncheckCommand, RefusesBadCommandLines) {
    std::string file = write("TEST.EDN", kcmFixture({8, false, 1, true, {}}));
    // The netlist is a real, readable file, so each refusal comes from the options alone. --mode
    // is a second name of --input: giving both counts as the same option twice, while a bad value
    // is reported under the name that was typed. A following option is not taken as a value, so
    // "--coefficient --input" lacks one; "-1" is taken as the seed's value and then refused for
    // its range.
    const UsageCase cases[] = {
        {{}, "no netlist FILE given"},
        {{file, "--coefficient", "5"}, "--coefficient K and --input S|U go together"},
        {{file, "--input", "s"}, "--coefficient K and --input S|U go together"},
        {{file, "--mode", "X", "--coefficient", "5"},
         "--mode 'X': the input must be S or U (signed or unsigned)"},
        {{file, "--input=signe", "--coefficient", "5"},
         "--input 'signe': the input must be S or U (signed or unsigned)"},
        {{file, "--input", "s", "--mode", "s", "--coefficient", "5"}, "option --input given twice"},
        {{file, "--coefficient", "5x", "--mode", "S"}, "--coefficient '5x': not a decimal integer"},
        {{file, "--frobnicate"}, "unknown option '--frobnicate'"},
        {{file, file}, "unexpected argument '" + file + "': one netlist at a time"},
        {{file, "--verilog", "--vhdl"}, "one file at a time: --verilog, --vhdl or --testbench"},
        {{file, "--vhdl", "--testbench", "vhdl"},
         "one file at a time: --verilog, --vhdl or --testbench"},
        {{file, "--testbench", "systemc"},
         "--testbench 'systemc': the language must be vhdl or verilog"},
        {{file, "--vhdl", "--with-primitives"}, "--with-primitives goes with --verilog"},
        {{file, "-o", "model.v"},
         "-o names the file of a --verilog or --vhdl model or a --testbench"},
        {{file, "--seed"}, "option --seed needs a value"},
        {{file, "--coefficient", "--input", "s"}, "option --coefficient needs a value"},
        {{file, "--seed", "-1"}, "--seed '-1': not a decimal integer from 0 to 2^64-1"},
        {{file, "--quiet=yes"}, "option --quiet takes no value"},
        {{file, "--json", "-q"},
         "--quiet prints only the failures and --json an object: one of them"},
        {{file, "--json", "--vhdl"},
         "--json takes standard output: write the model or bench with -o FILE"},
        {{file, "--lsb", "4"},
         "--lsb needs --coefficient K and --input S|U: the K of a rounded product is not read "
         "from the netlist"},
        {{file, "--round", "faithful", "--input", "U"},
         "--coefficient K and --input S|U go together"},
        {{file, "--round", "even", "--coefficient", "1", "--input", "S"},
         "--round 'even': the rounding must be down, nearest or faithful"},
    };
    for (const UsageCase& c : cases) {
        RunResult run = runEdncheck(c.args);
        EXPECT_EQ(run.exitStatus, 2) << c.message;
        EXPECT_EQ(run.output, "edncheck: " + c.message + "; try 'edncheck --help'\n");
    }
    // Help wins over whatever else is wrong on the line: the unknown option after it would end
    // with status 2 on its own.
    for (const char* flag : {"--help", "-h"}) {
        RunResult help = runEdncheck({flag, "--frobnicate"});
        EXPECT_EQ(help.exitStatus, 0);
        EXPECT_EQ(help.output.rfind("Usage: edncheck [options] FILE.EDN\n", 0), 0u);
        // Walks the text from one line feed to the next, at being the start of a line and end its
        // line feed, so end - at is the length of the line. Lines must stay below 80 characters to
        // fit a terminal of that width.
        for (std::size_t at = 0, end; (end = help.output.find('\n', at)) != std::string::npos;
             at = end + 1) {
            EXPECT_LT(end - at, 80u) << help.output.substr(at, end - at);
        }
    }
    for (const char* flag : {"--version", "-V"}) {
        RunResult version = runEdncheck({flag});
        EXPECT_EQ(version.exitStatus, 0);
        // The number is compared exactly, so this line has to change together with the program's
        // version.
        EXPECT_EQ(version.output, "edncheck 1.30\n");
    }
}

// The help and the version that cannot be printed end with status 1, never 0, and one
// line on standard error that says which text could not be written and why.
TEST(EdncheckHelp, ThatCannotBePrintedEndsWithOneAndSaysSo) {
    // The flags are one long and one short spelling; the line expected names which of the two
    // texts was lost.
    const struct {
        const char* flag;
        const char* line;
    } cases[] = {
        {"--help", "edncheck: cannot write the help to standard output: No space left on device\n"},
        {"-V", "edncheck: cannot write the version to standard output: No space left on device\n"},
    };
    for (const auto& c : cases) {
        // /dev/full accepts being opened and fails each write for lack of space. Only standard
        // output is sent there, so the complaint on standard error still reaches the test. With
        // exec the program takes the place of the shell, and the status seen is its own.
        RunResult run = runShell(
            "exec '" + binaryPath("edncheck").string() + "' " + c.flag + " >/dev/full", {});
        EXPECT_EQ(run.exitStatus, 1) << c.flag;
        EXPECT_EQ(run.output, c.line) << c.flag;
    }
}

// --help and the manual page name the same options, and the options that coefgen has
// too are spelled as coefgen spells them.
TEST(EdncheckHelp, NamesTheManualsOptionsInCoefgensWords) {
    // Comparing whole sets works both ways: an option missing from the manual fails just like one
    // that the manual has and the help lacks.
    const std::set<std::string> help = optionsIn(runEdncheck({"--help"}).output);
    EXPECT_EQ(optionsIn(manualSection("edncheck.1", "OPTIONS")), help);
    const std::set<std::string> coefgen =
        optionsIn(coefgen::test::runPiped({binaryPath("coefgen").string(), "--help"}, "").output);
    // A plain list of what the two programs share. An option added to both is not covered until it
    // is entered here.
    for (const char* shared : {"--coefficient", "--input", "--output", "-q", "--quiet", "-h",
                               "--help", "-V", "--version"}) {
        EXPECT_TRUE(help.contains(shared)) << shared;
        EXPECT_TRUE(coefgen.contains(shared)) << shared;
    }
}

// A netlist that is no file to read ends with status 2 before any check, and a usage
// error is found before the netlist is opened: a fifo that nobody writes is never read.
TEST_F(EdncheckCommand, UsageErrorsComeBeforeTheNetlistIsRead) {
    // A directory exists and may even be opened, yet it cannot be read as a file, so it gets
    // status 2 and the system's own reason.
    RunResult folder = runEdncheck({"."}, dir_.path());
    EXPECT_EQ(folder.exitStatus, 2);
    EXPECT_EQ(folder.output, "edncheck: .: cannot read: Is a directory\n");

    // Opening a fifo for reading normally blocks until someone opens it for writing, and nobody
    // does here. If the clash of names were looked for after opening the netlist, this test would
    // hang instead of failing. The output is spelled differently from the netlist, so the clash
    // cannot be found by comparing the two strings.
    ASSERT_EQ(::mkfifo((dir_ / "FIFO.EDN").c_str(), 0600), 0);
    RunResult clash = runEdncheck({"FIFO.EDN", "--vhdl", "-o", "./FIFO.EDN"}, dir_.path());
    EXPECT_EQ(clash.exitStatus, 2);
    EXPECT_EQ(clash.output,
              "edncheck: -o './FIFO.EDN': that is the netlist FIFO.EDN, never written over; "
              "try 'edncheck --help'\n");
}

// A stream no longer than the pipeline shows no product, so a count below one more than
// the deepest stage count (4, of 20 bits) is refused before the netlist is read; the
// least count checks the last clock of every stream.
TEST_F(EdncheckCommand, RefusesAClockCountThatChecksNothing) {
    // A pipelined multiplier of 20 bits, chosen because its 4 stages are the deepest pipeline that
    // the limit has to allow for.
    std::string file = write("SCALE.EDN", kcmFixture({20, true, -5, true, {}}));
    // 4 is the largest count that is refused: with 4 stages the product of the first input appears
    // on clock 5.
    for (const char* clocks : {"0", "1", "4"}) {
        RunResult run = runEdncheck({file, "--clocks", clocks});
        EXPECT_EQ(run.exitStatus, 2) << clocks;
        EXPECT_EQ(run.output.rfind(std::string("edncheck: --clocks '") + clocks +
                                       "': the count of clocks must be 5 to 10000000: a "
                                       "4-stage pipeline shows its first product on clock 5; "
                                       "try 'edncheck --help'\n",
                                   0),
                  0u)
            << run.output;
    }
    // With 5 clocks and 4 stages, 5 - 4 = 1 clock of each stream can show a product, the smallest
    // run that still compares something.
    RunResult least = runEdncheck({file, "--clocks", "5", "--coefficient", "-5", "--mode", "S"});
    EXPECT_NE(least.output.find("\npipeline: y shows x * -5 4 clocks later on 64 random "
                                "streams of 5 clocks (seed 1)\n"),
              std::string::npos)
        << least.output;
}

// Without -o the model takes standard output, so its first characters must be the model's own
// comment. With -o the usual report stays on standard output and gains a line naming the file.
TEST_F(EdncheckCommand, WritesModelsToStandardOutputOrAFile) {
    std::string file = write("MULT.EDN", kcmFixture({8, false, 7, true, picturedClbs("KCM8C")}));
    RunResult verilog = runEdncheck({file, "--verilog"}, {}, false);
    EXPECT_EQ(verilog.exitStatus, 0);
    EXPECT_EQ(verilog.output.rfind("// Structural model of TEST, written by edncheck", 0), 0u)
        << verilog.output.substr(0, 200);
    EXPECT_NE(verilog.output.find("\nmodule TEST (x, y);\n"), std::string::npos);
    RunResult vhdl = runEdncheck({file, "--vhdl", "-o", (dir_ / "mult.vhd").string()});
    EXPECT_EQ(vhdl.exitStatus, 0);
    EXPECT_NE(vhdl.output.find("model: " + (dir_ / "mult.vhd").string() + "\n"), std::string::npos);
    std::string model = readFile(dir_ / "mult.vhd");
    EXPECT_NE(model.find("entity TEST is\n"
                         "   port (   x: in  std_logic_vector(7 downto 0);\n"
                         "                y: out std_logic_vector(15 downto 0));\n"
                         "end entity TEST;\n"),
              std::string::npos);
    // Removing one whole net leaves pins unconnected, which is enough to make the netlist fail its
    // wiring check.
    FixtureNetlist broken = kcmFixture({8, false, 7, true, {}});
    broken.nets.erase(broken.nets.begin() + 3);
    RunResult refused = runEdncheck({write("BROKEN.EDN", broken), "--verilog", "-q"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.output.find("edncheck: no model is written of a netlist that fails its "
                                  "wiring or INIT checks\n"),
              std::string::npos);
    // Both streams are captured here, and the refusal itself says "model" and not "module", so
    // this search finds any piece of Verilog that slipped out.
    EXPECT_EQ(refused.output.find("module"), std::string::npos);
}

// Verilog knows one module of a name: a design cell named like a cell's module gets no
// Verilog model (its VHDL entity lives apart from library corvana and is written).
TEST_F(EdncheckCommand, NoVerilogModelTakesTheNameOfACellsModule) {
    // The netlist is sound apart from the clash of names, so the same file can show both outcomes:
    // refused as Verilog, written as VHDL.
    FixtureNetlist netlist = kcmFixture({8, false, 7, true, picturedClbs("KCM8C")});
    netlist.designName = "CORVANA_DFF";
    const std::string file = write("CORVANA_DFF.EDN", netlist);
    RunResult refused = runEdncheck({file, "--verilog", "-q"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.output,
              "edncheck: the design cell CORVANA_DFF has the name of a primitive cell's module; "
              "no Verilog model is written\n");
    RunResult vhdl = runEdncheck({file, "--vhdl", "-q"}, {}, false);
    EXPECT_EQ(vhdl.exitStatus, 0) << vhdl.output;
    EXPECT_NE(vhdl.output.find("entity CORVANA_DFF is\n"), std::string::npos);
}

// The program runs on a pseudo-terminal instead of a pipe. A terminal turns each line feed into CR
// LF on output, which is why the lines expected here end differently from those of the other
// tests.
TEST_F(EdncheckCommand, RunsAtATerminal) {
    std::string file = write("TEST.EDN", kcmFixture({8, false, 5, false, picturedClbs("KCM8C")}));
    coefgen::test::PtySession session(
        {binaryPath("edncheck").string(), file, "--coefficient", "5", "--mode", "U"});
    ASSERT_TRUE(session.waitFor("all checks hold")) << session.output();
    EXPECT_EQ(session.waitExit(), 0);
    EXPECT_NE(session.output().find("function: y = x * 5 (input U) for all 256 inputs\r\n"),
              std::string::npos)
        << session.output();
    // And with the coefficient and mode read from the netlist.
    coefgen::test::PtySession unaided({binaryPath("edncheck").string(), file});
    // For this unsigned fixture x = 128 gives y = 640; a signed one would give -640, and that sign
    // decides the input mode.
    ASSERT_TRUE(unaided.waitFor("all checks hold")) << unaided.output();
    EXPECT_EQ(unaided.waitExit(), 0);
    EXPECT_NE(
        unaided.output().find("coefficient: 5 and input U, read from y at x = 1 and x = 128\r\n"
                              "function: y = x * 5 (input U) for all 256 inputs\r\n"),
        std::string::npos)
        << unaided.output();
}

// Every shipped template, filled by coefgen, implements its report and multiplies.
TEST(EdncheckOnGenerated, PassEveryCheck) {
    // Each row holds the template, the width of x, whether it is pipelined, the coefficient and
    // whether the input is signed. Several coefficients sit at the ends of their range, such as
    // -128 and 127 for 8 bits, 2047 for 12 and -524288 for 20.
    const Generated cases[] = {
        {"KCM8C", 8, false, -128, true},      {"KCM8R", 8, true, 127, false},
        {"KCM12C", 12, false, -5, true},      {"KCM12R", 12, true, 2047, false},
        {"KCM16C", 16, false, -32768, false}, {"KCM16R", 16, true, 1234, true},
        {"KCM20R", 20, true, -524288, true},
    };
    for (const Generated& g : cases) {
        // A new directory for each row, because all rows generate a design of the same name and
        // would otherwise find the files of the row before.
        TempDir dir;
        auto netlist = generateWithCoefgen(dir, g, "DESIGN");
        RunResult run =
            runEdncheck({netlist.string(), "--coefficient", std::to_string(g.coefficient), "--mode",
                         g.signedInput ? "S" : "U"});
        EXPECT_EQ(run.exitStatus, 0) << g.templateName << "\n" << run.output;
        EXPECT_NE(run.output.find("template " + g.templateName + " "), std::string::npos)
            << run.output;
        // The leading line feed requires the verdict to be a line of its own and not the tail of
        // another.
        EXPECT_NE(run.output.find("\nall checks hold\n"), std::string::npos) << run.output;
    }
}

// The two modes differ only where the top bit of x is set, which is half of the 4096 inputs. The
// first is x = 2048: the netlist reads it as -2048 and gives -2048 * -5 = 10240, while an unsigned
// product is 2048 * -5 = -10240.
TEST(EdncheckOnGenerated, AWrongModeIsCaught) {
    TempDir dir;
    auto netlist = generateWithCoefgen(dir, {"KCM12C", 12, false, -5, true}, "SIGNED");
    RunResult run = runEdncheck({netlist.string(), "-q", "--coefficient", "-5", "--mode", "U"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output.rfind("edncheck: function: y = x * -5 (input U) fails for 2048 of 4096 "
                               "inputs; x = 2048 gives y = 10240, expected -10240\n",
                               0),
              0u)
        << run.output;
}

// ---- lines that repeat a value holding a control character

// A PLACE that holds a line feed (%10% in the EDIF string) and an output path that holds
// one are shown with it as \x0A: each failure stays one line.
TEST_F(EdncheckCommand, AFailureThatRepeatsALineFeedStaysOneLine) {
    // A malformed PLACE does not stop a model from being written, as a wiring or INIT fault would.
    // The run therefore goes on to the output file, and both messages can be checked at once.
    FixtureNetlist netlist = combinatorial8();
    netlist.instance("lut0").place = "R1%10%C1.S0";
    const std::string file = write("LF.EDN", netlist);
    // The directory with the line feed in its name is never created, so opening the file fails and
    // the message has to repeat the whole path.
    const std::string output = (dir_ / "no\nsuch/m.vhd").string();
    RunResult run = runEdncheck({file, "-q", "--vhdl", "-o", output});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output,
              "edncheck: instance lut0 has a malformed PLACE \"R1\\x0AC1.S0\" (wanted RrCc.Ss)\n"
              "edncheck: " +
                  (dir_ / "no\\x0Asuch/m.vhd").string() +
                  ": the model cannot be written: No such file or directory\n");
}

// An endless file is read only up to the limit of a netlist (256 MiB), then refused like
// one that cannot be read: status 2, nothing written.
TEST_F(EdncheckCommand, AnEndlessFileIsNoNetlist) {
    // The device never reports an end of file, so the limit has to be applied while reading; a
    // loop that waited for the end would go on until memory ran out.
    RunResult run = runEdncheck({"/dev/zero", "--vhdl", "-o", "m.vhd"}, dir_.path());
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.output, "edncheck: /dev/zero: longer than 256 MiB, no netlist\n");
    // The output name is relative and so refers to the test's directory, where a model would have
    // appeared.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "m.vhd"));
}

}  // namespace
}  // namespace coefgen::edncheck::test
