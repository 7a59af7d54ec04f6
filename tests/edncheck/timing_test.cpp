// The timing analysis under the device model: each rule held by a small netlist that
// breaks it, the lines it prints, the designer's constraint on the command line, and the
// figures of the shipped templates.
#include "edncheck/timing.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "edncheck/check_helpers.h"
#include "edncheck/edncheck_runs.h"
#include "edncheck/fixture_netlist.h"
#include "edncheck/simulate.h"
#include "generator/placer/path_timing.h"
#include "templategen/template_catalogue.h"

namespace coefgen::edncheck::test {
namespace {

using coefgen::test::readFile;
using coefgen::test::writeFile;

// A cell of a small netlist; its inputs in pin order name a cell (its output), "x0" ...
// "x7", or "gnd"; inputs left out are tied to GND, and a DFF's clock is clk.
struct SmallCell {
    std::string name;
    std::string kind;
    std::string place;
    std::vector<std::string> inputs;
};

// An 8-bit netlist of a few cells; the bits of y not named are tied to GND.
struct SmallNetlist {
    bool pipelined = true;
    std::vector<SmallCell> cells;
    std::map<int, std::string> outputs;  // bit of y -> its source
};

const std::map<std::string, std::vector<std::string>> kPins = {
    {"LUT4", {"I0", "I1", "I2", "I3", "O"}},
    {"CARRY_MUX", {"S", "DI", "CI", "O"}},
    {"CARRY_XOR", {"LI", "CI", "O"}},
    {"DFF", {"D", "C", "Q"}}};

FixtureNetlist fixtureOf(const SmallNetlist& small) {
    FixtureNetlist netlist;
    netlist.pipelined = small.pipelined;
    netlist.instances.push_back({"gnd", "GND", "", "", ""});
    std::map<std::string, std::vector<std::string>> loads;  // source -> pins
    for (const SmallCell& cell : small.cells) {
        const bool lut = cell.kind == "LUT4";
        netlist.instances.push_back(
            {cell.name, cell.kind, lut ? "init" : "", lut ? "6666" : "", cell.place});
        const auto& pins = kPins.at(cell.kind);
        for (std::size_t pin = 0; pin + 1 < pins.size(); ++pin) {
            std::string source = pin < cell.inputs.size() ? cell.inputs[pin] : "gnd";
            if (cell.kind == "DFF" && pins[pin] == "C") {
                source = "clk";
            }
            loads[source].push_back("(portRef " + pins[pin] + " (instanceRef " + cell.name + "))");
        }
    }
    for (int bit = 0; bit < 16; ++bit) {
        auto named = small.outputs.find(bit);
        loads[named == small.outputs.end() ? "gnd" : named->second].push_back(
            "(portRef (member y " + std::to_string(15 - bit) + "))");
    }
    for (auto& [source, pins] : loads) {
        std::string driver;
        if (source == "gnd") {
            driver = "(portRef G (instanceRef gnd))";
        } else if (source == "clk") {
            driver = "(portRef clk)";
        } else if (source[0] == 'x') {
            driver = "(portRef (member x " + std::to_string(7 - std::stoi(source.substr(1))) + "))";
        } else {
            for (const SmallCell& cell : small.cells) {
                if (cell.name == source) {
                    driver = "(portRef " + kPins.at(cell.kind).back() + " (instanceRef " +
                             cell.name + "))";
                }
            }
        }
        pins.insert(pins.begin(), driver);
        netlist.nets.push_back({"n_" + source, pins});
    }
    return netlist;
}

TimingAnalysis analyse(const SmallNetlist& small, int pictureWidth = 0) {
    const Checked checked = checkText(fixtureOf(small).text());
    if (!checked.loaded.netlist) {
        ADD_FAILURE() << joined(checked.failures);
        return {};
    }
    const auto view = timingView(checked.netlist(), pictureWidth);
    EXPECT_TRUE(view) << joined(checked.failures);
    return view ? analyseTiming(*view) : TimingAnalysis{};
}

// x0 into DFF a at R1C1.S0, a through a LUT4 into DFF b.
SmallNetlist lutStage(const std::string& lutPlace, const std::string& registerPlace,
                      const std::string& lutInput = "a") {
    return {true,
            {{"a", "DFF", "R1C1.S0", {"x0"}},
             {"h", "LUT4", lutPlace, {lutInput}},
             {"b", "DFF", registerPlace, {"h"}}},
            {}};
}

enum class ChainShape {
    kAsTheRulesHaveIt,    // two bits a slice from the bottom one up
    kHalfSumAside,        // bit 0's half-sum LUT4 in the other slice of its CLB
    kLowerBitCarriesOut,  // bit 0 alone in the bottom slice, its carry into the lower bit above
};

// DFF a below the chain drives bit 0's half-sum LUT4 and data input (the other bits take
// constants), the carry runs up the chain, a CARRY_XOR in its last slice sums it, and DFF
// b registers the sum there.
SmallNetlist chain(int bits, ChainShape shape = ChainShape::kAsTheRulesHaveIt) {
    const int shift = shape == ChainShape::kLowerBitCarriesOut ? 1 : 0;
    const int slices = (bits - 1 + shift) / 2 + 1;
    auto place = [&](int bit, int slice = 0) {
        return "R" + std::to_string(slices - (bit + shift) / 2) + "C1.S" + std::to_string(slice);
    };
    SmallNetlist netlist;
    netlist.cells.push_back({"a", "DFF", "R" + std::to_string(slices + 1) + "C1.S0", {"x0"}});
    for (int bit = 0; bit < bits; ++bit) {
        const std::string k = std::to_string(bit);
        const bool aside = bit == 0 && shape == ChainShape::kHalfSumAside;
        const std::string data = bit == 0 ? "a" : "gnd";
        netlist.cells.push_back({"h" + k, "LUT4", place(bit, aside ? 1 : 0), {data}});
        netlist.cells.push_back(
            {"m" + k,
             "CARRY_MUX",
             place(bit),
             {"h" + k, data, bit == 0 ? "gnd" : "m" + std::to_string(bit - 1)}});
    }
    const std::string last = std::to_string(bits - 1);
    netlist.cells.push_back({"s", "CARRY_XOR", place(bits - 1), {"h" + last, "m" + last}});
    netlist.cells.push_back({"b", "DFF", place(bits - 1), {"s"}});
    return netlist;
}

// x0 into a DFF at `place`.
SmallNetlist inputToRegister(const std::string& place) {
    return {true, {{"a", "DFF", place, {"x0"}}}, {}};
}

// DFF a at R1C1.S0 drives y0.
SmallNetlist registerToOutput() {
    return {true, {{"a", "DFF", "R1C1.S0", {"x0"}}}, {{0, "a"}}};
}

// x0 through one LUT4 at R1C1.S1 to y0, with no register between them.
SmallNetlist throughLut(bool pipelined) {
    return {pipelined, {{"h", "LUT4", "R1C1.S1", {"x0"}}}, {{0, "h"}}};
}

struct RuleCase {
    const char* rule;
    SmallNetlist netlist;
    int pictureWidth;
    double figure;  // ns: the period, or in style C the delay
    const char* criticalEnd;
};

// Rows come in pairs where they can: a netlist that holds a rule, and one that breaks it.
TEST(TimingModel, EveryRuleCostsWhatTheDeviceModelSays) {
    const RuleCase cases[] = {
        // clock to Q 1.3, route 0.7 + 0.25 d, LUT4 0.8, a same-slice D 0, setup 0.9
        {"a route to the next CLB", lutStage("R1C2.S0", "R1C2.S0"), 0, 3.95, "b.D"},
        {"a route one CLB longer", lutStage("R1C3.S0", "R1C3.S0"), 0, 4.20, "b.D"},
        {"a route within its CLB still crosses two switches", lutStage("R1C1.S1", "R1C1.S1"), 0,
         3.70, "b.D"},
        {"a DFF moved out of its LUT4's slice", lutStage("R1C2.S0", "R1C2.S1"), 0, 4.65, "b.D"},
        {"a LUT4 of constants starts no path (x0 into a is left)",
         lutStage("R1C2.S0", "R1C2.S0", "gnd"), 0, 2.85, "a.D"},
        // S to O 0.6, CI to O 0.1 a bit, the dedicated carry 0, CI through the XOR 0.6
        {"a carry chain of 3 bits", chain(3), 0, 5.35, "b.D"},
        {"a chain one bit longer", chain(4), 0, 5.45, "b.D"},
        {"a half-sum LUT4 outside its bit's slice", chain(3, ChainShape::kHalfSumAside), 0, 6.05,
         "b.D"},
        {"a chain of 2 bits in one slice", chain(2), 0, 5.25, "b.D"},
        {"a carry out of a slice's lower bit has no dedicated wire",
         chain(2, ChainShape::kLowerBitCarriesOut), 0, 6.20, "b.D"},
        // x ready 1.0 after the clock, its route 0.7 + 0.25 j to a load in column j
        {"x to a register in column 1", inputToRegister("R1C1.S0"), 0, 2.85, "a.D"},
        {"x to a register one column farther", inputToRegister("R1C2.S0"), 0, 3.10, "a.D"},
        // y's route 0.7 + 0.25 (W + 1 - j) from column j, then the capturing setup
        {"a register to y beside a picture 1 column wide", registerToOutput(), 1, 3.15, "y(0)"},
        {"the same beside a picture 3 columns wide", registerToOutput(), 3, 3.65, "y(0)"},
        // style C: x at 0, no setup at y; style R: x at 1.0, y captured with setup
        {"x through a LUT4 to y in style C", throughLut(false), 0, 2.70, "y(0)"},
        {"the same path in style R", throughLut(true), 0, 4.60, "y(0)"},
    };
    for (const RuleCase& c : cases) {
        const TimingAnalysis analysis = analyse(c.netlist, c.pictureWidth);
        EXPECT_EQ(analysis.figure(), static_cast<int>(c.figure * 1000 + 0.5)) << c.rule;
        ASSERT_TRUE(analysis.critical) << c.rule;
        EXPECT_EQ(analysis.critical->to.name, c.criticalEnd) << c.rule;
    }
}

TEST(TimingModel, TheCriticalPathShowsEveryStepWithItsRunningTotal) {
    const TimingAnalysis analysis = analyse(lutStage("R1C2.S0", "R1C2.S0"));
    const std::vector<std::string> expected = {
        "critical path: a to b.D, period 3.95 ns",
        "    delay  arrival",
        "     1.30     1.30  a.Q   DFF at R1C1.S0, clock to Q",
        "     0.95     2.25  h.I0  general route from R1C1, 1 CLB",
        "     0.80     3.05  h.O   LUT4 at R1C2.S0, I0 to O",
        "     0.00     3.05  b.D   dedicated, same slice",
        "     0.90     3.95  b.D   DFF setup",
        "next worst endpoints:",
        "     2.85  a.D",
    };
    EXPECT_EQ(timingReport(analysis), expected);

    const TimingAnalysis combinatorial = analyse(throughLut(false));
    const std::vector<std::string> throughPorts = {
        "critical path: x(0) to y(0), delay 2.70 ns",
        "    delay  arrival",
        "     0.00     0.00  x(0)  offered at time 0",
        "     0.95     0.95  h.I0  route from the left edge to column 1",
        "     0.80     1.75  h.O   LUT4 at R1C1.S1, I0 to O",
        "     0.95     2.70  y(0)  route from column 1 to the right edge",
    };
    EXPECT_EQ(timingReport(combinatorial, 0), throughPorts);
}

struct SummaryCase {
    bool pipelined;
    int figure;  // ps
    std::optional<PromisedSpeed> promised;
    std::optional<int> constraint;
    const char* line;
};

TEST(TimingModel, TheLineComparesWithThePromiseAndTheConstraint) {
    const PromisedSpeed mhz132{"132MHz", 132, true};
    const PromisedSpeed ns15{"15ns", 15, false};
    const SummaryCase cases[] = {
        {true,
         7600,
         mhz132,
         {},
         "timing: period 7.60 ns (131 MHz) under the device model; the report promises "
         "132MHz (7.58 ns): misses by 0.02 ns"},
        // The MHz shown is what the netlist reaches, rounded down: 7.55 ns is 132.45 MHz.
        {true,
         7550,
         mhz132,
         {},
         "timing: period 7.55 ns (132 MHz) under the device model; the report promises "
         "132MHz (7.58 ns): meets"},
        // A miss of less than 0.01 ns still reads as one.
        {true,
         7580,
         mhz132,
         {},
         "timing: period 7.58 ns (131 MHz) under the device model; the report promises "
         "132MHz (7.58 ns): misses by 0.01 ns"},
        {false,
         12500,
         ns15,
         {},
         "timing: delay 12.50 ns under the device model; the report promises 15ns: meets"},
        {false,
         12500,
         {},
         12000,
         "timing: delay 12.50 ns under the device model; the constraint 12.00 ns: misses by "
         "0.50 ns"},
        {true, 6800, {}, {}, "timing: period 6.80 ns (147 MHz) under the device model"},
    };
    for (const SummaryCase& c : cases) {
        TimingAnalysis analysis;
        analysis.pipelined = c.pipelined;
        analysis.endpoints.push_back({"b.D", 0, -1, c.figure});
        EXPECT_EQ(timingSummary(analysis, c.promised, c.constraint), c.line);
    }
}

// A path as long as a netlist may make it, each hop from R1C1 to R9999C9999 and back:
// its delay, beyond what an int holds, is added up exactly.
TEST(TimingModel, ALongPathOfFarHopsAddsUpExactly) {
    constexpr int kLuts = 500;
    SmallNetlist far{false, {}, {{0, "h" + std::to_string(kLuts - 1)}}};
    for (int k = 0; k < kLuts; ++k) {
        far.cells.push_back({"h" + std::to_string(k),
                             "LUT4",
                             k % 2 == 0 ? "R1C1.S0" : "R9999C9999.S0",
                             {k == 0 ? "x0" : "h" + std::to_string(k - 1)}});
    }
    const TimingAnalysis analysis = analyse(far);
    // x0 to column 1, each LUT4, each hop of 19996 CLBs, and the last to the right edge.
    const long long hop = 700 + 250LL * 19996;
    const long long delay = (700 + 250) + kLuts * 800LL + (kLuts - 1) * hop + (700 + 250);
    ASSERT_GT(delay, 2147483647LL);
    EXPECT_EQ(analysis.figure(), delay);
    EXPECT_EQ(timingSummary(analysis, std::nullopt, std::nullopt),
              "timing: delay " + nanoseconds(delay) + " under the device model");
    EXPECT_EQ(nanoseconds(delay), "2495252.20 ns");
}

TEST(TimingModel, TheReportsPromiseTheirExpectedPerformance) {
    const std::pair<const char*, const char*> promises[] = {
        {"KCM8C", "9ns"},   {"KCM8R", "165MHz"},  {"KCM12C", "13.5ns"}, {"KCM12R", "138MHz"},
        {"KCM16C", "15ns"}, {"KCM16R", "132MHz"}, {"KCM20R", "144MHz"}};
    for (const auto& [name, text] : promises) {
        const auto figures = figuresFromPicture(coefgen::findReportBlock(name)->pictureRows);
        ASSERT_TRUE(figures && figures->promised) << name;
        EXPECT_EQ(figures->promised->text, text) << name;
    }
}

// The seven templates with coefficient -77 under the model; edit here when a template
// changes. The template generator's own estimate, which steers its placer, must agree. The report's
// promises beside them: 9ns, 165MHz (6.06 ns), 13.5ns, 138MHz (7.25 ns), 15ns, 132MHz (7.58 ns),
// 144MHz (6.94 ns).
struct TemplateTiming {
    const char* templateName;
    int operandSize;
    bool pipelined;
    double figure;  // ns: the period, or in style C the delay
};

const TemplateTiming kTemplateTimings[] = {
    {"KCM8C", 8, false, 6.65},  {"KCM8R", 8, true, 6.05},     {"KCM12C", 12, false, 11.30},
    {"KCM12R", 12, true, 6.80}, {"KCM16C", 16, false, 12.60}, {"KCM16R", 16, true, 7.50},
    {"KCM20R", 20, true, 6.85},
};

TEST(ShippedTemplateTiming, IsTheStatedFigure) {
    for (const TemplateTiming& t : kTemplateTimings) {
        TempDir dir;
        const auto file =
            generateWithCoefgen(dir, {t.templateName, t.operandSize, t.pipelined, -77, true}, "M");
        const RunResult run =
            runEdncheck({file.string(), "--clocks", std::to_string(kLeastClocks)});
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        const std::string kind = t.pipelined ? "period " : "delay ";
        char figure[16];
        std::snprintf(figure, sizeof figure, "%.2f", t.figure);
        const std::size_t line = run.output.find("\ntiming: " + kind + figure + " ns");
        ASSERT_NE(line, std::string::npos) << t.templateName << "\n" << run.output;
        // Every template keeps the speed its report prints.
        const std::string timingLine =
            run.output.substr(line + 1, run.output.find('\n', line + 1) - line - 1);
        EXPECT_TRUE(timingLine.ends_with(": meets")) << timingLine;
        const auto built = templategen::buildTemplate(t.templateName).netlist;
        EXPECT_EQ(generator::modelFigure(built, t.operandSize / generator::kDigitBits),
                  static_cast<int>(t.figure * 1000 + 0.5))
            << t.templateName;
    }
}

class TimingCommand : public ::testing::Test {
  protected:
    std::string write(const SmallNetlist& netlist) {
        writeFile(dir_ / "STAGE.EDN", fixtureOf(netlist).text());
        return (dir_ / "STAGE.EDN").string();
    }

