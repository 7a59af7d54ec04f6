// Ctrl+C, and in a run from flags SIGTERM and SIGHUP: the signal handler only notes the
// request; the console and the file layer turn it into a BreakRequest at their next
// safe point.
#pragma once

#include <csignal>

namespace coefgen {

// Thrown when the designer breaks off the run, or a signal ends it the same way. Not a
// run-time failure: the error trap's handler never sees it.
struct BreakRequest {
    int signalNumber = SIGINT;  // the signal that asked for it
};

// Async-signal-safe.
void noteBreakRequest(int signalNumber = SIGINT) noexcept;
// Forgets a noted break once it has been dealt with.
void clearBreakRequest() noexcept;
// Throws BreakRequest when a break has been noted.
void throwIfBreakRequested();

}  // namespace coefgen
