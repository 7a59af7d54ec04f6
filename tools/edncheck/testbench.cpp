#include "edncheck/testbench.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <random>
#include <set>
#include <sstream>

#include "options/counted.h"
#include "options/option_parser.h"

namespace coefgen::edncheck {

namespace {

// Up to this operand size a bench tries every x; both simulators take seconds for 2^16.
constexpr int kExhaustiveUpTo = 16;
constexpr int kRandomInputs = 4096;

bool exhaustive(int operandSize) {
    return operandSize <= kExhaustiveUpTo;
}

std::string modeWords(bool signedInput) {
    return signedInput ? "x signed" : "x unsigned";
}

// The bench's own name: the model's name + "_bench", or kcm_bench where that is no
// plain identifier.
std::string benchName(const std::string& modelName) {
    std::string name = modelName + "_bench";
    return isPlainIdentifier(name) ? name : "kcm_bench";
}

// The opening comment, in the language's comment form.
std::string header(const BenchRequest& r, const std::string& comment, std::size_t count) {
    std::ostringstream out;
    out << comment << " Self-checking test bench of " << r.modelName
        << ", written by edncheck from " << options::printable(r.sourceName) << ".\n"
        << comment << " It presents "
        << (exhaustive(r.operandSize) ? "every x" : "corner and random x") << " (" << count
        << " in all), one on each clock,\n"
        << comment << " and checks " << ruleText(r.function) << " ("
        << modeWords(r.function.signedInput) << ") "
        << (r.latency == 0 ? std::string("as soon as x is applied")
                           : options::counted(r.latency, "clock") + " after x was presented")
        << ";\n"
        << comment << " it stops with failure at the first wrong product.\n";
    return out.str();
}

// K as both languages' constants can hold it: -2^31 has no literal of 32 bits.
std::string coefficientText(long long coefficient) {
    return coefficient == -(1LL << 31) ? "-2147483647 - 1" : std::to_string(coefficient);
}

// The bits of the bench's product: x (one bit more than N) times K (33 bits), or y where
// that is wider; for a rounded product y above its lowest bit, and two more for the
// half unit added and the floor plus one.
int productBits(const BenchRequest& r) {
    if (!r.function.isFullProduct()) {
        return std::max(r.outputWidth + r.function.lowestBit, r.operandSize + 34) + 2;
    }
    return std::max(r.outputWidth, r.operandSize + 34);
}

bool rounded(const BenchRequest& r) {
    return !r.function.isFullProduct();
}

bool faithful(const BenchRequest& r) {
    return rounded(r) && r.function.rounding == Rounding::kFaithful;
}

bool nearest(const BenchRequest& r) {
    return rounded(r) && r.function.rounding == Rounding::kNearest;
}

// x as a bit string of N characters.
std::string bitString(std::uint32_t x, int width) {
    std::string text;
    for (int bit = width - 1; bit >= 0; --bit) {
        text += (x >> bit) & 1 ? '1' : '0';
    }
    return text;
}

// The bench's function product: a full product's W bits, or all P bits of a rounded one.
std::string vhdlProduct(const BenchRequest& r) {
    std::ostringstream out;
    if (rounded(r)) {
        out << "    -- x * K, x read signed or unsigned.\n"
            << "    function product(v : std_logic_vector(N - 1 downto 0)) return signed is\n";
    } else {
        out << "    -- x * K as W bits, x read signed or unsigned.\n"
            << "    function product(v : std_logic_vector(N - 1 downto 0)) return std_logic_vector "
               "is\n";
    }
    out << "        variable operand : signed(N downto 0);\n"
        << "        variable full : signed(" << productBits(r) - 1 << " downto 0);\n"
        << R"(    begin
        if SIGNED_INPUT then
            operand := resize(signed(v), N + 1);
        else
            operand := signed('0' & v);
        end if;
        full := resize(operand * to_signed(K, 33), full'length);
)"
        << (rounded(r) ? "        return full;\n"
                       : "        return std_logic_vector(full(W - 1 downto 0));\n")
        << "    end function;\n";
    return out.str();
}

// The floor that y must show of the product `full`, as a VHDL expression.
std::string vhdlRounded(const BenchRequest& r, const std::string& full) {
    return "shift_right(" + full + (nearest(r) ? " + HALF" : "") + ", L)";
}

// The procedure that checks y against the product of the x presented.
std::string vhdlCheck(const BenchRequest& r, const std::string& name) {
    if (!rounded(r)) {
        return R"(        procedure check_product(presented : natural) is
            constant wanted : std_logic_vector(W - 1 downto 0) :=
                product(input_value(presented));
        begin
            if y /= wanted then
                report ")" +
               name + R"(: x = " & image(input_value(presented), SIGNED_INPUT) &
                       ": expected y = " & image(wanted, true) & ", seen y = " & image(y, true)
                    severity failure;
            end if;
            checked := checked + 1;
        end procedure;
)";
    }
    // y read as a W-bit two's-complement number, so that a y too narrow for its value fails.
    return R"(        procedure check_product(presented : natural) is
            constant full : signed(P - 1 downto 0) := product(input_value(presented));
            constant wanted : signed(P - 1 downto 0) := )" +
           vhdlRounded(r, "full") + R"(;
            variable seen : signed(P - 1 downto 0);
        begin
            seen := resize(signed(y), P);
            if is_x(y) or not (seen = wanted)" +
           (faithful(r) ? std::string(" or (full(L - 1 downto 0) /= 0 and seen = wanted + 1))")
                        : std::string(")")) +
           R"( then
                report ")" +
           name + R"(: x = " & image(input_value(presented), SIGNED_INPUT) &
                       ": expected y = " & allowed_text(full) & ", seen y = " & image(y, true)
                    severity failure;
            end if;
            checked := checked + 1;
        end procedure;
)";
}

