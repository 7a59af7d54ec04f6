#include "runtime/interrupt.h"

#include <csignal>

namespace coefgen {

namespace {
volatile std::sig_atomic_t breakNoted = 0;
}

void noteBreakRequest() noexcept {
    breakNoted = 1;
}

bool breakRequested() noexcept {
    return breakNoted != 0;
}

void clearBreakRequest() noexcept {
    breakNoted = 0;
}

void throwIfBreakRequested() {
    if (breakRequested()) {
        throw BreakRequest{};
    }
}

}  // namespace coefgen
