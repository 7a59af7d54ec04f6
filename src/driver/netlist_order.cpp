#include "driver/netlist_order.h"

#include <algorithm>

#include "console/console.h"
#include "device/catalogue.h"
#include "driver/names.h"
#include "generator/generator.h"
#include "generator/sized_multiplier.h"
#include "netlist/netlist.h"
#include "report/report.h"
#include "runtime/file_layer.h"
#include "runtime/interrupt.h"

namespace coefgen {

namespace {

// The output goes out in pieces of this size, so that Ctrl+C stops a long file at once.
constexpr std::size_t kWritePiece = files::kBufferSize;

// "1 stage", "3 stages": a multiplier sized to its coefficient may have one.
std::string counted(int count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// "An 8 bit", "A 10 bit": the article that the operand size's spoken name takes.
std::string_view articleFor(int operandSize) {
    return operandSize == 8 || operandSize == 11 || operandSize == 18 ? "An" : "A";
}

NetlistReport templateReport(const NetlistOrder& order, const OrderNames& names,
                             std::string_view folder) {
    generateNetlist(names.templateName, names.templateFileName, order.outputFileName,
                    names.baseName, buildProductTables(order.request), folder);
    NetlistReport report;
    report.stages = order.request.style == Style::kPipelined
                        ? device::stageCount(order.request.operandSize)
                        : 0;
    report.lines = {"", ""};
    // Every template the program makes has its block; an unknown name prints none.
    if (const ReportBlock* block = findReportBlock(names.templateName)) {
        for (std::string& line : reportLines(*block, names.baseName)) {
            report.lines.push_back(std::move(line));
        }
    }
    report.lines.emplace_back();
    return report;
}

NetlistReport generatedReport(const NetlistOrder& order, const OrderNames& names,
                              std::string_view folder) {
    const MultiplierRequest& request = order.request;
    const bool pipelined = request.style == Style::kPipelined;
    const generator::GeneratedMultiplier made = generator::generateMultiplier(
        {request.operandSize, request.coefficientWidth(), pipelined, request.coefficient,
         request.inputMode == InputMode::kSigned, request.fitCoefficient},
        names.baseName);
    throwIfBreakRequested();
    files::OutputFile& output = files::createOutputFile(order.outputFileName, folder);
    for (std::size_t at = 0; at < made.edifText.size(); at += kWritePiece) {
        output.write(std::string_view(made.edifText).substr(at, kWritePiece));
        throwIfBreakRequested();
    }
    files::close(output);
    NetlistReport report;
    report.stages = made.stages;
    report.lines = {"", ""};
    const std::vector<std::string> picture =
        drawnPicture(made.occupiedClbs, made.slices, performanceText(made.timing, pipelined));
    for (std::string& line :
         reportLines(picture, {request.operandSize, made.outputBits, pipelined}, names.baseName)) {
        report.lines.push_back(std::move(line));
    }
    report.lines.emplace_back();
    return report;
}

}  // namespace

bool usesTemplate(const NetlistOrder& order) {
    const MultiplierRequest& request = order.request;
    return !request.fitCoefficient &&
           device::hasTemplate(request.operandSize, request.coefficientWidth(),
                               request.style == Style::kPipelined);
}

OrderNames namesOf(const NetlistOrder& order, std::string_view folder) {
    OrderNames names;
    if (usesTemplate(order)) {
        names.templateName = templateNameFor(order.request);
        names.templateFileName = device::templateFileName(names.templateName);
    }
    names.baseName = baseNameOf(order.outputFileName);
    names.outputPath = files::pathInFolder(folder, order.outputFileName);
    return names;
}

NetlistReport writeNetlist(const NetlistOrder& order, std::string_view folder) {
    const OrderNames names = namesOf(order, folder);
    return usesTemplate(order) ? templateReport(order, names, folder)
                               : generatedReport(order, names, folder);
}

std::vector<std::string> summaryLines(const MultiplierRequest& request, int stages) {
    std::vector<std::string> lines = {std::string(kSummaryRule), "",
                                      "            Multiplier requested",
                                      "            --------------------", ""};
    // Number items as the console prints them: the number text and one blank.
    lines.push_back(std::string(articleFor(request.operandSize)) + numberText(request.operandSize) +
                    " bit 2's complement multiplication by " + numberText(request.coefficient) +
                    " ");
    lines.push_back(std::string("where the input data is ") +
                    (request.inputMode == InputMode::kSigned
                         ? "also a 2's complement signed value."
                         : "treated as an unsigned positive integer value."));
    lines.push_back(request.style == Style::kCombinatorial
                        ? "The module is completely combinatorial."
                        : "The module is pipelined using " + counted(stages, "stage") + ".");
    if (request.fitCoefficient) {
        lines.push_back("The netlist is made for this coefficient alone, the product for " +
                        counted(generator::productBits(request.operandSize, request.coefficient,
                                                       request.inputMode == InputMode::kSigned),
                                "bit") +
                        ".");
    } else if (!usesTemplate({request, {}})) {
        lines.push_back("The coefficient is made for " +
                        std::to_string(request.coefficientWidth()) + " bits, the product for " +
                        std::to_string(request.operandSize + request.coefficientWidth()) + ".");
    }
    lines.emplace_back();
    return lines;
}

}  // namespace coefgen
