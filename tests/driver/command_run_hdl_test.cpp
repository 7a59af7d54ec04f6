// The interface that coefgen prints from the command line, used as a designer pastes it:
// the Verilog module header and instance of --hdl verilog compiled with the netlist's
// Verilog model in Icarus Verilog, the VHDL component and instance of --hdl vhdl with
// its VHDL model in GHDL, each under a small top level that drives x and checks y; for
// every template and for generated widths.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "edncheck/edncheck_runs.h"
#include "edncheck/hdl_runs.h"
#include "support/requests.h"

namespace coefgen::edncheck::test {
namespace {

using coefgen::test::writeFile;

struct InterfaceCase {
    const char* name;  // the template, or what is generated
    int size;
    bool pipelined;
    std::int64_t coefficient;
    bool signedInput;
    int coefficientBits = 0;  // 0: as wide as x

    int yBits() const { return size + (coefficientBits != 0 ? coefficientBits : size); }
};

void PrintTo(const InterfaceCase& c, std::ostream* out) {
    *out << c.name << (c.signedInput ? "_signed" : "_unsigned");
}

// coefgen's standard output for the request as NET.EDN, written into `dir`.
std::string printedReport(const TempDir& dir, const InterfaceCase& c, const char* hdl) {
    std::vector<std::string> argv =
        coefgen::test::requestArguments(c.size, c.pipelined, c.coefficient, c.signedInput, "net");
    argv.insert(argv.end(), {"--hdl", hdl});
    if (c.coefficientBits != 0) {
        argv.insert(argv.end(), {"--coefficient-bits", std::to_string(c.coefficientBits)});
    }
    RunOptions options;
    options.workDir = dir.path();
    options.mergeStandardError = false;
    RunResult run = coefgen::test::runPiped(argv, "", options);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    return run.output;
}

// The lines of `text` from the one that starts with `first` to the next that is `last`,
// both included; empty when there are none.
std::string linesBetween(const std::string& text, const std::string& first,
                         const std::string& last) {
    const std::size_t start = text.rfind("\n" + first) + 1;
    const std::size_t end = text.find("\n" + last + "\n", start);
    if (start == 0 || end == std::string::npos) {
        return "";
    }
    return text.substr(start, end + last.size() + 2 - start);
}

// A few inputs: zero, one, the highest, the one of the top bit alone, and a mixed one;
// each as a bit pattern of the operand size.
std::vector<std::uint64_t> inputPatterns(int size) {
    const std::uint64_t top = std::uint64_t{1} << (size - 1);
    return {0, 1, top - 1, top, 0xA5A5A5A5u & ((top << 1) - 1)};
}

// The pattern of y for x: the product in y's bits, two's complement.
std::uint64_t productPattern(const InterfaceCase& c, std::uint64_t x) {
    const std::uint64_t top = std::uint64_t{1} << (c.size - 1);
    const std::int64_t value =
        c.signedInput && (x & top) != 0
            ? static_cast<std::int64_t>(x) - static_cast<std::int64_t>(top << 1)
            : static_cast<std::int64_t>(x);
    const std::uint64_t mask = (std::uint64_t{1} << c.yBits()) - 1;
    return static_cast<std::uint64_t>(value * c.coefficient) & mask;
}

std::string bits(std::uint64_t pattern, int width) {
    std::string text;
    for (int bit = width - 1; bit >= 0; --bit) {
        text += ((pattern >> bit) & 1) != 0 ? '1' : '0';
    }
    return text;
}

// The edges that bring x's product to y: the stages the summary states, or none.
int edgesFor(const std::string& report) {
    const std::string before = "The module is pipelined using ";
    const std::size_t at = report.find(before);
    return at == std::string::npos ? 0 : std::stoi(report.substr(at + before.size()));
}

// A Verilog top level around `instance` that presents each input, clocks it through,
// and says "checked" when every product was right.
std::string verilogTop(const InterfaceCase& c, int edges, const std::string& instance) {
    const int ySize = c.yBits();
    std::string top = "`timescale 1ns / 1ps\nmodule top;\n";
    top += "    reg [" + std::to_string(c.size - 1) + ":0] x = 0;\n";
    top += "    reg clk = 0;\n";
    top += "    wire [" + std::to_string(ySize - 1) + ":0] y;\n";
    top += "    integer errors = 0;\n";
    top += instance;
    top += "    initial begin\n";
    for (const std::uint64_t x : inputPatterns(c.size)) {
        const std::string expected =
            std::to_string(ySize) + "'b" + bits(productPattern(c, x), ySize);
        top +=
            "        x = " + std::to_string(c.size) + "'b" + bits(x, c.size) + ";\n        #1;\n";
        for (int edge = 0; edge < edges; ++edge) {
            top += "        clk = 1; #1; clk = 0; #1;\n";
        }
        top += "        if (y !== " + expected + ") begin errors = errors + 1; " +
               "$display(\"x=%b: y=%b, not " + expected + "\", x, y); end\n";
    }
    top += "        if (errors == 0) $display(\"checked\");\n        $finish;\n    end\n";
    top += "endmodule\n";
    return top;
}

// The same in VHDL, around the component declaration and its instance.
std::string vhdlTop(const InterfaceCase& c, int edges, const std::string& component,
                    const std::string& instance) {
    const int ySize = c.yBits();
    std::string top = "library ieee;\nuse ieee.std_logic_1164.all;\n\n";
    top += "entity top is\nend entity top;\n\narchitecture bench of top is\n";
    top += component;
    top += "    signal x : std_logic_vector(" + std::to_string(c.size - 1) +
           " downto 0) := (others => '0');\n";
    top += "    signal clk : std_logic := '0';\n";
    top += "    signal y : std_logic_vector(" + std::to_string(ySize - 1) + " downto 0);\n";
    top += "begin\n" + instance;
    top += "    process\n    begin\n";
    for (const std::uint64_t x : inputPatterns(c.size)) {
        const std::string expected = "\"" + bits(productPattern(c, x), ySize) + "\"";
        top += "        x <= \"" + bits(x, c.size) + "\";\n        wait for 1 ns;\n";
        for (int edge = 0; edge < edges; ++edge) {
            top += "        clk <= '1'; wait for 1 ns; clk <= '0'; wait for 1 ns;\n";
        }
        top += "        assert y = " + expected + " report \"x = " + bits(x, c.size) +
               ": y is not " + expected.substr(1) + " severity failure;\n";
    }
    top +=
        "        report \"checked\";\n        wait;\n    end process;\nend architecture bench;\n";
    return top;
}

class PrintedInterface : public ::testing::TestWithParam<InterfaceCase> {};

// The module header and its instance, as printed, in place of the component: the
// instance compiles with the netlist's own model and shows the products; the header,
// with an empty body, stands for the model under the same top level without a warning.
TEST_P(PrintedInterface, VerilogHeaderAndInstanceWorkWithTheModel) {
    const InterfaceCase& c = GetParam();
    TempDir dir;
    const std::string report = printedReport(dir, c, "verilog");
    EXPECT_EQ(report.find("component "), std::string::npos) << report;
    const std::string header = linesBetween(report, "module NET (", ");");
    const std::string instance = linesBetween(report, "NET u_net (", ");");
    ASSERT_FALSE(header.empty()) << report;
    ASSERT_FALSE(instance.empty()) << report;
    EXPECT_NE(report.find("// y is the two's-complement product x * (" +
                          std::to_string(c.coefficient) + ")"),
              std::string::npos)
        << report;
    writeFile(dir / "top.v", verilogTop(c, edgesFor(report), instance));

    RunResult model = runEdncheck({"NET.EDN", "--verilog", "-o", "m.v", "-q"}, dir.path());
    ASSERT_EQ(model.exitStatus, 0) << model.output;
    RunResult run = runInIcarus(dir.path(), {"m.v", "top.v"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("checked\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("arning"), std::string::npos) << run.output;

    writeFile(dir / "stub.v", "`timescale 1ns / 1ps\n" + header + "endmodule\n");
    RunResult stub = runShell("iverilog -Wall -o stub.vvp stub.v top.v", dir.path());
    EXPECT_EQ(stub.exitStatus, 0) << stub.output;
    EXPECT_EQ(stub.output.find("arning"), std::string::npos) << stub.output;
}

// The component declaration and the instance after it, as printed, under a top entity
// with the netlist's VHDL model: analysed, bound and run by GHDL, showing the products.
TEST_P(PrintedInterface, VhdlComponentAndInstanceWorkWithTheModel) {
    const InterfaceCase& c = GetParam();
    TempDir dir;
    const std::string report = printedReport(dir, c, "vhdl");
    const std::string component = linesBetween(report, "component NET is", "   end component;");
    const std::string instance = linesBetween(
        report, "u_net: NET", c.pipelined ? "             y   => y);" : "             y => y);");
    ASSERT_FALSE(component.empty()) << report;
    ASSERT_FALSE(instance.empty()) << report;
    writeFile(dir / "top.vhd", vhdlTop(c, edgesFor(report), component, instance));

    RunResult model = runEdncheck({"NET.EDN", "--vhdl", "-o", "m.vhd", "-q"}, dir.path());
    ASSERT_EQ(model.exitStatus, 0) << model.output;
    RunResult run = runInGhdl(dir.path(), {"m.vhd", "top.vhd"}, "top");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("checked"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(EveryTemplate, PrintedInterface,
                         ::testing::Values(InterfaceCase{"KCM8C", 8, false, -77, true},
                                           InterfaceCase{"KCM8R", 8, true, -77, true},
                                           InterfaceCase{"KCM8R", 8, true, 45, false},
                                           InterfaceCase{"KCM12C", 12, false, 2047, false},
                                           InterfaceCase{"KCM12R", 12, true, -2048, true},
                                           InterfaceCase{"KCM16C", 16, false, -301, true},
                                           InterfaceCase{"KCM16R", 16, true, 32767, false},
                                           InterfaceCase{"KCM20R", 20, true, -524288, true},
                                           InterfaceCase{"Generated10R", 10, true, 300, true, 11},
                                           InterfaceCase{"Generated6C", 6, false, -5, false}),
                         [](const auto& info) {
                             return std::string(info.param.name) +
                                    (info.param.signedInput ? "_Signed" : "_Unsigned");
                         });

}  // namespace
}  // namespace coefgen::edncheck::test
