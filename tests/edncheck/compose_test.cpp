// Two models in one design: the primitive cells come from one shared file, so two
// multipliers of the same template compile side by side under a top level that uses
// both, in Icarus Verilog and in GHDL.
#include <gtest/gtest.h>

#include <string>

#include "edncheck/edncheck_runs.h"
#include "edncheck/hdl_runs.h"

namespace coefgen::edncheck::test {
namespace {

using coefgen::test::readFile;
using coefgen::test::writeFile;

// TAPA = x * -77 (x signed) and TAPB = x * 45 (x unsigned), both KCM8R: the product of
// the x presented at one rising edge shows after the next.
class TwoMultipliers : public ::testing::Test {
  protected:
    void SetUp() override {
        generateWithCoefgen(dir_, {"KCM8R", 8, true, -77, true}, "tapa");
        generateWithCoefgen(dir_, {"KCM8R", 8, true, 45, false}, "tapb");
    }

    void model(const char* netlist, const char* option, const char* file) {
        RunResult run = runEdncheck({netlist, option, "-o", file, "-q"}, dir_.path());
        ASSERT_EQ(run.exitStatus, 0) << run.output;
    }

    TempDir dir_;
};

TEST_F(TwoMultipliers, ComposeInIcarusVerilog) {
    model("TAPA.EDN", "--verilog", "tapa.v");
    model("TAPB.EDN", "--verilog", "tapb.v");
    EXPECT_EQ(readFile(dir_ / "tapa.v").find("module LUT4"), std::string::npos);
    writeFile(dir_ / "top.v", R"(`timescale 1ns / 1ps
module top (input [7:0] x, input clk, output [15:0] a, output [15:0] b);
    TAPA first (.x(x), .clk(clk), .y(a));
    TAPB second (.x(x), .clk(clk), .y(b));
endmodule

module bench;
    reg [7:0] x = 0;
    reg clk = 0;
    wire [15:0] a, b;
    reg [7:0] earlier;
    reg [15:0] wantedA, wantedB;
    integer i, errors = 0;
    top dut (.x(x), .clk(clk), .a(a), .b(b));
    initial begin
        for (i = 0; i < 257; i = i + 1) begin
            if (i < 256) x = i;
            #5 clk = 1;
            #5 if (i >= 1) begin
                earlier = i - 1;
                wantedA = $signed(earlier) * -77;
                wantedB = earlier * 45;
                if (a !== wantedA || b !== wantedB) errors = errors + 1;
            end
            clk = 0;
        end
        $display("ERRORS %0d", errors);
        $finish;
    end
endmodule
)");
    RunResult run = runInIcarus(dir_.path(), {"tapa.v", "tapb.v", "top.v"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("ERRORS 0\n"), std::string::npos) << run.output;
}

TEST_F(TwoMultipliers, ComposeInGhdl) {
    model("TAPA.EDN", "--vhdl", "tapa.vhd");
    model("TAPB.EDN", "--vhdl", "tapb.vhd");
    writeFile(dir_ / "top.vhd", R"(library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity top is
    port (x : in std_logic_vector(7 downto 0); clk : in std_logic;
          a, b : out std_logic_vector(15 downto 0));
end entity top;

architecture both of top is
begin
    first : entity work.TAPA port map (x => x, clk => clk, y => a);
    second : entity work.TAPB port map (x => x, clk => clk, y => b);
end architecture both;

library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity bench is
end entity bench;

architecture run of bench is
    signal x : std_logic_vector(7 downto 0) := (others => '0');
    signal clk : std_logic := '0';
    signal a, b : std_logic_vector(15 downto 0);
begin
    dut : entity work.top port map (x => x, clk => clk, a => a, b => b);
    process
        variable errors : natural := 0;
    begin
        for i in 0 to 256 loop
            if i < 256 then
                x <= std_logic_vector(to_unsigned(i, 8));
            end if;
            wait for 5 ns;
            clk <= '1';
            wait for 5 ns;
            if i >= 1 then
                if to_integer(signed(a)) /=
                   to_integer(signed(std_logic_vector(to_unsigned(i - 1, 8)))) * (-77) then
                    errors := errors + 1;
                end if;
                if to_integer(unsigned(b)) /= (i - 1) * 45 then
                    errors := errors + 1;
                end if;
            end if;
            clk <= '0';
        end loop;
        report "ERRORS " & integer'image(errors);
        wait;
    end process;
end architecture run;
)");
    RunResult run = runInGhdl(dir_.path(), {"tapa.vhd", "tapb.vhd", "top.vhd"}, "bench");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("ERRORS 0\n"), std::string::npos) << run.output;
}

// A generated bench runs beside both models, in both simulators.
TEST_F(TwoMultipliers, ABenchRunsBesideBothModels) {
    for (const char* option : {"--vhdl", "--verilog"}) {
        const std::string e = option == std::string("--vhdl") ? "vhd" : "v";
        model("TAPA.EDN", option, ("tapa." + e).c_str());
        model("TAPB.EDN", option, ("tapb." + e).c_str());
        RunResult bench = runEdncheck(
            {"TAPB.EDN", "--testbench", e == "v" ? "verilog" : "vhdl", "-o", "bench." + e, "-q"},
            dir_.path());
        ASSERT_EQ(bench.exitStatus, 0) << bench.output;
        const std::vector<std::string> files = {"tapa." + e, "tapb." + e, "bench." + e};
        RunResult run = e == "v" ? runInIcarus(dir_.path(), files)
                                 : runInGhdl(dir_.path(), files, "TAPB_bench");
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find("TAPB_bench: 256 products checked, all right"), std::string::npos)
            << run.output;
    }
}

// A model that carries its own cells still stands alone.
TEST_F(TwoMultipliers, AModelWithItsCellsStandsAlone) {
    RunResult run = runEdncheck(
        {"TAPA.EDN", "--verilog", "--with-primitives", "-o", "alone.v", "-q"}, dir_.path());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    requireTool("iverilog");
    RunResult compiled = runShell("iverilog -Wall -s TAPA -o alone.vvp alone.v", dir_.path());
    EXPECT_EQ(compiled.exitStatus, 0) << compiled.output;
    EXPECT_EQ(compiled.output, "");
}

}  // namespace
}  // namespace coefgen::edncheck::test
