// Partial-product tables of the multiplier and their init words. Pure computation:
// includes nothing of the program's own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace coefgen {

enum class Style { kCombinatorial, kPipelined };
// How the multiplier reads its data input: two's complement, or a positive integer.
enum class InputMode { kSigned, kUnsigned };
// How the kept bits of a product round the dropped ones: floor, nearest (ties upward), or
// faithfully (within one unit of the last bit kept).
enum class ProductRounding { kDown, kNearest, kFaithful };

// A coefficient given as a real number C: K is C * 2^fractionBits rounded to nearest.
struct RealCoefficient {
    double value = 0;
    std::int16_t fractionBits = 0;
};

struct MultiplierRequest {
    std::int16_t operandSize = 0;  // 8, 12, 16 or 20 for a template; 4 to 32 generated
    Style style = Style::kCombinatorial;
    std::int32_t coefficient = 0;  // within the coefficient width
    InputMode inputMode = InputMode::kSigned;
    // The coefficient width the netlist is made for, y having operandSize + this many
    // bits; 0 stands for the operand size, as every template is made.
    std::int16_t coefficientBits = 0;
    // Made for this coefficient alone, y as wide as its products need: always generated.
    bool fitCoefficient = false;
    // y keeps the product's bits from lowestBit up, rounded so (generated, for K alone).
    std::int16_t lowestBit = 0;
    ProductRounding rounding = ProductRounding::kDown;
    // Style R: the clock period in ps the pipeline must meet; 0 for the default pipeline.
    std::int32_t targetPeriod = 0;
    // Where K was given as a real coefficient.
    std::optional<RealCoefficient> realCoefficient = std::nullopt;

    int coefficientWidth() const { return coefficientBits != 0 ? coefficientBits : operandSize; }
};

// The signed range of the coefficient for an operand size, and the highest unsigned
// input value.
struct CoefficientLimits {
    std::int32_t lowest;
    std::int32_t highest;
    std::int32_t highestUnsigned;
};
inline constexpr CoefficientLimits limitsOf(std::int16_t operandSize) {
    const std::int32_t half = std::int32_t{1} << (operandSize - 1);
    return {0 - half, half - 1, 2 * half - 1};
}

inline constexpr int kProductBits = 24;

// Bit columns: 16 characters "0"/"1", entry 15 leftmost, entry 0 rightmost.
struct BitColumns {
    std::array<std::string, kProductBits> nibbleColumns;
    std::array<std::string, kProductBits> topColumns;
};

// 24-bit two's-complement text of a value, bit 23 first.
std::string toBinary24(std::int32_t value);
BitColumns buildBitColumns(const MultiplierRequest& request);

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

ProductTables buildProductTables(const MultiplierRequest& request);

}  // namespace coefgen
