// The marks and the slice figure of a report picture, as the placer reads them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "generator/picture_marks.h"

namespace coefgen::generator {
namespace {

TEST(PictureMarks, AreReadOnlyInTheGridColumnsWithTheFigureInAnyCase) {
    const PictureMarks marks = readPictureMarks(
        {"       * *             * indicates occupied CLB.", "         *   (42 Slices)"}, 2);
    EXPECT_EQ(marks.sliceBudget, 42);
    EXPECT_EQ(marks.markedRows, (std::vector<std::vector<int>>{{1}, {1, 2}}));
    EXPECT_THROW(readPictureMarks({"       * *"}, 2), std::runtime_error);
}

}  // namespace
}  // namespace coefgen::generator
