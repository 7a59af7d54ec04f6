// Number text and upper-casing: the forms every printed number and every answer take.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "console/console.h"

namespace coefgen {
namespace {

TEST(NumberText, SignPositionThenDigits) {
    const std::pair<std::int32_t, std::string> cases[] = {
        {8, " 8"},
        {0, " 0"},
        {100, " 100"},
        {-128, "-128"},
        {12, " 12"},
        {-2048, "-2048"},
        {1048575, " 1048575"},
        {-524288, "-524288"},
        {INT32_MIN, "-2147483648"},
        {INT32_MAX, " 2147483647"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(numberText(value), text) << value;
    }
}

TEST(UpperCase, OnlyAsciiLettersChange) {
    EXPECT_EQ(upperCase("test.edn"), "TEST.EDN");
    EXPECT_EQ(upperCase("x1-y_z"), "X1-Y_Z");
    EXPECT_EQ(upperCase("sub\\mult"), "SUB\\MULT");
    // bytes above 127 (here Latin-1 and UTF-8 letters) stay as they are
    EXPECT_EQ(upperCase("\xe9\xc3\xa9z"), "\xe9\xc3\xa9Z");
    EXPECT_EQ(upperCase(std::string("a\0b", 3)), std::string("A\0B", 3));
}

}  // namespace
}  // namespace coefgen
