// How a typed entry converts for a 16-bit, a 32-bit and a text target.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "console/entry.h"

namespace coefgen {
namespace {

using V = EntryVerdict;

// A row may stop after three values, and the target then keeps the 16-bit range of the member
// defaults. `value` is compared only when the verdict is kAccepted, so the 0 in the refused rows
// is filler and not an expected result.
struct NumberCase {
    std::string entry;
    V verdict;
    std::int32_t value;
    std::int32_t lowest = INT16_MIN;  // the target: 16 bits unless made wide
    std::int32_t highest = INT16_MAX;
};

// Fills all five members, which lets a row aim at the 32-bit range without spelling out the
// limits.
NumberCase wide(std::string entry, V verdict, std::int32_t value) {
    return {std::move(entry), verdict, value, INT32_MIN, INT32_MAX};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NumberCase. The quotes make entries of blanks or tabs visible in a failure.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << '"' << c.entry << '"';
}

class NumberEntryCases : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberEntryCases, Converts) {
    const NumberCase& c = GetParam();
    // The range goes in with the entry, so one test body serves both the 16-bit and the 32-bit
    // suite.
    NumberEntry got = convertNumberEntry(c.entry, c.lowest, c.highest);
    EXPECT_EQ(got.verdict, c.verdict);
    // A refused entry promises nothing about its value, so only the verdict is held to the row.
    if (c.verdict == V::kAccepted) {
        EXPECT_EQ(got.value, c.value);
    }
}

// Rounding comes before the range check: 32767.4 becomes 32767 and is accepted, while 32767.5 is a
// tie that goes to the even 32768 and overflows. The same rule sends 12.5 to 12 and 13.5 to 14,
// but 12.5000001 is past the tie and gives 13. Blanks may stand inside a number, as in "1 6" for
// 16, and D works as an exponent letter like E.
INSTANTIATE_TEST_SUITE_P(
    Int16, NumberEntryCases,
    ::testing::Values(
        // whole numbers, signs and blanks
        NumberCase{"8", V::kAccepted, 8}, NumberCase{"  8  ", V::kAccepted, 8},
        NumberCase{"\t8\t", V::kAccepted, 8}, NumberCase{"+8", V::kAccepted, 8},
        NumberCase{"1 6", V::kAccepted, 16}, NumberCase{"- 5", V::kAccepted, -5},
        NumberCase{"-32768", V::kAccepted, -32768}, NumberCase{"32767", V::kAccepted, 32767},
        NumberCase{"0008", V::kAccepted, 8},
        // empty entries are 0
        NumberCase{"", V::kAccepted, 0}, NumberCase{"   ", V::kAccepted, 0},
        // fractions and exponents to the nearest, half to even
        NumberCase{"8.0", V::kAccepted, 8}, NumberCase{"7.5", V::kAccepted, 8},
        NumberCase{"8.5", V::kAccepted, 8}, NumberCase{"12.4", V::kAccepted, 12},
        NumberCase{"12.5", V::kAccepted, 12}, NumberCase{"13.5", V::kAccepted, 14},
        NumberCase{"12.5000001", V::kAccepted, 13}, NumberCase{"-2.5", V::kAccepted, -2},
        NumberCase{"-3.5", V::kAccepted, -4}, NumberCase{".5", V::kAccepted, 0},
        NumberCase{".51", V::kAccepted, 1}, NumberCase{"0.4999", V::kAccepted, 0},
        NumberCase{"1E1", V::kAccepted, 10}, NumberCase{"1d2", V::kAccepted, 100},
        NumberCase{"125e-1", V::kAccepted, 12}, NumberCase{"1 E + 1", V::kAccepted, 10},
        NumberCase{"1E-400", V::kAccepted, 0}, NumberCase{"-0", V::kAccepted, 0},
        NumberCase{"32767.4", V::kAccepted, 32767},
        // out of the target's range, judged after rounding
        NumberCase{"32768", V::kOverflow, 0}, NumberCase{"40000", V::kOverflow, 0},
        NumberCase{"-32769", V::kOverflow, 0}, NumberCase{"32767.5", V::kOverflow, 0},
        NumberCase{"1E10", V::kOverflow, 0}, NumberCase{"99999999999999999999", V::kOverflow, 0},
        NumberCase{"1E300", V::kOverflow, 0},
        // beyond the number reader itself: bad, no overflow line
        NumberCase{"1E400", V::kBad, 0}, NumberCase{"1E99999999999999", V::kBad, 0},
        // malformed
        NumberCase{"8x", V::kBad, 0}, NumberCase{"x", V::kBad, 0}, NumberCase{"8,12", V::kBad, 0},
        NumberCase{"1,000", V::kBad, 0}, NumberCase{"-", V::kBad, 0}, NumberCase{".", V::kBad, 0},
        NumberCase{"1E", V::kBad, 0}, NumberCase{"1.2.3", V::kBad, 0},
        NumberCase{"--5", V::kBad, 0}, NumberCase{"&H10", V::kBad, 0},
        NumberCase{"&17", V::kBad, 0}, NumberCase{"8%", V::kBad, 0}, NumberCase{"8#", V::kBad, 0},
        NumberCase{"\"8\"", V::kBad, 0}));

// Digit strings longer than a double holds exactly must still round exactly.
INSTANTIATE_TEST_SUITE_P(
    Int32, NumberEntryCases,
    ::testing::Values(
        wide("2147483647", V::kAccepted, 2147483647), wide("-2147483648", V::kAccepted, INT32_MIN),
        wide("2147483648", V::kOverflow, 0), wide("-2147483649", V::kOverflow, 0),
        wide("2147483646.5", V::kAccepted, 2147483646), wide("2147483647.5", V::kOverflow, 0),
        wide("2147483647.4999999999999999999", V::kAccepted, 2147483647),
        wide("-2147483648.5", V::kAccepted, INT32_MIN),
        wide("-2147483648.5000000000000001", V::kOverflow, 0),
        wide("21474836475E-1", V::kOverflow, 0), wide("214748364.65D1", V::kAccepted, 2147483646),
        wide("0.0000000000000000000000000000000000000000001E43", V::kAccepted, 1),
        wide("4294967296", V::kOverflow, 0), wide("100", V::kAccepted, 100)));

// As with the numbers, `text` counts only for kAccepted; refused rows leave it empty.
struct TextCase {
    std::string entry;
    V verdict;
    std::string text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << '"' << c.entry << '"';
}

class TextEntryCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextEntryCases, Converts) {
    const TextCase& c = GetParam();
    TextEntry got = convertTextEntry(c.entry);
    EXPECT_EQ(got.verdict, c.verdict);
    // Without this guard a refused entry would also have to return an empty text, which the rows
    // do not mean to demand.
    if (c.verdict == V::kAccepted) {
        EXPECT_EQ(got.text, c.text);
    }
}

