// The widths a multiplier of the generator may have.
#pragma once

#include <cstdint>

namespace coefgen::generator {

inline constexpr int kLeastInputBits = 4;
inline constexpr int kMostInputBits = 32;
inline constexpr int kMostCoefficientBits = 32;

// The fewest two's-complement bits that hold the value: 1 for 0 and -1, 8 for -128. Wider
// than a product, for the sums near 2^63 that a rounding makes.
inline constexpr int twosComplementBits(__int128 value) {
    // The bits of the magnitude below the sign: those of value, or of -value - 1.
    auto magnitude = static_cast<unsigned __int128>(value < 0 ? ~value : value);
    int bits = 1;
    while (magnitude != 0) {
        magnitude >>= 1;
        ++bits;
    }
    return bits;
}

}  // namespace coefgen::generator