std::string vhdlBench(const BenchRequest& r, const std::vector<std::uint32_t>& inputs) {
    const std::string name = benchName(r.modelName);
    const bool table = !exhaustive(r.operandSize);
    std::ostringstream out;
    out << header(r, "--", inputs.size());
    out << "library ieee;\n"
           "use ieee.std_logic_1164.all;\n"
           "use ieee.numeric_std.all;\n\n"
        << "entity " << name << " is\nend entity " << name << ";\n\n"
        << "architecture check of " << name << " is\n"
        << "    constant N : natural := " << r.operandSize << ";\n"
        << "    constant W : natural := " << r.outputWidth << ";  -- bits of y\n"
        << "    constant K : integer := " << coefficientText(r.function.coefficient) << ";\n"
        << "    constant SIGNED_INPUT : boolean := " << (r.function.signedInput ? "true" : "false")
        << ";\n"
        << "    constant COUNT : natural := " << inputs.size() << ";\n";
    if (rounded(r)) {
        out << "    constant L : natural := " << r.function.lowestBit
            << ";  -- y holds the bits from L up\n"
            << "    constant P : natural := " << productBits(r) << ";  -- bits of the products\n";
        if (nearest(r)) {
            out << "    constant HALF : signed(P - 1 downto 0) := shift_left(to_signed(1, P), L - "
                   "1);\n";
        }
    }
    if (r.latency > 0) {
        out << "    constant LATENCY : natural := " << r.latency
            << ";  -- rising edges from x to y\n";
    }
    if (table) {
        out << "    type x_values is array (natural range <>) of std_logic_vector(N - 1 downto "
               "0);\n"
               "    constant XS : x_values(0 to COUNT - 1) := (";
        const std::size_t perLine = std::max(1, 72 / (r.operandSize + 3));
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            out << (i == 0 ? "" : ",") << (i % perLine == 0 ? "\n        " : " ") << '"'
                << bitString(inputs[i], r.operandSize) << '"';
        }
        out << ");\n";
    }
    out << "    signal x : std_logic_vector(N - 1 downto 0) := (others => '0');\n";
    if (r.latency > 0) {
        out << "    signal clk : std_logic := '0';\n";
    }
    out << "    signal y : std_logic_vector(W - 1 downto 0);\n\n"
        << "    -- The i-th x presented.\n"
           "    function input_value(i : natural) return std_logic_vector is\n"
           "    begin\n"
        << (table ? "        return XS(i);\n"
                  : "        return std_logic_vector(to_unsigned(i, N));\n")
        << "    end function;\n\n"
        << vhdlProduct(r) << R"(
    -- v in decimal, read signed or unsigned; its bits where it holds no 0 or 1.
    function image(v : std_logic_vector; read_signed : boolean) return string is
        variable magnitude : unsigned(v'length downto 0);
        variable text : string(1 to v'length + 2);
        variable first : natural := text'high + 1;
        variable bits : string(1 to v'length);
        variable position : natural := 1;
    begin
        if is_x(v) then
            for b in v'range loop
                bits(position) := std_logic'image(v(b))(2);
                position := position + 1;
            end loop;
            return bits;
        end if;
        if read_signed and v(v'left) = '1' then
            magnitude := unsigned(-resize(signed(v), v'length + 1));
        else
            magnitude := resize(unsigned(v), v'length + 1);
        end if;
        loop
            first := first - 1;
            text(first) := character'val(character'pos('0') + to_integer(magnitude mod 10));
            magnitude := magnitude / 10;
            exit when magnitude = 0;
        end loop;
        if read_signed and v(v'left) = '1' then
            first := first - 1;
            text(first) := '-';
        end if;
        return text(first to text'high);
    end function;
)";
    if (rounded(r)) {
        out << R"(
    -- The y that x * K allows, in decimal.
    function allowed_text(full : signed) return string is
    begin
)"
            << (faithful(r) ? R"(        if full(L - 1 downto 0) /= 0 then
            return image(std_logic_vector(shift_right(full, L)), true) & " or " &
                   image(std_logic_vector(shift_right(full, L) + 1), true);
        end if;
)"
                            : "")
            << "        return image(std_logic_vector(" << vhdlRounded(r, "full")
            << "), true);\n"
               "    end function;\n";
    }
    out << "begin\n";
    out << "    dut : entity work." << r.modelName << " port map (x => x, "
        << (r.latency > 0 ? "clk => clk, " : "") << "y => y);\n\n";
    out << R"(    stimulus : process
        variable checked : natural := 0;

)" << vhdlCheck(r, name)
        << R"(    begin
)";
    if (r.latency == 0) {
        out << R"(        for step in 0 to COUNT - 1 loop
            x <= input_value(step);
            wait for 5 ns;
            check_product(step);
        end loop;
)";
    } else {
        out << R"(        -- The x presented at the rising edge of step s shows in y after the edge of
        -- step s + LATENCY - 1.
        for step in 0 to COUNT + LATENCY - 2 loop
            if step < COUNT then
                x <= input_value(step);
            end if;
            wait for 5 ns;
            clk <= '1';
            wait for 5 ns;
            if step >= LATENCY - 1 then
                check_product(step - (LATENCY - 1));
            end if;
            clk <= '0';
        end loop;
)";
    }
    out << "        report \"" << name
        << ": \" & integer'image(checked) & \" products checked, all right\";\n"
        << "        wait;\n"
           "    end process;\n"
           "end architecture check;\n";
    return out.str();
}

