// The command lines of both programs over arbitrary arguments (the input split at NUL
// bytes, which no argument holds): coefgen's parseCommandLine and edncheck's
// parseOptions, both on the shared option reader. A refusal is one line; what is
// accepted is a request the program can carry out as it stands: coefgen's single
// netlist of widths the generator makes and a name the dialogue takes, edncheck's values
// within their ranges.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "driver/command_line.h"
#include "driver/names.h"
#include "edncheck/command_line.h"
#include "edncheck/simulate.h"
#include "fuzz_support.h"
#include "generator/arithmetic/widths.h"
#include "request/request.h"

namespace {

using coefgen::fuzz::propertyFailed;

void requireOneLine(const std::string& reason, std::string_view input) {
    if (reason.empty() || reason.find_first_of("\r\n") != std::string::npos) {
        propertyFailed(
            "the usage error is no single line: \"" + coefgen::fuzz::escaped(reason) + "\"", input);
    }
}

void checkCoefgen(const std::vector<std::string_view>& arguments, std::string_view input) {
    using coefgen::CommandLine;
    const auto parsed = coefgen::parseCommandLine(arguments);
    if (const auto* error = std::get_if<coefgen::UsageError>(&parsed)) {
        requireOneLine(error->reason, input);
        return;
    }
    const CommandLine& line = std::get<CommandLine>(parsed);
    if ((line.action == CommandLine::Action::kDialogue) != arguments.empty()) {
        propertyFailed("the dialogue is not exactly the run without arguments", input);
    }
    if (line.action != CommandLine::Action::kGenerate) {
        return;
    }
    if (!line.batchFile.empty()) {
        if (!line.orders.empty()) {
            propertyFailed("a batch run holds an order before its file is read", input);
        }
        return;
    }
    if (line.orders.size() != 1) {
        propertyFailed("a run from flags holds " + std::to_string(line.orders.size()) + " orders",
                       input);
    }
    const coefgen::NetlistOrder& order = line.orders.front();
    const coefgen::MultiplierRequest& request = order.request;
    namespace widths = coefgen::generator;
    const int coefficientWidth = request.coefficientWidth();
    if (request.operandSize < widths::kLeastInputBits ||
        request.operandSize > widths::kMostInputBits || coefficientWidth < 1 ||
        coefficientWidth > widths::kMostCoefficientBits ||
        widths::twosComplementBits(request.coefficient()) > coefficientWidth) {
        propertyFailed("an accepted request is outside the widths a netlist may have", input);
    }
    if (!order.outputFileName.ends_with(".EDN") ||
        coefgen::nameRefusal(order.outputFileName).has_value()) {
        propertyFailed("an accepted output name \"" + coefgen::fuzz::escaped(order.outputFileName) +
                           "\" is one the dialogue refuses",
                       input);
    }
}

void checkEdncheck(const std::vector<std::string_view>& arguments, std::string_view input) {
    using coefgen::edncheck::Options;
    const auto parsed = coefgen::edncheck::parseOptions(arguments);
    if (const auto* reason = std::get_if<std::string>(&parsed)) {
        requireOneLine(*reason, input);
        return;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.action != Options::Action::kCheck) {
        return;
    }
    if (options.coefficient.has_value() != options.signedInput.has_value() ||
        options.clocks < coefgen::edncheck::kLeastClocks || options.clocks > 10000000 ||
        (!options.outputFile.empty() && !options.writesText()) ||
        (options.withPrimitives && !options.verilog) || (options.period && options.maxDelay)) {
        propertyFailed("edncheck accepts options that do not go together", input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> arguments;
    for (std::size_t at = 0; at < input.size();) {
        const std::size_t end = std::min(input.find('\0', at), input.size());
        arguments.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    checkCoefgen(arguments, input);
    checkEdncheck(arguments, input);
    return 0;
}
