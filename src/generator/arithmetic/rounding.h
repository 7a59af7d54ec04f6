// How a multiplier rounds the product when y keeps only its bits from a lowest one up.
#pragma once

namespace coefgen::generator {

// The exact floor of x * K / 2^lowestBit, the nearest (ties upward), or faithfully (either
// neighbour of the exact quotient, within one unit of the last bit kept; the cheapest).
enum class Rounding { kDown, kNearest, kFaithful };

}  // namespace coefgen::generator