// The bench's product function and the task that checks y against it: a full product's
// W bits, or for a rounded one y read as a W-bit two's-complement number against the
// floor (of the product plus HALF for the nearest), or the floor plus one for a
// faithful product that is no multiple of 2^L.
std::string verilogCheck(const BenchRequest& r, const std::string& name) {
    const bool isSigned = r.function.signedInput;
    const std::string x = isSigned ? "$signed(input_value(presented))" : "input_value(presented)";
    std::ostringstream out;
    if (!rounded(r)) {
        out << "    // x * K as W bits, x read " << (isSigned ? "signed" : "unsigned") << ".\n"
            << "    function [W-1:0] product(input [N-1:0] v);\n"
            << "        reg signed [" << productBits(r) - 1 << ":0] full;\n"
            << "        begin\n"
            << "            full = $signed({" << (isSigned ? "v[N-1]" : "1'b0") << ", v}) * K;\n"
            << "            product = full[W-1:0];\n"
               "        end\n"
               "    endfunction\n\n"
               "    task check_product(input integer presented);\n"
               "        reg [W-1:0] wanted;\n"
               "        begin\n"
               "            wanted = product(input_value(presented));\n"
               "            if (y !== wanted) begin\n"
            << "                $display(\"" << name
            << ": x = %0d: expected y = %0d, seen y = %0d\",\n"
            << "                         " << x << ", $signed(wanted), $signed(y));\n";
    } else {
        out << "    // x * K, x read " << (isSigned ? "signed" : "unsigned") << ".\n"
            << "    function signed [P-1:0] product(input [N-1:0] v);\n"
            << "        begin\n"
            << "            product = $signed({" << (isSigned ? "v[N-1]" : "1'b0")
            << ", v}) * K;\n"
               "        end\n"
               "    endfunction\n\n"
               "    task check_product(input integer presented);\n"
               "        reg signed [P-1:0] full, wanted, seen;\n"
               "        begin\n"
               "            full = product(input_value(presented));\n"
            << "            wanted = " << (nearest(r) ? "(full + HALF)" : "full") << " >>> L;\n"
            << "            seen = $signed(y);\n"
            << "            if (seen !== wanted"
            << (faithful(r) ? " && !(full[L-1:0] != 0 && seen === wanted + 1)" : "") << ") begin\n";
        if (faithful(r)) {
            out << "                if (full[L-1:0] != 0)\n"
                << "                    $display(\"" << name
                << ": x = %0d: expected y = %0d or %0d, seen y = %0d\",\n"
                << "                             " << x << ", wanted, wanted + 1, $signed(y));\n"
                << "                else\n"
                << "                    $display(\"" << name
                << ": x = %0d: expected y = %0d, seen y = %0d\",\n"
                << "                             " << x << ", wanted, $signed(y));\n";
        } else {
            out << "                $display(\"" << name
                << ": x = %0d: expected y = %0d, seen y = %0d\",\n"
                << "                         " << x << ", wanted, $signed(y));\n";
        }
    }
    out << "                $fatal(1, \"" << name
        << ": wrong product after %0d right ones\", checked);\n"
        << "            end\n"
           "            checked = checked + 1;\n"
           "        end\n"
           "    endtask\n\n";
    return out.str();
}

