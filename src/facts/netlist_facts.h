// What both programs say of a netlist in their JSON output (--json): the fields they
// share, under one set of names, and the line that carries them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "device/primitive_cells.h"

namespace coefgen::facts {

struct PortFacts {
    std::string name;
    std::string direction = "in";  // "in", "out" or "inout"
    int bits = 1;
};

// What the placement report claims: "13 CLB (20 slices)", "Expected performance 165MHz".
struct ReportClaim {
    int clbs = 0;
    int slices = 0;
    std::string speed;  // as printed: "165MHz", "13.5ns"
};

// Every field may be unknown (null in the JSON): edncheck reads what the netlist shows.
struct NetlistFacts {
    std::string file;                         // the netlist written or read
    std::optional<std::string> design;        // the design cell's name
    std::optional<std::string> templateName;  // "KCM8R"
    std::optional<std::string> templateFile;  // the template as opened
    std::optional<int> operandSize;
    std::optional<bool> pipelined;
    std::optional<long long> coefficient;
    std::optional<bool> signedInput;
    std::optional<int> stages;  // clock edges from x to y; 0 when combinatorial
    std::vector<PortFacts> ports;
    std::optional<std::array<int, device::kCellKindCount>> cells;  // by CellKind
    std::optional<int> slices;                                     // used
    std::optional<int> clbs;                                       // occupied
    std::optional<ReportClaim> report;
};

// The shared fields, in the order the manual pages list them. x_bits and y_bits are the
// widths of the ports x and y, null without them; the report's speed is also a number,
// "period_ns" for a clock and "delay_ns" for a delay.
nlohmann::ordered_json factsJson(const NetlistFacts& facts);

// The object on one line and LF; a byte that is no UTF-8 shows as U+FFFD.
std::string jsonLine(const nlohmann::ordered_json& object);

}  // namespace coefgen::facts
