#include "generator/arithmetic/signed_digits.h"

namespace coefgen::generator {

std::vector<SignedDigit> nonAdjacentForm(std::int64_t k) {
    std::vector<SignedDigit> digits;
    for (int shift = 0; k != 0; ++shift) {
        // An odd k takes the digit (+1 or -1) that leaves k - digit divisible by 4.
        if ((k & 1) != 0) {
            const bool negative = (k & 3) == 3;
            digits.push_back({shift, negative});
            k = negative ? k + 1 : k - 1;
        }
        k /= 2;  // exact: k is even here
    }
    return digits;
}

std::vector<SignedDigit> twosComplementDigits(std::int64_t k) {
    std::vector<SignedDigit> digits;
    // The bits below the sign: those of k, or of k + 2^sign for a negative k.
    int sign = 0;
    while (k < -(std::int64_t{1} << sign)) {
        ++sign;
    }
    const std::uint64_t rest =
        static_cast<std::uint64_t>(k < 0 ? k + (std::int64_t{1} << sign) : k);
    for (int shift = 0; shift < 64; ++shift) {
        if ((rest >> shift) & 1) {
            digits.push_back({shift, false});
        }
    }
    if (k < 0) {
        digits.push_back({sign, true});
    }
    return digits;
}

std::int64_t valueOf(const std::vector<SignedDigit>& digits) {
    std::int64_t value = 0;
    for (const SignedDigit& digit : digits) {
        const std::int64_t term = std::int64_t{1} << digit.shift;
        value += digit.negative ? -term : term;
    }
    return value;
}

}  // namespace coefgen::generator
