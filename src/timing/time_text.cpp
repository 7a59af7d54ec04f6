#include "timing/time_text.h"

#include <cstdio>

namespace coefgen::timing {

std::string nanosecondsText(long long picoseconds) {
    const std::string digits = std::to_string(1000 + picoseconds % 1000);
    return std::to_string(picoseconds / 1000) + "." +
           digits.substr(1, picoseconds % 10 != 0 ? 3 : 2);
}

std::string roundedNanosecondsText(double nanoseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", nanoseconds);
    return text;
}

long long reachedMegahertz(long long period) {
    return 1000000 / period;
}

std::string performanceText(long long picoseconds, bool pipelined) {
    // Nothing timed (a product that is a constant) limits no clock: no delay at all.
    if (pipelined && picoseconds > 0) {
        return std::to_string(reachedMegahertz(picoseconds)) + "MHz";
    }
    // Tenths of a ns, rounded up so that the delay is never more than promised.
    const long long tenths = (picoseconds + 99) / 100;
    return std::to_string(tenths / 10) +
           (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + "ns";
}

}  // namespace coefgen::timing
