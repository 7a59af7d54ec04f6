// The placement and interface report of each template: the placement picture with its
// figures, and the VHDL component declaration. Pure data: includes nothing of the
// program's own; the driver prints the lines.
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

}  // namespace coefgen
