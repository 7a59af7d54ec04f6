// The request coefgen records in each netlist it generates, through the real programs:
// edncheck proves it with no flag, holds the flags given against it, checks the netlist
// against it, and the simulators still read what it writes of such a netlist; a netlist
// without the record is checked as it always was.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "edncheck/edncheck_runs.h"
#include "edncheck/hdl_runs.h"

namespace coefgen::edncheck::test {
namespace {

using coefgen::test::readFile;
using coefgen::test::writeFile;

// Has coefgen write NAME.EDN in the folder with the options given; its path.
std::filesystem::path generate(const TempDir& dir, const std::vector<std::string>& options) {
    std::vector<std::string> argv = {binaryPath("coefgen").string(), "--quiet"};
    argv.insert(argv.end(), options.begin(), options.end());
    coefgen::test::RunOptions run;
    run.workDir = dir.path();
    const RunResult made = coefgen::test::runPiped(argv, "", run);
    EXPECT_EQ(made.exitStatus, 0) << made.output;
    return dir / (options.back() + ".EDN");
}

// The README's filter tap: K = 1234, y rounded to nearest from product bit 14, at 7 ns.
std::filesystem::path readmeTap(const TempDir& dir) {
    return generate(dir, {"--size", "16", "--style", "r", "--coefficient-real", "0.07533",
                          "--fraction-bits", "14", "--lsb", "14", "--round", "nearest", "--period",
                          "7", "--input", "s", "--output", "TAP0"});
}

const std::vector<std::string> kReadmeFlags = {"--coefficient", "1234", "--input", "S",
                                               "--lsb",         "14",   "--round", "nearest"};

std::vector<std::string> withFile(const std::filesystem::path& file,
                                  std::vector<std::string> flags) {
    flags.insert(flags.begin(), file.string());
    return flags;
}

// The netlist as an older coefgen wrote it: the design cell without the record.
void dropRecord(const std::filesystem::path& file) {
    const std::string text = readFile(file);
    std::string without =
        std::regex_replace(text, std::regex("\\r\\n +\\(property COEFGEN_[A-Z_]+ [^\\r]*\\)"), "");
    // The last property closed the design cell and its library.
    without = std::regex_replace(without, std::regex("\\r\\n        \\)\\)\\r\\n  \\(design"),
                                 "\r\n        ))))\r\n  (design");
    ASSERT_NE(without, text);
    ASSERT_EQ(without.find("COEFGEN_"), std::string::npos);
    writeFile(file, without);
}

// One property's value replaced.
void rewriteProperty(const std::filesystem::path& file, const std::string& name,
                     const std::string& value) {
    const std::string text = readFile(file);
    const std::string edited =
        std::regex_replace(text, std::regex("\\(property " + name + " [^\\r]*?\\)\\)"),
                           "(property " + name + " " + value + ")");
    ASSERT_NE(edited, text) << name;
    writeFile(file, edited);
}

// What edncheck -q prints of a netlist that fails, its exit status 1.
std::string quietFailures(const std::filesystem::path& file) {
    const RunResult run = runEdncheck({file.string(), "-q"});
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    return run.output;
}

TEST(RecordedRequest, ProvesTheReadmeTapWithNoFlag) {
    TempDir dir;
    const std::filesystem::path tap = readmeTap(dir);
    const RunResult run = runEdncheck({tap.string()});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("\ncoefficient: 1234 and input S, y from product bit 14 rounded to "
                              "nearest, as coefgen "),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(" recorded in the netlist\nfunction: y = floor((x * 1234 + 2^13) / "
                              "2^14) (input S) for all 65536 inputs\npipeline: y shows "),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\nall checks hold\n"), std::string::npos) << run.output;
}

// The flags that agree print what they printed before the record, which the netlist
// without it still needs, and fails without.
TEST(RecordedRequest, AgreeingFlagsCheckAsTheyDidWithoutTheRecord) {
    TempDir dir;
    const std::filesystem::path tap = readmeTap(dir);
    const RunResult recorded = runEdncheck(withFile(tap, kReadmeFlags));
    EXPECT_EQ(recorded.exitStatus, 0) << recorded.output;
    dropRecord(tap);
    const RunResult older = runEdncheck(withFile(tap, kReadmeFlags));
    EXPECT_EQ(older.exitStatus, 0) << older.output;
    EXPECT_EQ(recorded.output, older.output);
    const RunResult unflagged = runEdncheck({tap.string(), "--quiet"});
    EXPECT_EQ(unflagged.exitStatus, 1) << unflagged.output;
    EXPECT_NE(unflagged.output.find("edncheck: function: no coefficient and input mode explain "
                                    "the netlist"),
              std::string::npos)
        << unflagged.output;
}

struct Disagreement {
    std::vector<std::string> flags;
    std::string failure;
};

void PrintTo(const Disagreement& d, std::ostream* out) {
    *out << d.failure;
}

class DisagreeingFlag : public testing::TestWithParam<Disagreement> {};

TEST_P(DisagreeingFlag, FailsNamingTheFlagAndTheRecordedValue) {
    TempDir dir;
    const std::filesystem::path tap = readmeTap(dir);
    const RunResult run = runEdncheck(withFile(tap, GetParam().flags));
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find("edncheck: " + GetParam().failure + "\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("all checks hold"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DisagreeingFlag,
    testing::Values(
        Disagreement{{"--coefficient", "1235", "--input", "S"},
                     "request: --coefficient 1235 disagrees with the netlist's coefficient 1234"},
        Disagreement{{"--coefficient", "1234", "--input", "unsigned"},
                     "request: --input U disagrees with the netlist's input S"},
        Disagreement{{"--coefficient", "1234", "--mode", "S", "--lsb", "0"},
                     "request: --lsb 0 disagrees with the netlist's lowest bit 14"},
        // Nearest is faithful too: the flag alone fails.
        Disagreement{{"--coefficient", "1234", "--input", "S", "--round", "faithful", "-q"},
                     "request: --round faithful disagrees with the netlist's rounding nearest"}));

// The netlist against its own record: the stages, and y's width for the coefficient width.
TEST(RecordedRequest, FailsANetlistThatContradictsIt) {
    TempDir dir;
    const std::filesystem::path tap = readmeTap(dir);
    rewriteProperty(tap, "COEFGEN_STAGES", "(integer 2)");
    EXPECT_EQ(quietFailures(tap),
              "edncheck: request: the netlist records 2 stages, but every path from x to y "
              "crosses 3 DFFs\n");

    const std::filesystem::path wide =
        generate(dir, {"--size", "10", "--style", "c", "--coefficient", "-77", "--input", "u",
                       "--output", "WIDE"});
    EXPECT_EQ(runEdncheck({wide.string(), "-q"}).exitStatus, 0);
    rewriteProperty(wide, "COEFGEN_COEFFICIENT_BITS", "(integer 12)");
    EXPECT_EQ(quietFailures(wide),
              "edncheck: request: the netlist records a 12-bit coefficient width, so y of 22 bits "
              "for 10-bit x; y has 20\n");
}

// A record that cannot be read is named, and the check goes on as without one.
TEST(RecordedRequest, UnreadableIsNamedAndTheTablesAreReadInstead) {
    TempDir dir;
    const std::filesystem::path wide =
        generate(dir, {"--size", "10", "--style", "r", "--coefficient", "300", "--input", "s",
                       "--output", "WIDE"});
    rewriteProperty(wide, "COEFGEN_INPUT", "(string \"signed\")");
    const RunResult run = runEdncheck({wide.string()});
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find("\ncoefficient: 300 and input S, read from y at x = 1 and x = 512\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("edncheck: request: COEFGEN_INPUT holds \"signed\", not S or U\n"),
              std::string::npos)
        << run.output;
}

// The model and the bench of the recorded request, with no flag, in Icarus Verilog and
// GHDL.
TEST(RecordedRequest, BenchesTheTapInBothSimulators) {
    TempDir dir;
    const std::filesystem::path tap = readmeTap(dir);
    for (const auto& [model, bench, language] :
         {std::tuple{"tap.v", "bench.v", "verilog"}, std::tuple{"tap.vhd", "bench.vhd", "vhdl"}}) {
        const std::string modelFlag = std::string("--") + language;
        const RunResult modelled =
            runEdncheck({tap.string(), modelFlag, "-o", model, "-q"}, dir.path());
        EXPECT_EQ(modelled.exitStatus, 0) << modelled.output;
        const RunResult benched =
            runEdncheck({tap.string(), "--testbench", language, "-o", bench, "-q"}, dir.path());
        ASSERT_EQ(benched.exitStatus, 0) << benched.output;
        const RunResult run = std::string(language) == "vhdl"
                                  ? runInGhdl(dir.path(), {model, bench}, "TAP0_bench")
                                  : runInIcarus(dir.path(), {model, bench});
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find("TAP0_bench: "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(" products checked, all right"), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace coefgen::edncheck::test
