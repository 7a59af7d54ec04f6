/*
 * Checks the text form of a slice site in both directions and the distance between two CLBs. An
 * accepted text must parse to its site and be written back unchanged, so leading zeros, small
 * letters and blanks are refused.
 */
#include "device/site.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace coefgen::device {
namespace {

TEST(PlaceText, ReadsExactlyTheFormItWrites) {
    struct Case {
        const char* text;
        std::optional<SliceSite> site;
    };
    const Case cases[] = {
        {"R3C2.S1", SliceSite{3, 2, 1}},
        {"R1C1.S0", SliceSite{1, 1, 0}},
        {"R9999C9999.S1", SliceSite{9999, 9999, 1}},
        {"R10000C1.S0", std::nullopt},
        {"R0C1.S0", std::nullopt},
        {"R01C1.S0", std::nullopt},
        {"R1C1.S2", std::nullopt},
        {"R1C1.S", std::nullopt},
        {"R1C1.S01", std::nullopt},
        {"r1c1.s0", std::nullopt},
        {"R1C1 .S0", std::nullopt},
        {"R1.S0", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.site, parsePlaceText(c.text)) << c.text;
        // Only a row with a site can be written back.
        if (c.site) {
            EXPECT_EQ(c.text, placeText(*c.site));
        }
    }
}

TEST(ClbDistance, IsManhattanInBothDirections) {
    EXPECT_EQ(0, clbDistance({3, 2, 0}, {3, 2, 1}));
    // One row and two columns make 3; the slice number adds nothing.
    EXPECT_EQ(3, clbDistance({1, 1, 0}, {2, 3, 0}));
    EXPECT_EQ(3, clbDistance({2, 3, 1}, {1, 1, 0}));
}

}  // namespace
}  // namespace coefgen::device
