// Ctrl+C: the signal handler only notes the request; the console and the file layer
// turn it into a BreakRequest at their next safe point.
#pragma once

namespace coefgen {

// Thrown when the designer breaks off the run. Not a run-time failure: the error
// trap's handler never sees it.
struct BreakRequest {};

// Async-signal-safe.
void noteBreakRequest() noexcept;
// Forgets a noted break once it has been dealt with.
void clearBreakRequest() noexcept;
// Throws BreakRequest when a break has been noted.
void throwIfBreakRequested();

}  // namespace coefgen
