// The program that the EDIF status of a generated netlist names: written by the generator,
// read by the checker, which tells a generated netlist from a template's copy by it.
#pragma once

#include <string_view>

namespace coefgen::device {

inline constexpr std::string_view kGeneratorProgram = "coefgen";

}  // namespace coefgen::device
