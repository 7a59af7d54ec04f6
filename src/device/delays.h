// The delays of the Corvana fabric at speed grade -5, the grade the reports name: what the
// timing analysis adds up. Whole picoseconds: every delay is a multiple of 50 ps.
#pragma once

#include <optional>
#include <string_view>

#include "device/primitive_cells.h"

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

// The delay of a general route that spans `clbs` CLBs.
inline constexpr int routeDelay(int clbs) {
    return kRouteBase + kRoutePerClb * clbs;
}

// The delay through a cell from the named input to its output; nothing where no arc runs
// (a DFF's inputs, the constants).
inline constexpr std::optional<int> arcDelay(CellKind kind, std::string_view pin) {
    switch (kind) {
        case CellKind::kLut4:
            return kLut;
        case CellKind::kCarryMux:
            return pin == "S" ? kMuxSelect : pin == "DI" ? kMuxData : kMuxCarry;
        case CellKind::kCarryXor:
            return kXor;
        default:
            return std::nullopt;
    }
}

}  // namespace coefgen::device::delays
