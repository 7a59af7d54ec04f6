// A second opinion: the models that edncheck writes, simulated by Icarus Verilog and
// analysed (and run) by GHDL against x * K computed here, independently of edncheck.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "device/catalogue.h"
#include "edncheck/check_helpers.h"
#include "edncheck/edncheck_runs.h"
#include "edncheck/fixture_netlist.h"
#include "edncheck/hdl_models.h"
#include "edncheck/hdl_runs.h"
#include "edncheck/testbench.h"

namespace coefgen::edncheck::test {
namespace {

using coefgen::test::readFile;
using coefgen::test::writeFile;

// Runs edncheck on small and generated netlists, then lets independent simulators execute the HDL
// it writes. For the value comparisons a Multiplier describes the design, inputsFor picks the
// operands, productOf computes the expected products in 64-bit integers, and a bench built as text
// compares them clock by clock. Other tests rely on edncheck's own bench or look at exit statuses,
// messages and model text. The order is fixed: the netlist is written first, then the model, then
// the tools compile the primitive cells, model and bench. Tests that write files do so in a
// TempDir of their own, so file names such as model.v can recur.
struct Multiplier {
    std::string designName;
    int operandSize;
    bool pipelined;
    long long coefficient;
    bool signedInput;

    // Zero for a combinatorial design, so the benches compare y with the x that is applied at that
    // moment. An 8-bit pipelined design has 2 stages, the number the GHDL bench further down has
    // written into its text.
    int stages() const { return pipelined ? device::stageCount(operandSize) : 0; }
};

std::string hex(unsigned long long value, int bits) {
    std::string text;
    // The width is rounded up to whole digits and leading zeros are kept: 12 bits start at shift
    // 15 / 4 * 4 - 4 = 8 and give three digits. Bits of value above that width are dropped. A VHDL
    // bit string has four bits per digit, so it fits its vector only when bits is a multiple of 4.
    for (int shift = (bits + 3) / 4 * 4 - 4; shift >= 0; shift -= 4) {
        text += "0123456789ABCDEF"[(value >> shift) & 15];
    }
    return text;
}

// The range ends and corners of x first, then random values (fixed seed).
std::vector<unsigned long long> inputsFor(const Multiplier& m, int count) {
    // The operand size must stay below 64 for this shift; 8 bits give the mask 0xFF.
    unsigned long long mask = (1ULL << m.operandSize) - 1;
    // For 8 bits these are 0, 1, 255, 127, 128, 16 and 15; read as signed, 255 is -1, 127 the
    // highest value and 128 is -128, the lowest. 0x10 and 0xF lie on either side of the boundary
    // between the low four bits and the next. They are not masked, so x needs at least five bits.
    std::vector<unsigned long long> xs = {0, 1, mask, mask >> 1, (mask >> 1) + 1, 0x10, 0xF};
    // The C++ standard fixes the sequence of this generator for a given seed, so a mismatch found
    // on one machine comes back on another.
    std::mt19937_64 random(42);
    // A count below 7 would not shorten the list, while the Icarus bench sizes its arrays by
    // count; callers therefore ask for 7 or more.
    while (static_cast<int>(xs.size()) < count) {
        xs.push_back(random() & mask);
    }
    return xs;
}

// The expected y as a bit pattern of twice the operand size, in two's complement when the product
// is negative. That width must stay below 64 bits for the final mask.
unsigned long long productOf(const Multiplier& m, unsigned long long x) {
    long long value = static_cast<long long>(x);
    // The & binds tighter than &&, so this tests the top bit of x. For 8 signed bits, 0x80 becomes
    // 128 - 256 = -128, and with K = -93 the product is 11904, or 0x2E80.
    if (m.signedInput && (x >> (m.operandSize - 1)) & 1) {
        value -= 1LL << m.operandSize;
    }
    // Conversion to unsigned works modulo 2^64, so the low bits of a negative product survive the
    // mask: x = 1 and K = -93 give 65536 - 93 = 65443, or 0xFFA3.
    auto product = static_cast<unsigned long long>(value * m.coefficient);
    return product & ((1ULL << (2 * m.operandSize)) - 1);
}

// Applies each x for one clock and compares y with the product of the x that was applied
// the stage count of clocks before.
void simulateWithIcarus(const TempDir& dir, const std::filesystem::path& netlist,
                        const Multiplier& m, int count) {
    requireTool("iverilog");
    requireTool("vvp");
    // The model is written without its primitive cells, which is why the compile command below
    // names their file as well.
    RunResult model = runEdncheck({netlist.string(), "--verilog", "-o", "model.v"}, dir.path());
    // An ASSERT leaves this helper but not the test that called it, so the caller goes on with its
    // next step after a failure here.
    ASSERT_EQ(model.exitStatus, 0) << model.output;
    auto xs = inputsFor(m, count);
    std::string xHex, yHex;
    // One word per line, in the same order in both files, so that index i in the bench's xs and ys
    // means the same operand.
    for (auto x : xs) {
        xHex += hex(x, m.operandSize) + "\n";
        yHex += hex(productOf(m, x), 2 * m.operandSize) + "\n";
    }
    // The bench opens both files by bare name, so vvp has to run in this folder.
    writeFile(dir / "x.hex", xHex);
    writeFile(dir / "y.hex", yHex);
    int n = m.operandSize;
    // The comparison comes before the rising edge of its own round. With 2 stages, the edge ending
    // round 0 takes in xs[0], the edge ending round 1 moves it on, and round 2 sees its product,
    // hence ys[i - 2]. Rounds before the stage count are skipped because the pipeline is still
    // filling. The operator !== also counts unknown or floating bits of y as a mismatch; with !=
    // the condition would be unknown and the branch not taken. At most three mismatches are
    // printed, but errors counts them all.
    std::string bench =
        "module bench;\n"
        "    reg [" +
        std::to_string(n - 1) + ":0] xs [0:" + std::to_string(count - 1) +
        "];\n"
        "    reg [" +
        std::to_string(2 * n - 1) + ":0] ys [0:" + std::to_string(count - 1) +
        "];\n"
        "    reg [" +
        std::to_string(n - 1) +
        ":0] x;\n"
        "    reg clk = 0;\n"
        "    wire [" +
        std::to_string(2 * n - 1) +
        ":0] y;\n"
        "    integer i, errors = 0, checked = 0;\n"
        "    " +
        m.designName + " dut (.x(x), " + (m.pipelined ? ".clk(clk), " : "") +
        ".y(y));\n"
        "    initial begin\n"
        "        $readmemh(\"x.hex\", xs);\n"
        "        $readmemh(\"y.hex\", ys);\n"
        "        for (i = 0; i < " +
        std::to_string(count) +
        "; i = i + 1) begin\n"
        "            x = xs[i];\n"
        "            #5;\n"
        "            if (i >= " +
        std::to_string(m.stages()) +
        ") begin\n"
        "                checked = checked + 1;\n"
        "                if (y !== ys[i - " +
        std::to_string(m.stages()) +
        "]) begin\n"
        "                    errors = errors + 1;\n"
        "                    if (errors <= 3) $display(\"MISMATCH x=%h y=%h expected=%h\",\n"
        "                        xs[i - " +
        std::to_string(m.stages()) + "], y, ys[i - " + std::to_string(m.stages()) +
        "]);\n"
        "                end\n"
        "            end\n"
        "            clk = 1;\n"
        "            #5;\n"
        "            clk = 0;\n"
        "        end\n"
        "        $display(\"CHECKED %0d ERRORS %0d\", checked, errors);\n"
        "        $finish;\n"
        "    end\n"
        "endmodule\n";
    writeFile(dir / "bench.v", bench);
    const std::string primitives = primitiveModels("v").string();
    // -g2005 selects the Verilog-2005 language. Warnings from -Wall do not fail the compilation;
    // they show up in the output if it fails for another reason.
    RunResult compiled = runShell(
        "iverilog -g2005 -Wall -o bench.vvp '" + primitives + "' model.v bench.v", dir.path());
    ASSERT_EQ(compiled.exitStatus, 0) << compiled.output;
    // With -n vvp does not stop at an interactive prompt, so the test cannot hang waiting for
    // input.
    RunResult run = runShell("vvp -n bench.vvp", dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    // The number of comparisons is part of the expected text, so a bench that compared nothing
    // cannot pass: 300 operands through 2 stages must report CHECKED 298 ERRORS 0.
    EXPECT_NE(run.output.find("CHECKED " + std::to_string(count - m.stages()) + " ERRORS 0\n"),
              std::string::npos)
        << run.output;
}

TEST(EdncheckVerilog, FixturesAgreeUnderIcarus) {
    // One case is combinatorial with signed x and a negative K, the other pipelined with unsigned
    // x, so both ways of reading the top bit and both bench forms, with and without clk, are run.
    const Multiplier cases[] = {{"TEST", 8, false, -93, true}, {"TEST", 8, true, 119, false}};
    for (const Multiplier& m : cases) {
        TempDir dir;
        writeFile(dir / "TEST.EDN",
                  kcmFixture({m.operandSize, m.pipelined, m.coefficient, m.signedInput,
                              picturedClbs(m.pipelined ? "KCM8R" : "KCM8C")})
                      .text(true));
        simulateWithIcarus(dir, dir / "TEST.EDN", m, 300);
    }
}

// Net and instance names that are keywords, port names or no HDL identifiers still give
// models that both tools accept and that multiply.
TEST(EdncheckModels, HostileNamesStayLegal) {
    // Asked for first because GHDL is used only after the whole Icarus run.
    requireTool("ghdl");
    TempDir dir;
    FixtureNetlist netlist = kcmFixture({8, true, 55, true, picturedClbs("KCM8R")});
    const char* names[] = {"x", "Y", "begin", "wire", "&7", "a__b", "n_x", "clk", "signal_"};
    std::size_t next = 0;
    for (auto& net : netlist.nets) {
        // Nets whose first pin is a port bit or the clock keep their names; the awkward names go
        // to internal nets. The test looks at the front pin only, so it counts on port pins
        // standing first in a net.
        bool fromPort = net.pins.front().find("(member") != std::string::npos ||
                        net.pins.front() == "(portRef clk)";
        // Once the nine names are used up, the remaining nets stay as the fixture named them.
        if (!fromPort && next < std::size(names)) {
            net.name = names[next++];
        }
    }
    // A reserved word in VHDL but not in Verilog, so the two model writers face different problems
    // with the same instance.
    netlist.instance("lut2").name = "process";
    // Pins refer to an instance by name inside their text, so the rename must be carried into each
    // net or the pins would point to an instance that no longer exists. The closing parenthesis in
    // the searched text keeps a longer name such as lut20 from matching.
    for (auto& net : netlist.nets) {
        for (auto& pin : net.pins) {
            auto at = pin.find("(instanceRef lut2)");
            if (at != std::string::npos) {
                pin.replace(at, std::string("(instanceRef lut2)").size(), "(instanceRef process)");
            }
        }
    }
    writeFile(dir / "TEST.EDN", netlist.text());
    // Icarus checks the products; GHDL afterwards only analyses the VHDL model of the same
    // netlist.
    simulateWithIcarus(dir, dir / "TEST.EDN", {"TEST", 8, true, 55, true}, 100);
    std::filesystem::path library =
        std::filesystem::path(COEFGEN_EDNCHECK_SOURCE_DIR) / "corvana_primitives.vhd";
    // The primitive library has to be in the folder before the model is analysed, since GHDL
    // resolves the library units a design names during analysis.
    ASSERT_EQ(runShell("ghdl -a --work=corvana '" + library.string() + "'", dir.path()).exitStatus,
              0);
    RunResult model = runEdncheck({"TEST.EDN", "--vhdl", "-o", "model.vhd"}, dir.path());
    ASSERT_EQ(model.exitStatus, 0) << model.output;
    RunResult analysed = runShell("ghdl -a model.vhd", dir.path());
    EXPECT_EQ(analysed.exitStatus, 0) << analysed.output << readFile(dir / "model.vhd");
}

// A design named by a word that VHDL-2008 reserves (PSL's words and VHDL-2019's among
// them) gets a model that GHDL analyses, the name as an extended identifier, and the
// bench written beside it runs against it.
TEST(EdncheckVhdl, ADesignNamedByAReservedWordStillAnalyses) {
    requireTool("ghdl");
    for (const char* name : {"PROTECTED", "CONTEXT", "SEQUENCE", "PROPERTY", "VUNIT", "view"}) {
        TempDir dir;
        FixtureNetlist netlist = kcmFixture({8, false, 21, true, picturedClbs("KCM8C")});
        // Set before text() is called, so that edncheck reads the reserved word from the netlist
        // file itself.
        netlist.designName = name;
        writeFile(dir / "P.EDN", netlist.text());
        RunResult model = runEdncheck({"P.EDN", "--vhdl", "-o", "p.vhd"}, dir.path());
        ASSERT_EQ(model.exitStatus, 0) << name << "\n" << model.output;
        RunResult bench =
            runEdncheck({"P.EDN", "--testbench", "vhdl", "-o", "bench.vhd"}, dir.path());
        ASSERT_EQ(bench.exitStatus, 0) << name << "\n" << bench.output;
        // The three steps share --std=08 because GHDL keeps a library separately for each
        // standard. The && ends the chain at the first failure, whose exit status is what the test
        // sees. The model comes before the bench that instantiates it, and kcm_bench is the top
        // for all six names.
        RunResult run =
            runShell("ghdl -a --std=08 --work=corvana '" + primitiveModels("vhd").string() +
                         "' && ghdl -a --std=08 p.vhd bench.vhd && "
                         "ghdl --elab-run --std=08 kcm_bench",
                     dir.path());
        EXPECT_EQ(run.exitStatus, 0) << name << "\n" << run.output << readFile(dir / "p.vhd");
        // The message shows that the bench reached its end, which a zero exit status alone would
        // not.
        EXPECT_NE(run.output.find("products checked, all right"), std::string::npos) << run.output;
    }
}

// A fault that edncheck's own proof catches must show in the other simulator too.
TEST(EdncheckVerilog, AWrongInitShowsUnderIcarus) {
    requireTool("iverilog");
    TempDir dir;
    FixtureNetlist netlist = kcmFixture({8, false, 21, true, picturedClbs("KCM8C")});
    // The table now holds only zeros, so this LUT outputs 0 for whatever address it gets.
    netlist.instance("lut2").init = "0000";
    writeFile(dir / "TEST.EDN", netlist.text());
    // The check fails, and still writes the model, here one that carries its cells.
    RunResult model = runEdncheck(
        {"TEST.EDN", "--verilog", "--with-primitives", "-o", "model.v", "--quiet"}, dir.path());
    // Exit status 1 is expected here, not merely tolerated; a status of 0 would mean that the
    // altered table went unnoticed.
    ASSERT_EQ(model.exitStatus, 1) << model.output;
    // The message must name the altered LUT, so a failure for some other reason does not satisfy
    // the test.
    ASSERT_NE(model.output.find("edncheck: function: LUT4 lut2 holds 0000"), std::string::npos)
        << model.output;
    // With x = 1 the right y is K itself, 21 or binary 10101. The cleared LUT takes away bit 2,
    // worth 4, and leaves 17. The bench needs no $finish, as the simulation ends when no events
    // remain.
    writeFile(dir / "bench.v",
              "module bench;\n"
              "    reg [7:0] x;\n"
              "    wire [15:0] y;\n"
              "    TEST dut (.x(x), .y(y));\n"
              "    initial begin\n"
              "        x = 8'd1;\n"
              "        #1 $display(\"Y %0d\", $signed(y));\n"
              "    end\n"
              "endmodule\n");
    // The primitive file is left out of this command because the model brings the cells along;
    // compiling both would define those modules twice.
    ASSERT_EQ(runShell("iverilog -o bench.vvp model.v bench.v", dir.path()).exitStatus, 0);
    RunResult run = runShell("vvp -n bench.vvp", dir.path());
    EXPECT_NE(run.output.find("Y 17\n"), std::string::npos) << run.output;  // 21 less bit 2
}

TEST(EdncheckVerilog, GeneratedNetlistsAgreeUnderIcarus) {
    // The cases mix widths, signed and unsigned x, and pipelined and combinatorial forms. 524287
    // is 2^19 - 1, the highest coefficient that fits 20 signed bits.
    const Generated cases[] = {{"KCM12R", 12, true, -1365, true},
                               {"KCM16C", 16, false, 30001, false},
                               {"KCM20R", 20, true, 524287, true}};
    for (const Generated& g : cases) {
        TempDir dir;
        // The name given here becomes the design's module name, so the Multiplier below must carry
        // the same one for the bench to instantiate it.
        auto netlist = generateWithCoefgen(dir, g, "MULT");
        simulateWithIcarus(dir, netlist,
                           {"MULT", g.operandSize, g.pipelined, g.coefficient, g.signedInput}, 400);
    }
}

// The primitive library and a model analyse cleanly, and the 8-bit model multiplies.
TEST(EdncheckVhdl, LibraryAndModelAnalyseAndRunUnderGhdl) {
    requireTool("ghdl");
    TempDir dir;
    std::filesystem::path library =
        std::filesystem::path(COEFGEN_EDNCHECK_SOURCE_DIR) / "corvana_primitives.vhd";
    // The library, the model and the bench are handled with the same --std=93c, since GHDL does
    // not mix libraries of different standards.
    RunResult primitives =
        runShell("ghdl -a --std=93c --work=corvana '" + library.string() + "'", dir.path());
    ASSERT_EQ(primitives.exitStatus, 0) << primitives.output;
    // -128 is the lowest 8-bit coefficient. Together with x = -128, which inputsFor supplies as
    // 0x80, it gives the largest product, 16384 or 0x4000.
    Multiplier m{"TEST", 8, true, -128, true};
    writeFile(dir / "TEST.EDN", kcmFixture({8, true, -128, true, picturedClbs("KCM8R")}).text());
    RunResult model = runEdncheck({"TEST.EDN", "--vhdl", "-o", "model.vhd"}, dir.path());
    ASSERT_EQ(model.exitStatus, 0) << model.output;
    RunResult analysed = runShell("ghdl -a --std=93c model.vhd", dir.path());
    ASSERT_EQ(analysed.exitStatus, 0) << analysed.output;

    auto xs = inputsFor(m, 200);
    std::string xList, yList;
    // The lists become positional aggregates, which need a comma between elements but none before
    // the first. Widths of 8 and 16 bits make two and four hex digits, exactly the length of the
    // array elements.
    for (std::size_t i = 0; i < xs.size(); ++i) {
        xList += std::string(i == 0 ? "" : ", ") + "x\"" + hex(xs[i], 8) + "\"";
        yList += std::string(i == 0 ? "" : ", ") + "x\"" + hex(productOf(m, xs[i]), 16) + "\"";
    }
    // Positional aggregates of these types start at index 0, so xs(i) and ys(i) belong together.
    // The VHDL "and" on booleans skips its right side when the left is false, so ys(i - 2) is not
    // indexed below 0 in the first two rounds. The assignment to x takes effect at the wait, 5 ns
    // before the edge that takes it in. The closing wait stops the process, and the simulation
    // ends with no events left.
    writeFile(dir / "bench.vhd",
              "library ieee;\n"
              "use ieee.std_logic_1164.all;\n"
              "entity bench is\nend entity bench;\n"
              "architecture test of bench is\n"
              "    type inputs is array (natural range <>) of std_logic_vector(7 downto 0);\n"
              "    type outputs is array (natural range <>) of std_logic_vector(15 downto 0);\n"
              "    constant xs : inputs := (" +
                  xList +
                  ");\n"
                  "    constant ys : outputs := (" +
                  yList +
                  ");\n"
                  "    signal x : std_logic_vector(7 downto 0) := (others => '0');\n"
                  "    signal clk : std_logic := '0';\n"
                  "    signal y : std_logic_vector(15 downto 0);\n"
                  "begin\n"
                  "    dut: entity work.TEST port map (x => x, clk => clk, y => y);\n"
                  "    process\n"
                  "        variable errors : natural := 0;\n"
                  "    begin\n"
                  "        for i in xs'range loop\n"
                  "            x <= xs(i);\n"
                  "            wait for 5 ns;\n"
                  "            if i >= 2 and y /= ys(i - 2) then\n"
                  "                errors := errors + 1;\n"
                  "            end if;\n"
                  "            clk <= '1';\n"
                  "            wait for 5 ns;\n"
                  "            clk <= '0';\n"
                  "        end loop;\n"
                  "        report \"ERRORS \" & integer'image(errors);\n"
                  "        wait;\n"
                  "    end process;\n"
                  "end architecture test;\n");
    // Analysis, elaboration and run are chained, so an error in the bench text shows as a failed
    // exit status before the result line is looked for.
    RunResult bench = runShell(
        "ghdl -a --std=93c bench.vhd && ghdl -e --std=93c bench && ghdl -r --std=93c bench",
        dir.path());
    ASSERT_EQ(bench.exitStatus, 0) << bench.output;
    EXPECT_NE(bench.output.find("ERRORS 0\n"), std::string::npos) << bench.output;
}

// Analysis and the entity text are checked here, not products; the pipelined 20-bit form is
// simulated in the Icarus test of generated netlists.
TEST(EdncheckVhdl, GeneratedModelAnalysesUnderGhdl) {
    requireTool("ghdl");
    TempDir dir;
    std::filesystem::path library =
        std::filesystem::path(COEFGEN_EDNCHECK_SOURCE_DIR) / "corvana_primitives.vhd";
    ASSERT_EQ(runShell("ghdl -a --work=corvana '" + library.string() + "'", dir.path()).exitStatus,
              0);
    auto netlist = generateWithCoefgen(dir, {"KCM20R", 20, true, 99, false}, "BIG");
    RunResult model = runEdncheck({netlist.string(), "--vhdl", "-o", "model.vhd"}, dir.path());
    ASSERT_EQ(model.exitStatus, 0) << model.output;
    // The match is exact down to the column alignment of the ports, so a change in the writer's
    // layout fails here too. A 20-bit x gives indices 19 downto 0, and y of twice that width 39
    // downto 0.
    EXPECT_NE(readFile(dir / "model.vhd")
                  .find("entity BIG is\n"
                        "   port (   x: in  std_logic_vector(19 downto 0);\n"
                        "              clk: in  std_logic;\n"
                        "                y: out std_logic_vector(39 downto 0));\n"
                        "end entity BIG;\n"),
              std::string::npos);
    RunResult analysed = runShell("ghdl -a model.vhd", dir.path());
    EXPECT_EQ(analysed.exitStatus, 0) << analysed.output;
}

// ---- design names that are no plain identifier, and names of the cells' modules

struct HandMadeName {
    std::string name;    // the design cell's, as a hand-made netlist may hold it
    std::string entity;  // the extended identifier of its VHDL entity
};

// A design cell named with a run of underscores, a trailing one or a backslash gets an
// extended identifier as its entity and an escaped one as its module; the bench, whose
// name would be no identifier either, is kcm_bench. Both simulators take them by name.
TEST(EdncheckModels, HandMadeDesignNamesGetLegalNamesAndTheFallbackBench) {
    // A VHDL extended identifier stands between backslashes, and a backslash within it is doubled:
    // the three characters A\B become \A\\B\.
    const HandMadeName cases[] = {
        {"A__B", "\\A__B\\"}, {"A\\B", "\\A\\\\B\\"}, {"MULT_", "\\MULT_\\"}};
    for (const HandMadeName& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        LoadedNetlist loaded =
            loadNetlist(kcmFixture({8, false, -93, true, picturedClbs("KCM8C")}).text());
        ASSERT_TRUE(loaded.netlist) << joined(loaded.failures);
        Netlist& netlist = *loaded.netlist;
        // The name is changed in the loaded netlist, after reading, so the netlist reader does not
        // see it and the model writers are tested alone.
        netlist.design.cellName = c.name;
        BenchRequest request;
        request.sourceName = "T.EDN";
        request.function.coefficient = -93;

        const HdlModel entity = vhdlModel(netlist, "T.EDN");
        ASSERT_EQ(entity.failure, "");
        EXPECT_NE(entity.text.find("\nentity " + c.entity + " is\n"), std::string::npos)
            << entity.text;
        // The legal spelling of the name differs between the languages, so modelName is asked
        // again for Verilog below; each bench text must be made after the matching assignment.
        request.modelName = modelName(c.name, HdlLanguage::kVhdl);
        writeFile(dir / "model.vhd", entity.text);
        writeFile(dir / "bench.vhd", testBench(request, HdlLanguage::kVhdl));
        const RunResult ghdl = runInGhdl(dir.path(), {"model.vhd", "bench.vhd"}, "kcm_bench");
        EXPECT_EQ(ghdl.exitStatus, 0) << ghdl.output << entity.text.substr(0, 600);
        // 256 is the number of values an 8-bit x can take, so the bench has tried each of them.
        EXPECT_NE(ghdl.output.find("kcm_bench: 256 products checked, all right"), std::string::npos)
            << ghdl.output;

        const HdlModel module = verilogModel(netlist, "T.EDN", VerilogCells::kInFileOfTheirOwn);
        ASSERT_EQ(module.failure, "");
        // A Verilog escaped identifier starts with a backslash and runs up to white space, so the
        // first of the two blanks belongs to the name's ending. A backslash inside the name is not
        // doubled, unlike in VHDL.
        EXPECT_NE(module.text.find("\nmodule \\" + c.name + "  (x, y);\n"), std::string::npos);
        request.modelName = modelName(c.name, HdlLanguage::kVerilog);
        writeFile(dir / "model.v", module.text);
        writeFile(dir / "bench.v", testBench(request, HdlLanguage::kVerilog));
        requireTool("iverilog");
        // -s makes the bench the root. Without it Icarus would also elaborate each primitive
        // module that nothing instantiates as a root of its own.
        const RunResult icarus =
            runShell("iverilog -Wall -s kcm_bench -o sim.vvp '" + primitiveModels("v").string() +
                         "' model.v bench.v && vvp -n sim.vvp",
                     dir.path());
        EXPECT_EQ(icarus.exitStatus, 0) << icarus.output;
        EXPECT_NE(icarus.output.find("kcm_bench: 256 products checked, all right"),
                  std::string::npos)
            << icarus.output;
    }
}

// The netlist's file name stands in a comment of every model and bench; a line feed in it
// is shown as \x0A, so that nothing of it becomes code.
TEST(EdncheckModels, TheSourceNameStaysInItsComment) {
    const LoadedNetlist loaded =
        loadNetlist(kcmFixture({8, true, 5, true, picturedClbs("KCM8R")}).text());
    ASSERT_TRUE(loaded.netlist);
    const std::string source = "a\nmodule evil;";
    BenchRequest request;
    request.modelName = "TEST";
    request.sourceName = source;
    request.latency = 2;
    // The failure fields are not looked at: a model that was not written would have no such
    // comment line, and the search below would fail.
    const std::string texts[] = {
        verilogModel(*loaded.netlist, source, VerilogCells::kInFileOfTheirOwn).text,
        vhdlModel(*loaded.netlist, source).text, testBench(request, HdlLanguage::kVerilog),
        testBench(request, HdlLanguage::kVhdl)};
    for (const std::string& text : texts) {
        EXPECT_NE(text.find(", written by edncheck from a\\x0Amodule evil;.\n"), std::string::npos)
            << text.substr(0, 200);
        // An unescaped line feed would put the rest of the file name at the start of a line,
        // outside the comment; this search finds that case.
        EXPECT_EQ(text.find("\nmodule evil;"), std::string::npos);
    }
}

// Verilog knows one module of a name: a design cell named like one of the cells' modules
// (CORVANA_LUT4 ...) gets no Verilog model, one named like a cell itself does, and it
// compiles beside the cells' modules and passes its bench.
TEST(EdncheckVerilog, OnlyTheNamesOfTheCellsModulesAreRefused) {
    // The names come from the pinout table, so a cell added there is covered without a change to
    // this test.
    for (const CellPinout& cell : pinouts()) {
        const std::string name = "CORVANA_" + std::string(cell.name);
        SCOPED_TRACE(name);
        TempDir dir;
        FixtureNetlist netlist = kcmFixture({8, false, 7, true, picturedClbs("KCM8C")});
        netlist.designName = name;
        writeFile(dir / "T.EDN", netlist.text());
        const RunResult refused =
            runEdncheck({"T.EDN", "--verilog", "-o", "t.v", "-q"}, dir.path());
        EXPECT_EQ(refused.exitStatus, 1);
        // Equality rather than a search: under -q the refusal must be the entire output.
        EXPECT_EQ(refused.output, "edncheck: the design cell " + name +
                                      " has the name of a primitive cell's module; no Verilog "
                                      "model is written\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "t.v"));
    }
    // Without the prefix these names do not clash with the cells' modules, so the compilation
    // beside the primitive file must succeed.
    for (const char* name : {"LUT4", "DFF", "GND"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        generateWithCoefgen(dir, {"KCM8R", 8, true, -77, false}, name);
        const std::string netlist = std::string(name) + ".EDN";
        ASSERT_EQ(runEdncheck({netlist, "--verilog", "-o", "model.v", "-q"}, dir.path()).exitStatus,
                  0);
        ASSERT_EQ(
            runEdncheck({netlist, "--testbench", "verilog", "-o", "bench.v", "-q"}, dir.path())
                .exitStatus,
            0);
        const RunResult run = runInIcarus(dir.path(), {"model.v", "bench.v"});
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        // Such a name is a plain identifier, so the bench is named after the design, LUT4_bench
        // for instance, and not kcm_bench.
        EXPECT_NE(run.output.find(std::string(name) + "_bench: 256 products checked, all right"),
                  std::string::npos)
            << run.output;
    }
}

}  // namespace
}  // namespace coefgen::edncheck::test
