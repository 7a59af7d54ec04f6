// The structural depth of a netlist: its deepest path between registers or ports.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "edncheck/netlist.h"

namespace coefgen::edncheck {

struct DeepestPath {
    int lutLevels = 0;           // LUT4 cells passed
    int carryBits = 0;           // CARRY_MUX cells passed
    long long span = 0;          // CLBs of general routing along it, hop by hop
    std::string from;            // "x(3)" or the DFF that starts it
    std::string to;              // "y(5)" or the DFF that ends it
    std::vector<int> instances;  // the combinational cells passed, in order
};

// Of the paths from x or a DFF output to y or a DFF input, the one with the most LUT
// levels, of those the one with the most carry bits, then the one with the most span.
// Nullopt when no path runs through a cell.
std::optional<DeepestPath> deepestPath(const Netlist& netlist);

// "1 LUT level, 27 carry bits, span 3 (t1_r5 to s1_2_r27)".
std::string describe(const DeepestPath& path);

}  // namespace coefgen::edncheck
