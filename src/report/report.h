// The placement and interface report of each template: the placement picture with its
// figures, and the VHDL component declaration; and the instances of the component that
// the command line prints beside it, drawn from its ports. Pure data: includes nothing
// of the program's own; the driver prints the lines.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace coefgen {

struct ReportBlock {
    std::string_view templateName;
    int operandSize;
    bool pipelined;
    std::span<const std::string_view> pictureRows;
};

// The block of a known template name (exact comparison), or nullptr.
const ReportBlock* findReportBlock(std::string_view templateName);

// Every console line of the block, the component line named after the base name.
std::vector<std::string> reportLines(const ReportBlock& block, std::string_view baseName);

// Where the component declaration stands among a report's lines: from its "component"
// line to its "end component;" line, both included.
struct LineRange {
    std::size_t first;
    std::size_t last;
};

// The first component declaration among the lines, or nothing when they hold none.
std::optional<LineRange> findComponentDeclaration(std::span<const std::string> lines);

// One port of a component declaration.
struct ComponentPort {
    std::string name;  // "x", "clk", "y"
    bool isOutput = false;
    bool isVector = false;  // std_logic_vector(bits - 1 downto 0), else std_logic
    int bits = 1;
};

// The ports of the first component declaration among the lines, in its order; none
// when there is no declaration.
std::vector<ComponentPort> componentPorts(std::span<const std::string> lines);

// "u_" and the base name in lower case: the label of the printed instances, an
// identifier of VHDL and Verilog alike for every base name the program accepts.
std::string instanceLabel(std::string_view baseName);

// The component instantiation of `baseName`, labelled instanceLabel, each port mapped
// by name to the signal of the same name.
std::vector<std::string> vhdlInstanceLines(std::string_view baseName,
                                           std::span<const ComponentPort> ports);

// The Verilog module header of `baseName` (ANSI ports, as wires, ending with ");"), a
// blank line, and an instance of it labelled instanceLabel, each port connected by name
// to the signal of the same name.
std::vector<std::string> verilogHeaderAndInstanceLines(std::string_view baseName,
                                                       std::span<const ComponentPort> ports);

}  // namespace coefgen
