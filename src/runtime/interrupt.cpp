/*
 * Once noted, a break makes every poll throw BreakRequest until the flag is cleared; throwing
 * leaves it set.
 */
#include "runtime/interrupt.h"

#include <csignal>

namespace coefgen {

namespace {
volatile std::sig_atomic_t breakNoted = 0;
}  // namespace

void noteBreakRequest() noexcept {
    breakNoted = 1;
}

void clearBreakRequest() noexcept {
    breakNoted = 0;
}

void throwIfBreakRequested() {
    if (breakNoted != 0) {
        throw BreakRequest{};
    }
}

}  // namespace coefgen
