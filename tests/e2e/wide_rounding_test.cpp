// Rounded products at the top of a 64-bit product, through the real programs: coefgen
// writes each request, with exit 0, and edncheck proves it for every x against the report
// coefgen printed. The products come near 2^63, where the rounding's constant and the
// bits it drops no longer fit a 64-bit word; the lowest bit kept reaches 63. The requests
// of more than 24 bits run in a program of their own, labelled `wide`.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/requests.h"

namespace coefgen {
namespace {

struct Request {
    int inputBits;
    bool pipelined;
    std::int64_t coefficient;
    bool signedInput;
    int lowestBit;
    std::string rounding;  // as --round takes it
};

void PrintTo(const Request& r, std::ostream* out) {
    *out << "--size " << r.inputBits << " --style " << (r.pipelined ? "R" : "C")
         << " --coefficient " << r.coefficient << " --input " << (r.signedInput ? "S" : "U")
         << " --lsb " << r.lowestBit << " --round " << r.rounding;
}

class TopRoundedRequest : public testing::TestWithParam<Request> {};

TEST_P(TopRoundedRequest, IsWrittenAndProvedForEveryX) {
    const Request& r = GetParam();
    test::TempDir dir;
    std::string report;
    const test::RunResult check =
        test::generateAndProveRounded(dir, r.inputBits, r.pipelined, r.coefficient, r.signedInput,
                                      r.lowestBit, r.rounding, &report);
    EXPECT_EQ(check.exitStatus, 0) << report << check.output;
    EXPECT_NE(check.output.find("\nall checks hold\n"), std::string::npos) << check.output;
}

constexpr std::int64_t kMost = 2147483647;       // 2^31 - 1
constexpr std::int64_t kLeast = -kMost - 1;      // -2^31
constexpr std::int64_t kAlternate = 1431655765;  // 0x55555555

#ifndef COEFGEN_WIDE_CASES
// A sum bit of a constant carry that only passed its LUT on was paired by the checker
// with another chain's first carry mux.
INSTANTIATE_TEST_SUITE_P(LoneSumBits, TopRoundedRequest,
                         testing::Values(Request{21, false, -45084804, true, 43, "nearest"},
                                         Request{24, false, -3359739, true, 32, "nearest"},
                                         Request{12, false, 5, true, 13, "nearest"}));
#else
INSTANTIATE_TEST_SUITE_P(LoneSumBits, TopRoundedRequest,
                         testing::Values(Request{25, true, -6807650, true, 47, "faithful"},
                                         Request{32, true, -2477, true, 43, "faithful"}));

// x * K + 2^(L-1) reaches 2^63.
INSTANTIATE_TEST_SUITE_P(Nearest, TopRoundedRequest,
                         testing::Values(Request{32, false, kMost, false, 52, "nearest"},
                                         Request{32, false, kMost, false, 54, "nearest"},
                                         Request{32, false, kMost, false, 56, "nearest"},
                                         Request{32, false, kMost, false, 58, "nearest"},
                                         Request{32, false, kMost, false, 60, "nearest"},
                                         Request{32, false, kMost, false, 62, "nearest"}));

// The dropped bits of all the tables together reach 2^63.
INSTANTIATE_TEST_SUITE_P(Faithful, TopRoundedRequest,
                         testing::Values(Request{30, false, -kAlternate, true, 60, "faithful"},
                                         Request{30, false, -kAlternate, false, 60, "faithful"},
                                         Request{30, false, kLeast, true, 60, "faithful"},
                                         Request{31, false, -kAlternate, true, 61, "faithful"},
                                         Request{32, false, -kAlternate, true, 60, "faithful"},
                                         Request{32, false, -kAlternate, true, 62, "faithful"},
                                         Request{32, false, -kAlternate, false, 60, "faithful"},
                                         Request{32, false, kLeast, true, 62, "faithful"},
                                         Request{32, false, kAlternate, true, 60, "faithful"},
                                         Request{32, true, kMost, true, 59, "faithful"}));

// Bit 63 of a 64-bit product as y's lowest.
INSTANTIATE_TEST_SUITE_P(TopBit, TopRoundedRequest,
                         testing::Values(Request{32, false, kLeast, true, 63, "down"},
                                         Request{32, true, kLeast, false, 63, "nearest"},
                                         Request{32, false, -1073741825, false, 63, "faithful"}));
#endif

}  // namespace
}  // namespace coefgen
