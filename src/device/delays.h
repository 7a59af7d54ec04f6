// The delays of the Corvana fabric at speed grade -5, the grade the reports name: what the
// timing analysis adds up. Whole picoseconds: every delay is a multiple of 50 ps.
#pragma once

namespace coefgen::device::delays {

inline constexpr int kLut = 800;               // LUT4, any input to O
inline constexpr int kMuxSelect = 600;         // CARRY_MUX, S to O
inline constexpr int kMuxData = 500;           // CARRY_MUX, DI to O
inline constexpr int kMuxCarry = 100;          // CARRY_MUX, CI to O
inline constexpr int kXor = 600;               // CARRY_XOR, LI or CI to O
inline constexpr int kClockToQ = 1300;         // DFF
inline constexpr int kSetup = 900;             // DFF, D before the clock edge
inline constexpr int kRouteBase = 700;         // a general route's two switches
inline constexpr int kRoutePerClb = 250;       // and one single-length wire a CLB
inline constexpr int kRegisteredInput = 1000;  // x ready after the clock edge, style R

}  // namespace coefgen::device::delays
