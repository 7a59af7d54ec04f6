// Targets and what meets them, found apart from the generator's search: every stage budget
// a 50 ps step gives from the shortest stage to past the longest, each way placed, and of
// the ways that meet the target the one of fewest stages, then LUT4, slices and period.
// The shallowest pipeline for each, with its period, as constants.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace coefgen::test {

struct TargetPeriod {
    int inputBits;
    std::int64_t coefficient;
    bool signedInput;
    int target;  // ps
    int stages;  // of the shallowest pipeline that meets the target
    int period;  // ps, its period
};

inline void PrintTo(const TargetPeriod& t, std::ostream* out) {
    *out << t.inputBits << " R " << t.coefficient << (t.signedInput ? " S" : " U") << " at "
         << t.target << " ps";
}

// A period in ps as --period takes it, in ns.
inline std::string nanoseconds(int ps) {
    return std::to_string(ps / 1000) + "." + std::to_string(ps % 1000 + 1000).substr(1);
}

inline const std::vector<TargetPeriod> kTargetPeriods = {
    {16, 301, true, 10000, 1, 8100},
    {12, -978, true, 7500, 2, 7100},
    {8, 255, true, 5950, 4, 5950},
    {16, 32767, false, 6700, 3, 6550},
    {8, 255, true, 5850, 6, 5850},
    {8, 255, true, 6150, 2, 6150},
    {9, -200, true, 6050, 2, 6000},
    {10, 1000, false, 7100, 1, 7050},
    {12, 12345, true, 7250, 3, 7150},
    {12, 12345, true, 7650, 2, 7650},
    {13, 177619, false, 8850, 2, 8150},
    {14, -12345, false, 7950, 3, 7900},
    {16, 301, true, 6850, 3, 6800},
    {18, 77777, true, 7050, 6, 7050},
    {18, 77777, true, 9050, 2, 8450},
    {20, -77, true, 6600, 6, 6600},
    {20, -77, true, 10450, 1, 9900},
    {20, 1048575, false, 6800, 4, 6800},
    {20, 1048575, false, 7100, 3, 7050},
    // Ways of equal cost that both meet the target, the faster one kept.
    {16, 301, true, 7200, 3, 6900},
    {16, 32767, false, 7200, 2, 7050},
    {20, 1048575, false, 6900, 4, 6800},
    {9, -200, true, 8300, 1, 6950},
    {14, -12345, false, 9800, 1, 8750},
    {18, 77777, true, 7500, 6, 7050},
};

}  // namespace coefgen::test
