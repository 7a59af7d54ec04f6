#include "driver/driver.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "device/catalogue.h"
#include "driver/command_run.h"
#include "driver/error_trap.h"
#include "driver/names.h"
#include "driver/netlist_order.h"
#include "request/request.h"
#include "runtime/interrupt.h"
#include "runtime/run_error.h"

namespace coefgen {

namespace {

constexpr std::string_view kRule =
    "----------------------------------------------------------------";  // 64

// "in the range ", the lowest and the highest coefficient as number items.
void printSignedRange(const CoefficientLimits& limits) {
    printText("in the range ");
    printNumber(limits.lowest, false);
    printText(" to");
    printNumber(limits.highest, false);
}

// Asks until the upper-cased answer is one of the two letters.
std::string askEitherLetter(std::string_view prompt, std::string_view first,
                            std::string_view second) {
    for (;;) {
        std::string answer = upperCase(askText(prompt));
        if (answer == first || answer == second) {
            return answer;
        }
    }
}

void printBanner() {
    static constexpr std::string_view kLines[] = {
        "",
        "",
        "COEFGEN   Version 1.30 (July 1999).",
        "",
        "             Tobin Wrey (Quillon UK).",
        "",
        "     Constant (k) Coefficient Multiplier Generator.",
        "     ----------------------------------------------",
        "",
        "",
        "Back by popular demand! This time for CORVANA!",
        "",
        "This program generates 8, 12, 16, and 20-bit multipliers for Corvana",
        "devices. The multipliers take the incoming data operand as either a 2's",
        "complement signed value or positive only integer, and multiplies it by a",
        "specified fixed value coefficient which can also be signed.",
        "",
        "Please select the style of multiplier by answering the following:-",
        "",
    };
    for (std::string_view line : kLines) {
        printLine(line);
    }
}

std::int16_t askOperandSize() {
    for (;;) {
        std::int16_t size = askInt16("Operand size (8, 12, 16 or 20 bits) ");
        if (device::isOperandSize(size)) {
            printLine();
            return size;
        }
    }
}

Style askStyle(std::int16_t operandSize) {
    Style style = Style::kPipelined;
    if (device::isAlwaysPipelined(operandSize)) {
        printLine("The 20 bit KCM is currently restricted to Register-Pipelined");
    } else if (askEitherLetter("Combinatorial or Register-Pipelined (C or R) ", "C", "R") == "C") {
        style = Style::kCombinatorial;
    }
    printLine();
    return style;
}

std::int32_t askCoefficient(std::int16_t operandSize) {
    CoefficientLimits limits = limitsOf(operandSize);
    for (;;) {
        printLine("Enter the coefficient as a positive or negative decimal integer");
        printText(" ");
        printSignedRange(limits);
        printLine(".");
        std::int32_t coefficient = askInt32("                               ----->");
        if (coefficient >= limits.lowest && coefficient <= limits.highest) {
            printLine();
            return coefficient;
        }
    }
}

InputMode askInputMode(std::int16_t operandSize) {
    CoefficientLimits limits = limitsOf(operandSize);
    printText("The data input of");
    printNumber(operandSize, false);
    printLine("bits can be used to represent values");
    printSignedRange(limits);
    printLine("using 2's complement, or unsigned positive");
    printText("integers in the range 0 to");
    printNumber(limits.highestUnsigned, false);
    printLine(".");
    printLine();
    InputMode mode =
        askEitherLetter("Indicate if input data is signed or unsigned (S or U) ", "S", "U") == "S"
            ? InputMode::kSigned
            : InputMode::kUnsigned;
    printLine();
    return mode;
}

void printSummary(const MultiplierRequest& request) {
    printLine(kRule);
    printLine();
    for (const std::string& line : summaryLines(request, templateFigures(request))) {
        printLine(line);
    }
    printLine();
}

// Asks until the name is neither too long nor, where the file name rules accept it,
// a base name that no VHDL tool reads.
std::string askOutputFileName() {
    for (;;) {
        std::string name =
            outputFileNameFor(askText("please specify the EDN filename for output "));
        const auto refusal = nameRefusal(name);
        if (!refusal) {
            return name;
        }
        printLine(refusalMessage(*refusal));
    }
}

// The whole dialogue; `templateFileName` is set as soon as it is known, for the
// missing-template report.
void runSteps(std::string& templateFileName) {
    printBanner();
    MultiplierRequest request;
    request.operandSize = askOperandSize();
    request.style = askStyle(request.operandSize);
    request.setCoefficient(askCoefficient(request.operandSize));
    request.inputMode = askInputMode(request.operandSize);
    printSummary(request);
    printLine();
    printLine(kRule);
    printLine();

    const NetlistOrder order{request, askOutputFileName()};
    printLine();
    printText("Generating EDN file ");
    printText(order.outputFileName);
    printLine("......");
    printLine();
    const OrderNames names = namesOf(order, {});
    templateFileName = names.templateFileName;
    const WrittenNetlist netlist = writeNetlist(order, {});
    printLine("File complete");
    for (const std::string& line : netlist.report) {
        printLine(line);
    }
}

[[noreturn]] void runDialogue() {
    installErrorTrap();
    std::string templateFileName;
    try {
        runSteps(templateFileName);
    } catch (const RunError& failure) {
        handleRunError(failure, templateFileName);
    } catch (const BreakRequest&) {
        endAfterBreak();
    } catch (const std::exception& failure) {
        handleRunError(RunError(errorNumberOf(failure)), templateFileName);
    }
    endRun();
}

}  // namespace

void runProgram(std::span<const std::string_view> arguments) {
    if (!arguments.empty()) {
        runCommandLine(arguments);
    }
    runDialogue();
}

}  // namespace coefgen
