// A coefficient as a sum of signed powers of two: the terms that a shift-and-add
// multiplier sums on its carry chains.
#pragma once

#include <cstdint>
#include <vector>

namespace coefgen::generator {

struct SignedDigit {
    int shift = 0;  // the term is x * 2^shift
    bool negative = false;
    bool operator==(const SignedDigit&) const = default;
};

// The non-adjacent form of k: no two neighbouring digits nonzero, and so the fewest
// nonzero digits of any signed-digit form; least significant first, empty for 0.
std::vector<SignedDigit> nonAdjacentForm(std::int64_t k);

// The bits of k in the fewest two's-complement bits: its set bits, the sign bit's weight
// negative for a negative k; least significant first, empty for 0.
std::vector<SignedDigit> twosComplementDigits(std::int64_t k);

// The sum of the digits' terms for x = 1.
std::int64_t valueOf(const std::vector<SignedDigit>& digits);

}  // namespace coefgen::generator
