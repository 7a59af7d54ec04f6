// The widest proof, 2^32 inputs: a 32-bit netlist wrong at one x, its coefficient and
// mode read from it, fails at exactly that x; and a 32-bit pipeline keeps its stages.
// Labelled "wide": the strict build runs it, the sanitizer build leaves it out.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "edncheck/check_helpers.h"
#include "edncheck/fixture_netlist.h"
#include "edncheck/infer.h"
#include "edncheck/simulate.h"

namespace coefgen::edncheck::test {
namespace {

TEST(EveryInputOf32Bits, TheOneWrongXIsNamed) {
    const std::uint64_t wrong = 0xDEADBEEF;
    const long long k = -1234567891;
    Checked checked = checkText(kcmFixture({32, false, k, true, {}}, {0, wrong}).text());
    ASSERT_TRUE(checked.loaded.netlist) << joined(checked.failures);
    const FunctionProof proof = proveMultiplier(checked.netlist(), std::nullopt, 1, 50);
    EXPECT_EQ(joined(proof.lines),
              "coefficient: -1234567891 and input S, read from y at x = 1 and x = 2147483648\n");
    const long long x = static_cast<long long>(wrong) - (1LL << 32);
    ASSERT_GE(proof.failures.size(), 2u);
    EXPECT_EQ(proof.failures[0],
              "function: y = x * -1234567891 (input S) fails for 1 of "
              "4294967296 inputs; x = " +
                  std::to_string(x) + " gives y = " + std::to_string((x * k) ^ 1) + ", expected " +
                  std::to_string(x * k));
    EXPECT_EQ(proof.failures[1], "function: no coefficient and input mode explain the netlist");
}

TEST(EveryInputOf32Bits, APipelineOfFourStages) {
    Checked checked = checkText(kcmFixture({32, true, 2147483647, false, {}}).text());
    ASSERT_TRUE(checked.loaded.netlist) << joined(checked.failures);
    EXPECT_EQ(checked.netlist().stageCount, 4);
    EXPECT_TRUE(checked.pipelineBalanced);
    const Verdict stream = provePipeline(checked.netlist(), {2147483647, false}, 5, 200);
    EXPECT_EQ(joined(stream.failures), "");
}

}  // namespace
}  // namespace coefgen::edncheck::test
