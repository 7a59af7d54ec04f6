/*
 * Multiplies a coefficient by each value of a 4-bit digit and turns the products into the
 * hexadecimal init words of lookup tables. buildProductTables drives the work: buildBitColumns
 * gathers each product bit over the sixteen entries as text, and toInitWord packs each column into
 * four digits. Nothing is shared between calls, and the coefficient must be small enough for its
 * products to fit 24 signed bits.
 */
#include "tables/tables.h"

namespace coefgen {

namespace {

constexpr int kDigitValues = 16;

// The partial product of one table entry: the top table of a signed input reads the
// digit as a 4-bit two's-complement number.
std::int32_t entryValue(int digit, std::int32_t coefficient, bool signedDigit) {
    // In a signed table digit 15 weighs -1, so coefficient 3 gives -3 there and 45 in a nibble
    // table.
    const std::int32_t weight = (signedDigit && digit >= 8) ? digit - kDigitValues : digit;
    return weight * coefficient;
}

std::array<std::string, kProductBits> columnsOf(std::int32_t coefficient, bool signedDigit) {
    std::array<std::string, kProductBits> columns;
    for (auto& column : columns) {
        column.assign(kDigitValues, '0');
    }
    // Entry 0 is zero for any coefficient, and the fill already holds it.
    for (int digit = 1; digit < kDigitValues; ++digit) {
        const std::string binary = toBinary24(entryValue(digit, coefficient, signedDigit));
        for (int bit = 0; bit < kProductBits; ++bit) {
            // Both indexes run backwards, as each text puts its highest position first: digit 1,
            // bit 0 goes from binary[23] to columns[0][14].
            columns[bit][kDigitValues - 1 - digit] = binary[kProductBits - 1 - bit];
        }
    }
    return columns;
}

}  // namespace

std::string toBinary24(std::int32_t value) {
    constexpr std::int32_t kSignWeight = std::int32_t{1} << 23;
    std::string text;
    text.reserve(kProductBits);
    std::int32_t remainder = value;
    if (value < 0) {
        text += '1';
        // Adding 2^23 leaves the lower 23 bits as a non-negative number: -3 becomes 8388605,
        // written as ones except for bit 1.
        remainder = value + kSignWeight;
    } else {
        text += '0';
    }
    for (int i = 22; i >= 0; --i) {
        const std::int32_t weight = std::int32_t{1} << i;
        if (weight > remainder) {
            text += '0';
        } else {
            text += '1';
            remainder -= weight;
        }
    }
    return text;
}

BitColumns buildBitColumns(std::int32_t coefficient, bool signedInput) {
    BitColumns columns;
    columns.nibbleColumns = columnsOf(coefficient, false);
    // An unsigned input has no sign digit: the top table is a nibble table too.
    columns.topColumns = signedInput ? columnsOf(coefficient, true) : columns.nibbleColumns;
    return columns;
}

std::string toInitWord(std::string_view column) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string word;
    word.reserve(4);
    for (std::size_t k = 1; k <= 4; ++k) {
        int digit = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const std::size_t position = 4 * k - j;  // counted from 1
            // Positions past the end of a short column count as zeros. For coefficient 1, bit 0
            // has the column "1010101010101010" and the word "AAAA".
            if (position <= column.size() && column[position - 1] == '1') {
                digit += 1 << j;
            }
        }
        word += kHexDigits[digit];
    }
    return word;
}

ProductTables buildProductTables(std::int16_t operandSize, std::int32_t coefficient,
                                 bool signedInput) {
    const BitColumns columns = buildBitColumns(coefficient, signedInput);
    ProductTables tables;
    for (int bit = 0; bit < kProductBits; ++bit) {
        tables.nibbleWords[bit] = toInitWord(columns.nibbleColumns[bit]);
        tables.topWords[bit] = toInitWord(columns.topColumns[bit]);
    }
    // Size 16 gives 4: initWordFor then takes tables 1 to 3 from nibbleWords and table 4 from
    // topWords.
    tables.topTableNumber = operandSize / 4;
    return tables;
}

}  // namespace coefgen
