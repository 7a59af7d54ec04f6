#include "driver/netlist_order.h"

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

// Two blank lines, the report's lines, a blank line.
std::vector<std::string> afterFileComplete(std::vector<std::string> report) {
    std::vector<std::string> lines = {"", ""};
    for (std::string& line : report) {
        lines.push_back(std::move(line));
    }
    lines.emplace_back();
    return lines;
}

WrittenNetlist templateNetlist(const NetlistOrder& order, const OrderNames& names,
                               std::string_view folder, std::string_view templateFolder) {
    WrittenNetlist written;
    written.templatePath =
        generateNetlist(names.templateName, names.templateFileName, order.outputFileName,
                        names.baseName, buildProductTables(order.request), folder, templateFolder);
    written.stages = order.request.style == Style::kPipelined
                         ? device::stageCount(order.request.operandSize)
                         : 0;
    // Every template the program makes has its block; an unknown name prints none.
    const ReportBlock* block = findReportBlock(names.templateName);
    written.report = afterFileComplete(block != nullptr ? reportLines(*block, names.baseName)
                                                        : std::vector<std::string>{});
    return written;
}

WrittenNetlist generatedNetlist(const NetlistOrder& order, const OrderNames& names,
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
    WrittenNetlist written;
    written.stages = made.stages;
    const std::vector<std::string> picture =
        drawnPicture(made.occupiedClbs, made.slices, performanceText(made.timing, pipelined));
    written.report = afterFileComplete(
        reportLines(picture, {request.operandSize, made.outputBits, pipelined}, names.baseName));
    return written;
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

WrittenNetlist writeNetlist(const NetlistOrder& order, std::string_view folder,
                            std::string_view templateFolder) {
    const OrderNames names = namesOf(order, folder);
    return usesTemplate(order) ? templateNetlist(order, names, folder, templateFolder)
                               : generatedNetlist(order, names, folder);
}

std::vector<std::string> summaryLines(const MultiplierRequest& request, int stages) {
    // Each number as the dialogue's number item prints it: its sign position, then a blank.
    const auto item = [](std::int32_t value) { return numberText(value) + " "; };
    std::vector<std::string> lines = {"            Multiplier requested",
                                      "            --------------------", ""};
    lines.push_back(std::string(articleFor(request.operandSize)) + item(request.operandSize) +
                    "bit 2's complement multiplication by " + item(request.coefficient));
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
    return lines;
}

}  // namespace coefgen
