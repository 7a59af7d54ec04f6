#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tables/tables.h"

namespace coefgen {
namespace {

// The tables of K, the input mode as its answer letter, "S" or "U".
ProductTables tablesFor(std::int16_t operandSize, std::int32_t coefficient,
                        std::string_view inputMode) {
    return buildProductTables(operandSize, coefficient, inputMode != "U");
}

// The 24 words of a table: the listed ones for the low bits, `rest` for every bit above.
std::vector<std::string> words(std::vector<std::string> low, const std::string& rest) {
    low.resize(kProductBits, rest);
    return low;
}

std::vector<std::string> asVector(const std::array<std::string, kProductBits>& words) {
    return {words.begin(), words.end()};
}

struct WorkedCase {
    std::int16_t operandSize;
    std::int32_t coefficient;
    const char* inputMode;
    std::vector<std::string> nibbleWords;
    std::vector<std::string> topWords;
};

class WorkedCases : public testing::TestWithParam<WorkedCase> {};

void PrintTo(const WorkedCase& c, std::ostream* out) {
    *out << c.operandSize << " bits, " << c.coefficient << ' ' << c.inputMode;
}

TEST_P(WorkedCases, InitWordsOfBothTables) {
    const WorkedCase& c = GetParam();
    const ProductTables tables = tablesFor(c.operandSize, c.coefficient, c.inputMode);
    EXPECT_EQ(asVector(tables.nibbleWords), c.nibbleWords);
    EXPECT_EQ(asVector(tables.topWords), c.topWords);
    EXPECT_EQ(tables.topTableNumber, c.operandSize / 4);
}

const std::vector<std::string> kThreeWords =
    words({"AAAA", "6666", "B4B4", "C738", "07C0", "F800"}, "0000");
const std::vector<std::string> kOneWords = words({"AAAA", "CCCC", "F0F0", "FF00"}, "0000");

// 20 bits at -524288: every entry is a multiple of 2^19, so only bits 19 ... 23 vary.
std::vector<std::string> mostNegative20(const std::vector<std::string>& high) {
    std::vector<std::string> all(19, "0000");
    all.insert(all.end(), high.begin(), high.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, WorkedCases,
    testing::Values(
        WorkedCase{8, 3, "U", kThreeWords, kThreeWords},
        WorkedCase{8, -5, "S",
                   words({"AAAA", "6666", "B4B4", "6D92", "E38E", "E07E", "1FFE"}, "FFFE"),
                   words({"AAAA", "6666", "B4B4", "6D92", "1C8E", "037E"}, "00FE")},
        WorkedCase{16, 1, "S", kOneWords, words({"AAAA", "CCCC", "F0F0"}, "FF00")},
        WorkedCase{12, 1, "U", kOneWords, kOneWords},
        WorkedCase{8, 0, "S", words({}, "0000"), words({}, "0000")},
        // Entry 15 of the nibble table is -7,864,320 and entry 8 of the top table
        // 4,194,304: the widest products there are.
        WorkedCase{20, -524288, "S", mostNegative20({"AAAA", "6666", "1E1E", "01FE", "FFFE"}),
                   mostNegative20({"AAAA", "6666", "1E1E", "01FE", "00FE"})}));

TEST(Binary24, TwosComplementTextBit23First) {
    const struct {
        std::int32_t value;
        std::string text;
    } cases[] = {
        {0, std::string(24, '0')},
        {-1, std::string(24, '1')},
        {-5, "111111111111111111111011"},
        {45, "000000000000000000101101"},
        {-7864320, "100010000000000000000000"},
        {4194304, "010000000000000000000000"},
        {-8388608, "100000000000000000000000"},
        {8388607, "011111111111111111111111"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toBinary24(c.value), c.text) << c.value;
    }
}

TEST(BitColumns, EntryFifteenLeftmostEntryZeroRightmost) {
    // 8 bits, -5, "S": the columns where the two tables part.
    const BitColumns columns = buildBitColumns(-5, true);
    EXPECT_EQ(columns.nibbleColumns[3], "0110110110010010");
    EXPECT_EQ(columns.topColumns[3], "0110110110010010");
    EXPECT_EQ(columns.nibbleColumns[4], "1110001110001110");
    EXPECT_EQ(columns.topColumns[4], "0001110010001110");
    EXPECT_EQ(columns.nibbleColumns[6], "0001111111111110");
    EXPECT_EQ(columns.topColumns[23], "0000000011111110");
}

TEST(InitWord, FourUpperCaseDigitsWithLeadingZeros) {
    EXPECT_EQ(toInitWord(std::string(16, '0')), "0000");
    EXPECT_EQ(toInitWord("1111111111111110"), "FFFE");
    EXPECT_EQ(toInitWord("0000000011111110"), "00FE");
    EXPECT_EQ(toInitWord("1011010010110100"), "B4B4");
}

// Bit b of the init word's digit a must be bit b of the product, computed here directly
// in two's complement, for every coefficient of 8 and 12 bits in both modes.
TEST(InitWordProperty, EveryWordHoldsTheProductBitsOfEachDigit) {
    for (const std::int16_t operandSize : {std::int16_t{8}, std::int16_t{12}}) {
        const std::int32_t limit = std::int32_t{1} << (operandSize - 1);
        for (const char* mode : {"S", "U"}) {
            for (std::int32_t k = -limit; k < limit; ++k) {
                const ProductTables tables = tablesFor(operandSize, k, mode);
                const ProductTables wide = tablesFor(20, k, mode);
                ASSERT_EQ(tables.nibbleWords, wide.nibbleWords) << "size must not matter";
                for (int bit = 0; bit < kProductBits; ++bit) {
                    unsigned nibble = 0;
                    unsigned top = 0;
                    for (int digit = 0; digit < 16; ++digit) {
                        const int signedDigit = (mode[0] == 'S' && digit >= 8) ? digit - 16 : digit;
                        const auto plain = static_cast<std::uint32_t>(digit * k);
                        const auto weighted = static_cast<std::uint32_t>(signedDigit * k);
                        nibble |= ((plain >> bit) & 1u) << digit;
                        top |= ((weighted >> bit) & 1u) << digit;
                    }
                    char expected[2][5];
                    std::snprintf(expected[0], 5, "%04X", nibble);
                    std::snprintf(expected[1], 5, "%04X", top);
                    ASSERT_EQ(tables.nibbleWords[bit], expected[0]) << k << mode << bit;
                    ASSERT_EQ(tables.topWords[bit], expected[1]) << k << mode << bit;
                }
            }
        }
    }
}

enum class Chosen { kNibble, kTop, kNone };

TEST(InitWordFor, TableNumbersChooseTheTable) {
    using enum Chosen;
    const struct {
        std::int16_t operandSize;
        int tableNumber;
        int productBit;
        Chosen expected;
    } cases[] = {
        {8, 1, 4, kNibble},  {8, 2, 4, kTop},     {8, 3, 4, kNone},    {8, 0, 4, kNone},
        {12, 1, 5, kNibble}, {12, 2, 5, kNibble}, {12, 3, 5, kTop},    {12, 4, 5, kNone},
        {16, 3, 6, kNibble}, {16, 4, 6, kTop},    {20, 4, 7, kNibble}, {20, 5, 7, kTop},
        {20, 6, 7, kNone},   {8, -1, 4, kNone},   {8, 1, 23, kNibble}, {8, 2, 24, kNone},
        {8, 1, -1, kNone},
    };
    for (const auto& c : cases) {
        const ProductTables tables = tablesFor(c.operandSize, -5, "S");
        const auto word = tables.initWordFor(c.tableNumber, c.productBit);
        SCOPED_TRACE(testing::Message()
                     << c.operandSize << " T" << c.tableNumber << " B" << c.productBit);
        switch (c.expected) {
            case kNibble:
                ASSERT_TRUE(word);
                EXPECT_EQ(*word, tables.nibbleWords[c.productBit]);
                break;
            case kTop:
                ASSERT_TRUE(word);
                EXPECT_EQ(*word, tables.topWords[c.productBit]);
                break;
            case kNone:
                EXPECT_FALSE(word);
                break;
        }
    }
}

}  // namespace
}  // namespace coefgen
