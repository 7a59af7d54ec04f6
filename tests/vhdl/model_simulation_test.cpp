// The VHDL model that edncheck writes of a generated netlist, instantiated through the
// component declaration that coefgen printed, multiplies in a real simulator: GHDL runs a
// test bench that compares y with x*K for every x (or thousands of them), clock by clock
// in the pipelined style.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>

#include "support/process.h"
#include "vhdl/vhdl_support.h"

namespace coefgen::test::vhdl {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDesignName = "testmul";
constexpr const char* kEntityName = "TESTMUL";

// Clock edges from x to y: the stage count of the pipelined style.
int latencyOf(const Request& request) {
    if (request.style == 'C') {
        return 0;
    }
    return request.operandSize == 8 ? 2 : request.operandSize == 20 ? 4 : 3;
}

fs::path primitiveLibrary() {
    return COEFGEN_PRIMITIVES_VHDL;
}

struct Expectation {
    std::int32_t coefficient;
    int latency;
    int vectors;
};

// A bench that drives `vectors` inputs through the printed component and asserts, with
// severity failure, that y is x*K for the expected coefficient and input mode. With
// fewer vectors than 2^N it takes the range's corners first, then a spread of values.
std::string benchFor(const Request& request, const Expectation& expected,
                     const std::string& declaration) {
    const int latency = expected.latency;
    std::ostringstream bench;
    bench << "library ieee;\n"
             "use ieee.std_logic_1164.all;\n"
             "use ieee.numeric_std.all;\n"
             "entity bench is\nend entity;\n"
             "architecture test of bench is\n"
          << declaration << "  constant N : natural := " << request.operandSize << ";\n"
          << "  constant K : integer := " << expected.coefficient << ";\n"
          << "  constant SIGNED_INPUT : boolean := " << (request.mode == 'S' ? "true" : "false")
          << ";\n"
          << "  constant LATENCY : natural := " << latency << ";\n"
          << "  constant VECTORS : natural := " << expected.vectors << ";\n"
          << R"(  signal x : std_logic_vector(N - 1 downto 0) := (others => '0');
  signal y : std_logic_vector(2 * N - 1 downto 0);
  signal clk : std_logic := '0';

  function input_value(i : natural) return natural is
  begin
    if VECTORS = 2 ** N then
      return i;
    end if;
    case i is
      when 0 => return 0;
      when 1 => return 2 ** N - 1;
      when 2 => return 2 ** (N - 1);
      when 3 => return 2 ** (N - 1) - 1;
      when others => return (i * 40503 + 12345) mod 2 ** N;
    end case;
  end function;

  function product(v : natural) return std_logic_vector is
    variable operand : signed(N downto 0);
    variable full : signed(2 * N + 1 downto 0);
  begin
    if SIGNED_INPUT then
      operand := resize(signed(to_unsigned(v, N)), N + 1);
    else
      operand := signed(resize(to_unsigned(v, N), N + 1));
    end if;
    full := operand * to_signed(K, N + 1);
    return std_logic_vector(full(2 * N - 1 downto 0));
  end function;

  procedure expect(signal y : in std_logic_vector; v : natural; checked : inout natural) is
  begin
    assert y = product(v)
      report "x = " & integer'image(v) & ": y = " & to_hstring(y) & ", expected " &
             to_hstring(product(v))
      severity failure;
    checked := checked + 1;
  end procedure;
begin
)";
    const bool pipelined = request.style == 'R';
    bench << "  dut : " << kEntityName << " port map (x => x, " << (pipelined ? "clk => clk, " : "")
          << "y => y);\n"
          << "  stimulus : process\n"
             "    variable checked : natural := 0;\n"
             "  begin\n";
    if (!pipelined) {
        bench << R"(    for i in 0 to VECTORS - 1 loop
      x <= std_logic_vector(to_unsigned(input_value(i), N));
      wait for 5 ns;
      expect(y, input_value(i), checked);
    end loop;
)";
    } else {
        // Input i is present at rising edge i; after edge i + LATENCY - 1, y shows its product.
        bench << R"(    for edge in 0 to VECTORS + LATENCY - 2 loop
      if edge < VECTORS then
        x <= std_logic_vector(to_unsigned(input_value(edge), N));
      end if;
      wait for 5 ns;
      clk <= '1';
      wait for 5 ns;
      if edge >= LATENCY - 1 then
        expect(y, input_value(edge - LATENCY + 1), checked);
      end if;
      clk <= '0';
    end loop;
)";
    }
    bench << R"(    report "checked " & integer'image(checked) & " products";
    wait;
  end process;
end architecture;
)";
    return bench.str();
}

// A generated netlist, its VHDL model and the printed declaration, analysed in a folder.
class SimulatedModel {
  public:
    explicit SimulatedModel(const Request& request) : request_(request), ghdl_(folder_.path()) {
        prepare();
    }

