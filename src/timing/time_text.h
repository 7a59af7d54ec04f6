// Times as both programs print them: picoseconds as nanoseconds, and the megahertz a
// clock period reaches. Each way of rounding has a name of its own, for each is what
// its printed lines have always said.
#pragma once

#include <string>

namespace coefgen::timing {

// Picoseconds as ns with two decimals, three where they need them, exact: "6.00",
// "6.125".
std::string nanosecondsText(long long picoseconds);

// Nanoseconds with two decimals, rounded to nearest, as the checker states a figure:
// "7.60", "7.58" for 1000 / 132.
std::string roundedNanosecondsText(double nanoseconds);

// The whole MHz a clock period (ps, at least 1) reaches, rounded down: 165 for 6050.
long long reachedMegahertz(long long period);

// The speed a report promises at grade -5: "165MHz" for a clock period (the whole MHz it
// reaches), "13.5ns" for a delay (rounded up to a tenth, never less than the delay);
// "0ns" when nothing is timed.
std::string performanceText(long long picoseconds, bool pipelined);

}  // namespace coefgen::timing
