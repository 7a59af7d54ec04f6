#include "faults/fault_injection.h"

#include <cstdlib>

namespace coefgen::test {

std::vector<std::string> faultEnvironment(std::string_view file, std::string_view faults) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {
        std::string("LD_PRELOAD=") + COEFGEN_SYSCALL_FAULTS,
        "COEFGEN_FAULT_FILE=" + std::string(file), "COEFGEN_FAULT=" + std::string(faults),
        // The sanitizer runtime would insist on coming first among the loaded libraries.
        std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
}

}  // namespace coefgen::test
