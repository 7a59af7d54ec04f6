#include "driver/netlist_order.h"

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

void writeNetlist(const NetlistOrder& order, const ProductTables& tables, std::string_view folder) {
    const OrderNames names = namesOf(order, folder);
    generateNetlist(names.templateName, names.templateFileName, order.outputFileName,
                    names.baseName, tables, folder);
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