std::string verilogBench(const BenchRequest& r, const std::vector<std::uint32_t>& inputs) {
    const std::string name = benchName(r.modelName);
    const bool table = !exhaustive(r.operandSize);
    const int n = r.operandSize;
    const long long k = r.function.coefficient;
    std::ostringstream out;
    out << header(r, "//", inputs.size());
    out << "`timescale 1ns / 1ps\n\n"
        << "module " << name << ";\n"
        << "    localparam N = " << n << ";\n"
        << "    localparam W = " << r.outputWidth << ";  // bits of y\n"
        << "    localparam signed [32:0] K = " << (k < 0 ? "-" : "") << "33'sd"
        << (k < 0 ? 0 - static_cast<unsigned long long>(k) : static_cast<unsigned long long>(k))
        << ";\n"
        << "    localparam COUNT = " << inputs.size() << ";\n";
    if (rounded(r)) {
        out << "    localparam L = " << r.function.lowestBit << ";  // y holds the bits from L up\n"
            << "    localparam P = " << productBits(r) << ";  // bits of the products\n";
        if (nearest(r)) {
            out << "    localparam signed [P-1:0] HALF = " << productBits(r) << "'sd"
                << (1ULL << (r.function.lowestBit - 1)) << ";\n";
        }
    }
    if (r.latency > 0) {
        out << "    localparam LATENCY = " << r.latency << ";  // rising edges from x to y\n";
    }
    out << "\n"
        << "    reg [N-1:0] x = 0;\n";
    if (r.latency > 0) {
        out << "    reg clk = 0;\n";
    }
    out << "    wire [W-1:0] y;\n";
    if (table) {
        out << "    reg [N-1:0] xs [0:COUNT-1];\n";
    }
    out << "    integer step, checked = 0;\n\n"
        << "    " << r.modelName << " dut (.x(x), " << (r.latency > 0 ? ".clk(clk), " : "")
        << ".y(y));\n\n"
        << "    // The i-th x presented.\n"
           "    function [N-1:0] input_value(input integer i);\n"
        << (table ? "        input_value = xs[i];\n" : "        input_value = i;\n")
        << "    endfunction\n\n"
        << verilogCheck(r, name) << "    initial begin\n";
    if (table) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            out << "        xs[" << i << "] = " << n << "'d" << inputs[i] << ";\n";
        }
    }
    if (r.latency == 0) {
        out << "        for (step = 0; step < COUNT; step = step + 1) begin\n"
               "            x = input_value(step);\n"
               "            #5 check_product(step);\n"
               "        end\n";
    } else {
        out << "        // The x presented at the rising edge of step s shows in y after the edge "
               "of\n"
               "        // step s + LATENCY - 1.\n"
               "        for (step = 0; step < COUNT + LATENCY - 1; step = step + 1) begin\n"
               "            if (step < COUNT) x = input_value(step);\n"
               "            #5 clk = 1;\n"
               "            #5 if (step >= LATENCY - 1) check_product(step - (LATENCY - 1));\n"
               "            clk = 0;\n"
               "        end\n";
    }
    out << "        $display(\"" << name << ": %0d products checked, all right\", checked);\n"
        << "        $finish;\n"
           "    end\n"
           "endmodule\n";
    return out.str();
}

}  // namespace

