// The six primitive cells of the Corvana device library, with their pins: the one list
// that the template generator writes and the netlist checker reads.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace coefgen::device {

enum class CellKind { kLut4, kCarryMux, kCarryXor, kDff, kGnd, kVcc };

inline constexpr int kCellKindCount = 6;

struct PrimitiveCell {
    CellKind kind;
    std::string_view name;  // as the EDIF library CORVANA declares it
    std::span<const std::string_view> inputs;
    std::string_view output;
    bool occupiesSite;  // placed on a slice and carries PLACE (GND and VCC do not)
};

namespace detail {
inline constexpr std::array<std::string_view, 4> kLut4Inputs = {"I0", "I1", "I2", "I3"};
inline constexpr std::array<std::string_view, 3> kCarryMuxInputs = {"S", "DI", "CI"};
inline constexpr std::array<std::string_view, 2> kCarryXorInputs = {"LI", "CI"};
inline constexpr std::array<std::string_view, 2> kDffInputs = {"D", "C"};
}  // namespace detail

// In the order of CellKind, which is also the order of the library's declarations.
inline constexpr std::array<PrimitiveCell, kCellKindCount> kPrimitiveCells = {{
    {CellKind::kLut4, "LUT4", detail::kLut4Inputs, "O", true},
    {CellKind::kCarryMux, "CARRY_MUX", detail::kCarryMuxInputs, "O", true},
    {CellKind::kCarryXor, "CARRY_XOR", detail::kCarryXorInputs, "O", true},
    {CellKind::kDff, "DFF", detail::kDffInputs, "Q", true},
    {CellKind::kGnd, "GND", {}, "G", false},
    {CellKind::kVcc, "VCC", {}, "P", false},
}};

// The cell of a kind.
constexpr const PrimitiveCell& primitiveCell(CellKind kind) {
    return kPrimitiveCells[static_cast<int>(kind)];
}

}  // namespace coefgen::device
