// The run that the command line asks for: --help, --version, or netlists written from
// flags or a batch file without a dialogue.
#pragma once

#include <span>
#include <string_view>

namespace coefgen {

// Parses the arguments and does what they ask; ends the process with status 0, 1 when a
// netlist could not be written, 2 for a usage error, 128 and the signal's number when
// broken off (130 Ctrl+C, 129 SIGHUP, 143 SIGTERM).
[[noreturn]] void runCommandLine(std::span<const std::string_view> arguments);

}  // namespace coefgen