std::vector<std::uint32_t> benchInputs(int operandSize, std::uint64_t seed) {
    const std::uint64_t all = (1ULL << operandSize) - 1;
    std::vector<std::uint32_t> inputs;
    if (exhaustive(operandSize)) {
        for (std::uint64_t x = 0; x <= all; ++x) {
            inputs.push_back(static_cast<std::uint32_t>(x));
        }
        return inputs;
    }
    const std::uint64_t top = 1ULL << (operandSize - 1);
    std::set<std::uint64_t> seen;
    auto add = [&](std::uint64_t x) {
        if (seen.insert(x & all).second) {
            inputs.push_back(static_cast<std::uint32_t>(x & all));
        }
    };
    for (std::uint64_t x :
         std::initializer_list<std::uint64_t>{0, 1, 2, 3, all, all - 1, top, top - 1, top + 1}) {
        add(x);
    }
    for (int bit = 0; bit < operandSize; ++bit) {
        add(1ULL << bit);
        add(all ^ (1ULL << bit));
    }
    // Every value of every digit alone: 4 bits each, the top digit what is left.
    for (int low = 0; low < operandSize; low += 4) {
        for (std::uint64_t value = 1; value < (1ULL << std::min(4, operandSize - low)); ++value) {
            add(value << low);
        }
    }
    std::mt19937_64 random(seed);
    for (int i = 0; i < kRandomInputs; ++i) {
        add(random());
    }
    return inputs;
}

std::string testBench(const BenchRequest& request, HdlLanguage language) {
    const auto inputs = benchInputs(request.operandSize, request.seed);
    return language == HdlLanguage::kVhdl ? vhdlBench(request, inputs)
                                          : verilogBench(request, inputs);
}

}  // namespace coefgen::edncheck
