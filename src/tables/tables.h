// Partial-product tables of the multiplier and their init words. Pure computation:
// includes nothing of the program's own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace coefgen {

inline constexpr int kProductBits = 24;

// Bit columns: 16 characters "0"/"1", entry 15 leftmost, entry 0 rightmost.
struct BitColumns {
    std::array<std::string, kProductBits> nibbleColumns;
    std::array<std::string, kProductBits> topColumns;
};

// 24-bit two's-complement text of a value, bit 23 first.
std::string toBinary24(std::int32_t value);
// The columns of the tables of K; the top table reads its digit as a signed one for a
// signed input.
BitColumns buildBitColumns(std::int32_t coefficient, bool signedInput);

// Four upper-case hexadecimal digits of a 16-character bit column.
std::string toInitWord(std::string_view column);

struct ProductTables {
    std::array<std::string, kProductBits> nibbleWords;
    std::array<std::string, kProductBits> topWords;
    int topTableNumber = 0;  // operand size / 4

    // The top word for topTableNumber, the nibble word for 1 ... topTableNumber - 1;
    // no word for any other table number or for a product bit outside 0 ... 23.
    // Inline: asked once for every placeholder of a template.
    std::optional<std::string_view> initWordFor(int tableNumber, int productBit) const {
        if (productBit < 0 || productBit >= kProductBits || tableNumber < 1 ||
            tableNumber > topTableNumber) {
            return std::nullopt;
        }
        return tableNumber == topTableNumber ? topWords[productBit] : nibbleWords[productBit];
    }
};

// The init words of the tables of K for an operand size of 8, 12, 16 or 20.
ProductTables buildProductTables(std::int16_t operandSize, std::int32_t coefficient,
                                 bool signedInput);

}  // namespace coefgen