    TempDir dir_;
};

struct ConstraintCase {
    std::vector<std::string> options;
    int exitStatus;
    const char* shown;  // in the output
};

TEST_F(TimingCommand, AConstraintMissedOrOfTheOtherStyleFailsAndABadOneIsRefused) {
    const std::string pipelined = write(lutStage("R1C2.S0", "R1C2.S0"));
    const ConstraintCase cases[] = {
        // The small netlist leaves x(1) ... x(7) unused and is not the picture of KCM8R,
        // which fails the check on its own.
        {{"--period", "3.95"}, 1, "; the constraint 3.95 ns: meets\n"},
        {{"--period=3.9"},
         1,
         "edncheck: timing: period 3.95 ns misses the constraint 3.90 ns (--period) by 0.05 "
         "ns\n"},
        {{"--max-delay", "9"},
         1,
         "edncheck: --max-delay constrains a combinatorial design; KCM8R is pipelined: "
         "--period\n"},
        {{"--period", "0"},
         2,
         "edncheck: --period '0': not a time in ns above 0 and at most 1000; try 'edncheck "
         "--help'\n"},
        {{"--period", "7ns"}, 2, "--period '7ns': not a time"},
        {{"--period", "5", "--max-delay", "5"}, 2, "exclude each other"},
    };
    for (const ConstraintCase& c : cases) {
        std::vector<std::string> args = {pipelined, "--clocks", std::to_string(kLeastClocks)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run = runEdncheck(args);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << c.options[0] << "\n" << run.output;
        EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
    }
}

struct BoundaryCase {
    SmallNetlist netlist;
    const char* option;
    const char* timed;   // what the option bounds
    const char* figure;  // the netlist's own, which 1000 times as a double falls short of
    const char* below;   // 0.01 ns less
};

// A constraint is read to the nearest ps: a figure of exactly the constraint meets it.
TEST_F(TimingCommand, AFigureOfExactlyTheConstraintMeetsIt) {
    SmallNetlist farLut = throughLut(false);
    farLut.cells.front().place = "R1C503.S1";
    const BoundaryCase cases[] = {
        {lutStage("R1C48.S0", "R1C48.S1"), "--period", "period", "16.15", "16.14"},
        {farLut, "--max-delay", "delay", "128.20", "128.19"},
    };
    for (const BoundaryCase& c : cases) {
        const std::string file = write(c.netlist);
        const std::string clocks = std::to_string(kLeastClocks);
        const RunResult met = runEdncheck({file, "--clocks", clocks, c.option, c.figure});
        EXPECT_NE(met.output.find(std::string("timing: ") + c.timed + " " + c.figure + " ns"),
                  std::string::npos)
            << met.output;
        EXPECT_NE(met.output.find(std::string("; the constraint ") + c.figure + " ns: meets\n"),
                  std::string::npos)
            << met.output;
        EXPECT_EQ(met.output.find("misses the constraint"), std::string::npos) << met.output;
        const RunResult missed = runEdncheck({file, "--clocks", clocks, c.option, c.below});
        EXPECT_NE(missed.output.find(std::string("misses the constraint ") + c.below + " ns (" +
                                     c.option + ") by 0.01 ns\n"),
                  std::string::npos)
            << missed.output;
    }
}

TEST_F(TimingCommand, TimingPrintsTheCriticalPathOfAShippedTemplate) {
    const auto file = generateWithCoefgen(dir_, {"KCM8C", 8, false, -77, true}, "M");
    const RunResult met = runEdncheck({file.string(), "--max-delay", "6.65"});
    EXPECT_EQ(met.exitStatus, 0) << met.output;
    EXPECT_NE(met.output.find("; the constraint 6.65 ns: meets\n"), std::string::npos)
        << met.output;
    const RunResult run = runEdncheck({file.string(), "--timing", "--max-delay", "6.6"});
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find("timing: delay 6.65 ns under the device model; the report "
                              "promises 9ns: meets; the constraint 6.60 ns: misses by 0.05 ns\n"
                              "critical path: x(0) to y(15), delay 6.65 ns\n"
                              "    delay  arrival\n"
                              "     0.00     0.00  x(0)         offered at time 0\n"
                              "     0.95     0.95  t1_p4.I0     route from the left edge to "
                              "column 1\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("     0.95     6.65  y(15)        route from column 2 to the "
                              "right edge\nnext worst endpoints:\n     6.55  y(14)\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("edncheck: timing: delay 6.65 ns misses the constraint 6.60 ns "
                              "(--max-delay) by 0.05 ns\n"),
              std::string::npos)
        << run.output;
}

}  // namespace
}  // namespace coefgen::edncheck::test
