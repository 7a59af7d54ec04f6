// Models in a larger design: the primitive cells come from one shared file, so two
// multipliers of the same template compile side by side under a top level that uses
// both, in Icarus Verilog and in GHDL; and they keep to their own cells beside another
// vendor's cells of the same names.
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

// Another vendor's LUT4 and DFF, of the Corvana cells' names and other behaviour: this
// LUT4 reads its INIT from the top bit down, this DFF has a clock enable.
constexpr const char* kOtherVendorVerilog = R"(`timescale 1ns / 1ps
module LUT4 #(parameter [15:0] INIT = 16'h0000) (input I0, input I1, input I2, input I3,
                                                 output O);
    assign O = INIT[15 - {I3, I2, I1, I0}];
endmodule

module DFF (input D, input C, input CE, output reg Q);
    initial Q = 1'b0;
    always @(posedge C) if (CE) Q <= D;
endmodule
)";

constexpr const char* kOtherVendorVhdl = R"(library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity LUT4 is
    generic (INIT : bit_vector(15 downto 0) := X"0000");
    port (I0, I1, I2, I3 : in std_logic; O : out std_logic);
end entity LUT4;

architecture other_vendor of LUT4 is
begin
    O <= to_stdulogic(INIT(15 - to_integer(unsigned'(I3 & I2 & I1 & I0))));
end architecture other_vendor;
)";

// Both models under one top level that also holds another vendor's LUT4 (INIT 0001 is
// the AND of its inputs there) registered by that vendor's DFF: every instance gets its
// own library's cell, so both products and the other LUT4 are right.
TEST_F(TwoMultipliers, ComposeInIcarusVerilog) {
    model("TAPA.EDN", "--verilog", "tapa.v");
    model("TAPB.EDN", "--verilog", "tapb.v");
    EXPECT_EQ(readFile(dir_ / "tapa.v").find("module CORVANA_"), std::string::npos);
    writeFile(dir_ / "other_cells.v", kOtherVendorVerilog);
    writeFile(dir_ / "top.v", R"(`timescale 1ns / 1ps
module top (input [7:0] x, input clk, output [15:0] a, output [15:0] b, output held);
    wire all4;
    TAPA first (.x(x), .clk(clk), .y(a));
    TAPB second (.x(x), .clk(clk), .y(b));
    LUT4 #(.INIT(16'h0001)) low (.I0(x[0]), .I1(x[1]), .I2(x[2]), .I3(x[3]), .O(all4));
    DFF keep (.D(all4), .C(clk), .CE(1'b1), .Q(held));
endmodule

module bench;
    reg [7:0] x = 0;
    reg clk = 0;
    wire [15:0] a, b;
    wire held;
    reg [7:0] earlier;
    reg [15:0] wantedA, wantedB;
    integer i, errors = 0;
    top dut (.x(x), .clk(clk), .a(a), .b(b), .held(held));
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
            if (held !== (x[3:0] == 4'hF)) errors = errors + 1;
            clk = 0;
        end
        $display("ERRORS %0d", errors);
        $finish;
    end
endmodule
)");
    RunResult run = runInIcarus(dir_.path(), {"tapa.v", "tapb.v", "other_cells.v", "top.v"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("ERRORS 0\n"), std::string::npos) << run.output;
}

// The same in GHDL, where the models take their cells from library corvana and the
// other vendor's LUT4 lives in work.
TEST_F(TwoMultipliers, ComposeInGhdl) {
    model("TAPA.EDN", "--vhdl", "tapa.vhd");
    model("TAPB.EDN", "--vhdl", "tapb.vhd");
    writeFile(dir_ / "other_cells.vhd", kOtherVendorVhdl);
    writeFile(dir_ / "top.vhd", R"(library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity top is
    port (x : in std_logic_vector(7 downto 0); clk : in std_logic;
          a, b : out std_logic_vector(15 downto 0); all4 : out std_logic);
end entity top;

architecture both of top is
begin
    first : entity work.TAPA port map (x => x, clk => clk, y => a);
    second : entity work.TAPB port map (x => x, clk => clk, y => b);
    low : entity work.LUT4 generic map (INIT => X"0001")
        port map (I0 => x(0), I1 => x(1), I2 => x(2), I3 => x(3), O => all4);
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
    signal all4 : std_logic;
begin
    dut : entity work.top port map (x => x, clk => clk, a => a, b => b, all4 => all4);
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
            if (all4 = '1') /= (x(3 downto 0) = "1111") then
                errors := errors + 1;
            end if;
            clk <= '0';
        end loop;
        report "ERRORS " & integer'image(errors);
        wait;
    end process;
end architecture run;
)");
    RunResult run =
        runInGhdl(dir_.path(), {"other_cells.vhd", "tapa.vhd", "tapb.vhd", "top.vhd"}, "bench");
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

// A multiplier may bear a cell's name: LUT4 has its models and benches in both languages.
TEST(ACellsName, NamesAMultiplierInBothLanguages) {
    TempDir dir;
    generateWithCoefgen(dir, {"KCM8C", 8, false, 45, false}, "lut4");
    for (const char* language : {"vhdl", "verilog"}) {
        SCOPED_TRACE(language);
        const bool vhdl = language == std::string("vhdl");
        const std::string e = vhdl ? "vhd" : "v";
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{vhdl ? "--vhdl" : "--verilog", "-o", "lut4." + e},
              std::vector<std::string>{"--testbench", language, "-o", "bench." + e}}) {
            std::vector<std::string> args = {"LUT4.EDN", "-q"};
            args.insert(args.end(), options.begin(), options.end());
            RunResult written = runEdncheck(args, dir.path());
            ASSERT_EQ(written.exitStatus, 0) << written.output;
        }
        const std::vector<std::string> files = {"lut4." + e, "bench." + e};
        RunResult run =
            vhdl ? runInGhdl(dir.path(), files, "LUT4_bench") : runInIcarus(dir.path(), files);
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find("LUT4_bench: 256 products checked, all right"), std::string::npos)
            << run.output;
    }
}

}  // namespace
}  // namespace coefgen::edncheck::test
