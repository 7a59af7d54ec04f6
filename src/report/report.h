// The placement and interface report of each template: the placement picture with its
// figures, and the VHDL component declaration.
#pragma once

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

// Prints the block of the template name; nothing at all for an unknown name.
void printPlacementReport(std::string_view templateName, std::string_view baseName);

}  // namespace coefgen