    bool ready() const { return ready_; }

    // Runs the bench for what it is told to expect.
    RunResult simulate(const Expectation& expected) {
        const fs::path benchFile = folder_ / "bench.vhd";
        writeFile(benchFile, benchFor(request_, expected, declaration_));
        RunResult analysed = ghdl_.analyse(benchFile);
        if (analysed.exitStatus != 0) {
            return analysed;
        }
        return ghdl_.elaborateAndRun("bench");
    }

  private:
    // Generates the netlist, writes its model and analyses it after the primitive library.
    void prepare() {
        RunOptions options;
        options.workDir = folder_.path();
        const RunResult generated =
            runPiped({binaryPath("coefgen").string()}, answersFor(request_, kDesignName), options);
        ASSERT_EQ(generated.exitStatus, 0) << generated.output;
        declaration_ = componentDeclaration(generated.output);
        ASSERT_FALSE(declaration_.empty()) << generated.output;

        const fs::path netlist = folder_ / (std::string(kEntityName) + ".EDN");
        const RunResult modelled = runPiped({binaryPath("edncheck").string(), netlist.string(),
                                             "--vhdl", "-o", (folder_ / "model.vhd").string()},
                                            "", options);
        ASSERT_EQ(modelled.exitStatus, 0) << modelled.output;

        const RunResult primitives = ghdl_.analyse(primitiveLibrary(), {"--work=corvana"});
        ASSERT_EQ(primitives.exitStatus, 0) << primitives.output;
        const RunResult model = ghdl_.analyse(folder_ / "model.vhd");
        ASSERT_EQ(model.exitStatus, 0) << model.output;
        ready_ = true;
    }

    Request request_;
    TempDir folder_;
    Ghdl ghdl_;
    std::string declaration_;
    bool ready_ = false;
};

struct SimulationCase {
    Request request;
    int vectors;
};

std::string caseName(const SimulationCase& theCase) {
    const Request& r = theCase.request;
    return templateNameFor(r) + (r.coefficient < 0 ? "_minus" : "_") +
           std::to_string(std::abs(r.coefficient)) + "_" + r.mode;
}

void PrintTo(const SimulationCase& theCase, std::ostream* out) {
    *out << caseName(theCase);
}

class ModelInSimulator : public ::testing::TestWithParam<SimulationCase> {};

TEST_P(ModelInSimulator, MultipliesThroughThePrintedComponent) {
    const SimulationCase& theCase = GetParam();
    SimulatedModel model(theCase.request);
    ASSERT_TRUE(model.ready());
    const RunResult run =
        model.simulate({theCase.request.coefficient, latencyOf(theCase.request), theCase.vectors});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("checked " + std::to_string(theCase.vectors) + " products"),
              std::string::npos)
        << run.output;
}

std::vector<SimulationCase> simulationCases() {
    struct Size {
        int operandSize;
        const char* styles;
        std::int32_t negative;
        std::int32_t positive;
        int vectors;
    };
    // Every x of 8 and 12 bits; a few thousand of 16 and 20 bits.
    const Size sizes[] = {{8, "CR", -128, 107, 256},
                          {12, "CR", -1365, 2047, 4096},
                          {16, "CR", -32768, 30001, 3000},
                          {20, "R", -299593, 524287, 3000}};
    std::vector<SimulationCase> cases;
    for (const Size& size : sizes) {
        for (const char* style = size.styles; *style != '\0'; ++style) {
            for (std::int32_t coefficient : {size.negative, size.positive}) {
                for (char mode : {'S', 'U'}) {
                    cases.push_back({{size.operandSize, *style, coefficient, mode}, size.vectors});
                }
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(GeneratedNetlists, ModelInSimulator,
                         ::testing::ValuesIn(simulationCases()),
                         [](const auto& info) { return caseName(info.param); });

// The bench proves something only if it stops GHDL when the model disagrees with it:
// a coefficient one off, or in the pipelined style a latency one off either way.
TEST(ModelInSimulatorCheck, BenchFailsOnAWrongProductOrLatency) {
    struct WrongExpectation {
        Request request;
        Expectation expected;
    };
    const WrongExpectation cases[] = {
        {{8, 'C', -100, 'S'}, {-99, 0, 256}},
        {{8, 'R', 55, 'U'}, {56, 2, 256}},
        {{8, 'R', 55, 'U'}, {55, 1, 256}},
        {{12, 'R', -7, 'S'}, {-7, 4, 4096}},
    };
    for (const WrongExpectation& wrong : cases) {
        SCOPED_TRACE(templateNameFor(wrong.request) + " latency " +
                     std::to_string(wrong.expected.latency));
        SimulatedModel model(wrong.request);
        ASSERT_TRUE(model.ready());
        const RunResult run = model.simulate(wrong.expected);
        EXPECT_NE(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find("expected"), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace coefgen::test::vhdl
