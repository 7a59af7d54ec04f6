// Products kept from a lowest bit, rounded, at a target clock, and of a real coefficient,
// through the real programs: each request written by coefgen and proved by edncheck for
// every x (the rounded product, the pipeline, the device rules, the timing) against the
// report coefgen printed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "generator/arithmetic/sized_multiplier.h"
#include "support/process.h"
#include "support/requests.h"

namespace coefgen {
namespace {

struct Rounded {
    int inputBits;
    std::int64_t coefficient;
    bool signedInput;
    bool pipelined;
    int lowestBit;
    std::string rounding;  // as --round takes it
};

void PrintTo(const Rounded& r, std::ostream* out) {
    *out << r.inputBits << (r.pipelined ? "R " : "C ") << r.coefficient
         << (r.signedInput ? " S" : " U") << " from bit " << r.lowestBit << " " << r.rounding;
}

class RoundedRequest : public testing::TestWithParam<Rounded> {};

TEST_P(RoundedRequest, IsProvedForEveryXAgainstItsReport) {
    const Rounded& r = GetParam();
    test::TempDir dir;
    std::string report;
    const test::RunResult check =
        test::generateAndProveRounded(dir, r.inputBits, r.pipelined, r.coefficient, r.signedInput,
                                      r.lowestBit, r.rounding, &report);
    EXPECT_EQ(check.exitStatus, 0) << report << check.output;
    EXPECT_NE(check.output.find("\nall checks hold\n"), std::string::npos) << check.output;
    const int bits = generator::productBits(r.inputBits, r.coefficient, r.signedInput);
    if (r.lowestBit > 0 || r.rounding != "down") {
        EXPECT_NE(report.find("The product keeps bits " + std::to_string(r.lowestBit) +
                              " and up, rounded "),
                  std::string::npos)
            << report;
    }
    EXPECT_LT(r.lowestBit, bits);
}

// Per width: the lowest bit at 0, 1, the middle and the top bit of the product; each of
// the three roundings; K of +-1, a power of two and a random one; the mode and style
// turning with each case so that every width meets all four.
std::vector<Rounded> roundedRequests() {
    std::vector<Rounded> requests;
    std::mt19937 random(19);
    const std::vector<std::string> roundings = {"down", "nearest", "faithful"};
    int turn = 0;
    for (int bits : {5, 8, 12, 16}) {
        const std::vector<std::int64_t> coefficients = {
            1, -1, std::int64_t{1} << (bits / 2),
            static_cast<std::int32_t>(random()) >> (32 - bits)};
        for (std::int64_t k : coefficients) {
            for (int rounding = 0; rounding < 3; ++rounding, ++turn) {
                const bool signedInput = turn % 2 == 0;
                const int product = generator::productBits(bits, k, signedInput);
                for (int lowest : {0, 1, product / 2, product - 1}) {
                    requests.push_back(
                        {bits, k, signedInput, (turn / 2) % 2 == 1, lowest, roundings[rounding]});
                }
            }
        }
    }
    return requests;
}

INSTANTIATE_TEST_SUITE_P(Table, RoundedRequest, testing::ValuesIn(roundedRequests()));

struct Target {
    int inputBits;
    std::int64_t coefficient;
    std::string period;  // ns, as --period takes it
};

void PrintTo(const Target& t, std::ostream* out) {
    *out << t.inputBits << "R " << t.coefficient << " at " << t.period << " ns";
}

class PeriodRequest : public testing::TestWithParam<Target> {};

// edncheck --period fails a netlist whose clock period under the device model is longer.
TEST_P(PeriodRequest, IsMetByAPipelineProvedForEveryX) {
    const Target& t = GetParam();
    test::TempDir dir;
    std::vector<std::string> arguments =
        test::requestArguments(t.inputBits, true, t.coefficient, true, "gen");
    arguments.insert(arguments.end(), {"--period", t.period});
    std::string report;
    const test::RunResult check = test::generateAndProve(
        dir, arguments,
        {"--coefficient", std::to_string(t.coefficient), "--input", "S", "--period", t.period},
        &report);
    EXPECT_EQ(check.exitStatus, 0) << report << check.output;
    EXPECT_NE(check.output.find("\nall checks hold\n"), std::string::npos) << check.output;
    EXPECT_NE(report.find("The pipeline is the shallowest that meets "), std::string::npos)
        << report;
}

INSTANTIATE_TEST_SUITE_P(Targets, PeriodRequest,
                         testing::Values(Target{12, -77, "20"}, Target{12, -77, "6.5"},
                                         Target{16, 12345, "12"}, Target{16, 12345, "7.1"},
                                         Target{20, 12345, "9"}, Target{20, 12345, "7.5"}));

// A target no pipeline meets is a usage error that names the fastest one, with nothing
// written.
TEST(PeriodRequest, OutOfReachIsAUsageErrorWritingNothing) {
    test::TempDir dir;
    std::vector<std::string> arguments = test::requestArguments(12, true, -77, true, "gen");
    arguments.insert(arguments.end(), {"--period", "2.5"});
    test::RunOptions options;
    options.workDir = dir.path();
    // Every way the window holds is placed before the target is known to be out of reach.
    options.timeout = std::chrono::milliseconds(600000);
    const test::RunResult run = test::runPiped(arguments, "", options);
    EXPECT_EQ(run.exitStatus, 2) << run.output;
    EXPECT_NE(run.output.find("coefgen: --period '2.5': the fastest this multiplier reaches is "),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "GEN.EDN"));
}

// A zero tap keeps the bits its filter's other taps keep: for K = 0 any lowest bit of the
// widest product and any rounding give y = 0 on one bit tied to GND, which edncheck proves
// as the rounded product, and the summary says so.
TEST(ZeroTap, IsOneBitOnGndForAnyLowestBit) {
    const std::vector<Rounded> zeros = {{16, 0, true, true, 12, "nearest"},
                                        {8, 0, false, false, 39, "down"},
                                        {12, 0, true, false, 1, "faithful"}};
    for (const Rounded& r : zeros) {
        SCOPED_TRACE(testing::PrintToString(r));
        test::TempDir dir;
        std::string report;
        const test::RunResult check =
            test::generateAndProveRounded(dir, r.inputBits, r.pipelined, r.coefficient,
                                          r.signedInput, r.lowestBit, r.rounding, &report);
        EXPECT_EQ(check.exitStatus, 0) << report << check.output;
        EXPECT_NE(check.output.find(", 1-bit y from product bit " + std::to_string(r.lowestBit)),
                  std::string::npos)
            << check.output;
        EXPECT_NE(check.output.find("\ncells: 0 LUT4, 0 DFF, 0 CARRY_MUX, 0 CARRY_XOR, 1 GND, "),
                  std::string::npos)
            << check.output;
        EXPECT_NE(check.output.find("\nall checks hold\n"), std::string::npos) << check.output;
        EXPECT_NE(report.find("\nThe product is 0 for every x: y is one bit, tied to GND.\n"),
                  std::string::npos)
            << report;
    }
}

// The designer's batch: a real coefficient that rounds to 0 and an integer 0 among taps
// that keep bit 12 up; every netlist is written and proven with the line's flags.
TEST(ZeroTap, InABatchThatKeepsALowestBit) {
    test::TempDir dir;
    test::writeFile(dir / "taps.txt",
                    "tap0 16 R - S --coefficient-real 0.07533 --fraction-bits 14 --lsb 12 "
                    "--round nearest\n"
                    "tap1 16 R - S --coefficient-real 0.00001 --fraction-bits 14 --lsb 12 "
                    "--round nearest\n"
                    "tap2 16 C 0 U --lsb 12\n");
    test::RunOptions options;
    options.workDir = dir.path();
    options.timeout = std::chrono::milliseconds(600000);
    const test::RunResult run =
        test::runPiped({test::binaryPath("coefgen").string(), "--batch", "taps.txt"}, "", options);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const struct {
        const char* netlist;
        std::vector<std::string> flags;
    } checks[] = {
        {"TAP0.EDN",
         {"--coefficient", "1234", "--input", "S", "--lsb", "12", "--round", "nearest"}},
        {"TAP1.EDN", {"--coefficient", "0", "--input", "S", "--lsb", "12", "--round", "nearest"}},
        {"TAP2.EDN", {"--coefficient", "0", "--input", "U", "--lsb", "12"}},
    };
    for (const auto& c : checks) {
        std::vector<std::string> argv = {test::binaryPath("edncheck").string(), c.netlist};
        argv.insert(argv.end(), c.flags.begin(), c.flags.end());
        const test::RunResult check = test::runPiped(argv, "", options);
        EXPECT_EQ(check.exitStatus, 0) << c.netlist << "\n" << check.output;
    }
}

// A filter tap as a real number: K = C * 2^F rounded, the product kept from bit F.
TEST(RealCoefficient, IsTheRoundedIntegerProvedAsSuch) {
    test::TempDir dir;
    std::vector<std::string> arguments = {test::binaryPath("coefgen").string(),
                                          "--size",
                                          "12",
                                          "--style",
                                          "R",
                                          "--coefficient-real",
                                          "-0.30103",
                                          "--fraction-bits",
                                          "10",
                                          "--input",
                                          "S",
                                          "--output",
                                          "gen",
                                          "--lsb",
                                          "10",
                                          "--round",
                                          "nearest"};
    std::string report;
    // -0.30103 * 1024 = -308.25472: K = -308.
    const test::RunResult check = test::generateAndProve(
        dir, arguments,
        {"--coefficient", "-308", "--input", "S", "--lsb", "10", "--round", "nearest"}, &report);
    EXPECT_EQ(check.exitStatus, 0) << report << check.output;
    EXPECT_NE(report.find("The coefficient -308 stands for -0.30078125 (-308 / 2^10), "),
              std::string::npos)
        << report;
}

}  // namespace
}  // namespace coefgen
