#include "templategen/template_catalogue.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "device/catalogue.h"
#include "generator/placer/placement.h"
#include "generator/writer/edif_writer.h"
#include "report/report.h"

namespace coefgen::templategen {

using namespace generator;

Architecture buildTemplate(std::string_view templateName) {
    const ReportBlock* block = findReportBlock(templateName);
    if (block == nullptr) {
        throw std::invalid_argument("unknown template name: " + std::string(templateName));
    }
    Architecture architecture =
        buildArchitecture(templateName, {block->operandSize, block->operandSize, block->pipelined});
    if (architecture.netlist.stages !=
        (block->pipelined ? device::stageCount(block->operandSize) : 0)) {
        throw std::logic_error("the adder tree does not have the catalogue's depth");
    }
    std::vector<std::string_view> rows(block->pictureRows.begin(), block->pictureRows.end());
    PictureMarks marks = readPictureMarks(rows, block->operandSize / kDigitBits);
    placeGroups(architecture.netlist, architecture.groups, marks);
    return architecture;
}

std::string templateText(std::string_view templateName) {
    return edifText(buildTemplate(templateName).netlist);
}

}  // namespace coefgen::templategen
