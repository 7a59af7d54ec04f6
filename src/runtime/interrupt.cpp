#include "runtime/interrupt.h"

namespace coefgen {

namespace {
// The signal noted, 0 for none.
volatile std::sig_atomic_t breakNoted = 0;
}  // namespace

void noteBreakRequest(int signalNumber) noexcept {
    breakNoted = signalNumber;
}

void clearBreakRequest() noexcept {
    breakNoted = 0;
}

void throwIfBreakRequested() {
    if (breakNoted != 0) {
        throw BreakRequest{breakNoted};
    }
}

}  // namespace coefgen
