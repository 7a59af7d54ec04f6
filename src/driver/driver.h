// The program's main line: the dialogue, or the command line when there are arguments.
#pragma once

#include <span>
#include <string_view>

namespace coefgen {

// Runs the whole program once with the arguments after its name; never returns.
[[noreturn]] void runProgram(std::span<const std::string_view> arguments);

}  // namespace coefgen
