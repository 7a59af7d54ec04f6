// The seven multipliers coefgen ships templates for: their operand sizes, styles, stage
// counts and names. Pure facts, shared by the program, the checker and the generator.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace coefgen::device {

// The operand sizes there are templates for.
inline constexpr std::array<int, 4> kOperandSizes = {8, 12, 16, 20};

inline constexpr bool isOperandSize(std::int64_t size) {
    for (int known : kOperandSizes) {
        if (size == known) {
            return true;
        }
    }
    return false;
}

// 20 bits come only register-pipelined: a combinatorial 20-bit adder tree would not
// fit the speed the reports promise, so there is no KCM20C.
inline constexpr bool isAlwaysPipelined(int operandSize) {
    return operandSize == 20;
}

// Clock edges from x to y in the pipelined style of a template: one register level per
// adder level, 2, 3, 3, 4 for 8, 12, 16, 20 bits. Returns 0 for any other size.
inline constexpr int stageCount(int operandSize) {
    switch (operandSize) {
        case 8:
            return 2;
        case 12:
        case 16:
            return 3;
        case 20:
            return 4;
        default:
            return 0;
    }
}

// Whether a template is made for the multiplier: an operand size of the catalogue, a
// coefficient as wide, and the pipelined style where the size has no other.
inline constexpr bool hasTemplate(int operandSize, int coefficientBits, bool pipelined) {
    return isOperandSize(operandSize) && coefficientBits == operandSize &&
           (pipelined || !isAlwaysPipelined(operandSize));
}

inline constexpr std::string_view kTemplateExtension = ".KCM";

// "KCM", the operand size in decimal, "C" or "R": KCM8C ... KCM20R.
std::string templateName(int operandSize, bool pipelined);

// The template's file: its name and ".KCM".
std::string templateFileName(std::string_view templateName);

// The seven template names, in the order the catalogue lists them.
inline constexpr std::array<std::string_view, 7> kTemplateNames = {
    "KCM8C", "KCM8R", "KCM12C", "KCM12R", "KCM16C", "KCM16R", "KCM20R"};

}  // namespace coefgen::device
