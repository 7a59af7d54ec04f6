// The exit statuses of a run.
#pragma once

namespace coefgen {

inline constexpr int kExitNormal = 0;
// The error trap's report, or a netlist the command line could not write.
inline constexpr int kExitFailure = 1;
// The command line is wrong; nothing was written.
inline constexpr int kExitUsage = 2;
// Broken off with Ctrl+C.
inline constexpr int kExitBreak = 130;

}  // namespace coefgen