// Outside quotes the blanks at both ends go but a tab stays, so "c\t  " keeps its tab. An opening
// quote keeps blanks and commas as typed up to the closing quote, or to the end of the entry when
// none follows. After the closing quote only blanks and tabs may come. A quote later in the entry,
// as in a"b, is an ordinary character, and a comma outside quotes is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextEntryCases,
    ::testing::Values(TextCase{"c", V::kAccepted, "c"}, TextCase{"  c  ", V::kAccepted, "c"},
                      TextCase{"", V::kAccepted, ""}, TextCase{"    ", V::kAccepted, ""},
                      TextCase{"a b  ", V::kAccepted, "a b"}, TextCase{"c\t", V::kAccepted, "c\t"},
                      TextCase{"c\t  ", V::kAccepted, "c\t"},
                      TextCase{"\"C, R\"", V::kAccepted, "C, R"},
                      TextCase{"  \"  x y  \"  ", V::kAccepted, "  x y  "},
                      TextCase{"\"open to the end ", V::kAccepted, "open to the end "},
                      TextCase{"\"\"", V::kAccepted, ""}, TextCase{"\"c\" \t", V::kAccepted, "c"},
                      TextCase{"\"c\"x", V::kBad, ""}, TextCase{"\"c\",d", V::kBad, ""},
                      TextCase{"C,R", V::kBad, ""}, TextCase{",", V::kBad, ""},
                      TextCase{"test.edn", V::kAccepted, "test.edn"},
                      TextCase{"a\"b", V::kAccepted, "a\"b"}));

}  // namespace
}  // namespace coefgen
