// The values a rounded product allows: floors of negative products, ties of the nearest
// going upward, the faithful pair only off the grid, and the ends of the bit range.
#include "edncheck/multiplication.h"

#include <gtest/gtest.h>

#include <climits>

namespace coefgen::edncheck {
namespace {

TEST(AllowedY, ByRoundingAndLowestBit) {
    const struct {
        long long product;
        int lowestBit;
        Rounding rounding;
        const char* allowed;
    } cases[] = {
        {-231, 4, Rounding::kDown, "-15"},     // -14.44
        {-231, 4, Rounding::kNearest, "-14"},  //
        {-231, 4, Rounding::kFaithful, "-15 or -14"},
        {-232, 4, Rounding::kNearest, "-14"},    // -14.5: the tie goes upward
        {-24, 4, Rounding::kNearest, "-1"},      // -1.5
        {24, 4, Rounding::kNearest, "2"},        // 1.5
        {-224, 4, Rounding::kFaithful, "-14"},   // on the grid: the one value
        {-231, 0, Rounding::kFaithful, "-231"},  // at L = 0 the product itself
        {LLONG_MIN, 63, Rounding::kFaithful, "-1"},
        {LLONG_MAX, 63, Rounding::kFaithful, "0 or 1"},
        {LLONG_MAX, 63, Rounding::kNearest, "1"},
        {LLONG_MIN + 1, 63, Rounding::kNearest, "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.product) + " from bit " + std::to_string(c.lowestBit) + " " +
                     std::string(roundingName(c.rounding)));
        EXPECT_EQ(allowedY({1, true, c.lowestBit, c.rounding}, c.product).text(), c.allowed);
    }
}

TEST(AllowedY, RoundingsByName) {
    for (Rounding rounding : {Rounding::kDown, Rounding::kNearest, Rounding::kFaithful}) {
        EXPECT_EQ(roundingNamed(roundingName(rounding)), rounding);
    }
    EXPECT_EQ(roundingNamed("Down"), std::nullopt);
}

}  // namespace
}  // namespace coefgen::edncheck
