#include "driver/netlist_order.h"

#include "console/console.h"
#include "device/catalogue.h"
#include "driver/names.h"
#include "netlist/netlist.h"
#include "report/report.h"
#include "runtime/file_layer.h"

namespace coefgen {

OrderNames namesOf(const NetlistOrder& order, std::string_view folder) {
    OrderNames names;
    names.templateName = templateNameFor(order.request);
    names.templateFileName = device::templateFileName(names.templateName);
    names.baseName = baseNameOf(order.outputFileName);
    names.outputPath = files::pathInFolder(folder, order.outputFileName);
    return names;
}

std::string writeNetlist(const NetlistOrder& order, const ProductTables& tables,
                         std::string_view folder, std::string_view templateFolder) {
    const OrderNames names = namesOf(order, folder);
    return generateNetlist(names.templateName, names.templateFileName, order.outputFileName,
                           names.baseName, tables, folder, templateFolder);
}

std::vector<std::string> summaryLines(const MultiplierRequest& request) {
    // Each number as the dialogue's number item prints it: its sign position, then a blank.
    const auto item = [](std::int32_t value) { return numberText(value) + " "; };
    std::vector<std::string> lines = {"            Multiplier requested",
                                      "            --------------------", ""};
    lines.push_back((request.operandSize == 8 ? "An" : "A") + item(request.operandSize) +
                    "bit 2's complement multiplication by " + item(request.coefficient));
    lines.push_back(std::string("where the input data is ") +
                    (request.inputMode == InputMode::kSigned
                         ? "also a 2's complement signed value."
                         : "treated as an unsigned positive integer value."));
    lines.push_back(request.style == Style::kCombinatorial
                        ? "The module is completely combinatorial."
                        : "The module is pipelined using " +
                              std::to_string(device::stageCount(request.operandSize)) + " stages.");
    return lines;
}

std::vector<std::string> linesAfterFileComplete(const OrderNames& names) {
    std::vector<std::string> lines = {"", ""};
    // Every template the program makes has its block; an unknown name prints none.
    if (const ReportBlock* block = findReportBlock(names.templateName)) {
        for (std::string& line : reportLines(*block, names.baseName)) {
            lines.push_back(std::move(line));
        }
    }
    lines.emplace_back();
    return lines;
}

}  // namespace coefgen
