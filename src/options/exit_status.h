// The exit statuses of coefgen and edncheck, each named once; the manual pages list them.
#pragma once

namespace coefgen {

// All went well: coefgen wrote its netlists, edncheck found every check holding.
inline constexpr int kExitNormal = 0;
// The work failed: coefgen ended with its error report or could not write a netlist,
// edncheck found a check failing or a file that is no EDIF.
inline constexpr int kExitFailure = 1;
// The command line is wrong (or names a file that cannot be read); nothing was written.
inline constexpr int kExitUsage = 2;
// Broken off with Ctrl+C.
inline constexpr int kExitBreak = 130;
// Broken off by a signal, as a shell reports a process that the signal ended: 130 for
// Ctrl+C, 129 for SIGHUP, 143 for SIGTERM.
constexpr int exitStatusAfterSignal(int signalNumber) {
    return 128 + signalNumber;
}

}  // namespace coefgen
