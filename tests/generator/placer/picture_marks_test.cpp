// The marks, the slice figure and the promised speed of a report picture, as the placer
// reads them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "generator/placer/picture_marks.h"

namespace coefgen::generator {
namespace {

TEST(PictureMarks, AreReadOnlyInTheGridColumnsWithTheFigureInAnyCase) {
    const PictureMarks marks = readPictureMarks(
        {"       * *             * indicates occupied CLB.", "         *   (42 Slices)"}, 2);
    EXPECT_EQ(marks.sliceBudget, 42);
    EXPECT_EQ(marks.markedRows, (std::vector<std::vector<int>>{{1}, {1, 2}}));
    EXPECT_THROW(readPictureMarks({"       * *"}, 2), std::runtime_error);
}

// A clock in MHz promises its period, rounded down to the ps; a delay in ns is itself.
TEST(PictureMarks, ReadThePromisedSpeedAsATimeInPicoseconds) {
    const std::vector<std::pair<std::string_view, int>> cases = {
        {"       * *             Expected performance 165MHz (-5)", 6060},
        {"       * *              Expected Performance 9ns (-5)", 9000},
        {"       * *             Expected performance 13.5ns (-5)", 13500},
        {"       * *             Expected performance soon", 0},
        {"       * *", 0},
    };
    for (const auto& [row, picoseconds] : cases) {
        const PictureMarks marks = readPictureMarks({"       * *   (4 slices)", row}, 2);
        EXPECT_EQ(marks.promisedTime, picoseconds) << row;
    }
}

}  // namespace
}  // namespace coefgen::generator
