#include "driver/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "console/console.h"
#include "device/catalogue.h"
#include "device/vhdl_names.h"
#include "driver/names.h"
#include "generator/widths.h"
#include "options/option_parser.h"
#include "runtime/file_layer.h"

namespace coefgen {

namespace {

using options::valueError;

constexpr std::string_view kHelpText =
    "Usage: coefgen\n"
    "       coefgen --size N [--style C|R] --coefficient K [--coefficient-bits M]\n"
    "               [--fit-coefficient] --input S|U --output NAME [--directory DIR]\n"
    "               [OPTIONS]\n"
    "       coefgen --batch FILE [--directory DIR] [OPTIONS]\n"
    "\n"
    "Writes the EDIF netlist of a constant-coefficient multiplier (KCM) for Corvana\n"
    "FPGAs and prints the summary of the request, the placement report, the VHDL\n"
    "component declaration and an instance of it. Without arguments coefgen asks its\n"
    "five questions on the console.\n"
    "\n"
    "  --size N             operand size in bits: 4 to 32\n"
    "  --style C|R          combinatorial or register-pipelined (or the words\n"
    "                       combinatorial, pipelined); may be left out at 20\n"
    "                       bits, which are then R\n"
    "  --coefficient K      a decimal integer from -2^31 to 2^31-1\n"
    "  --coefficient-bits M the coefficient width the netlist is made for, 1 to\n"
    "                       32 (default: N, or K's width where that is more);\n"
    "                       y has N+M bits\n"
    "  --fit-coefficient    make the netlist for K alone, with the fewest LUT4\n"
    "                       this K needs and y as wide as x*K needs (no M);\n"
    "                       without it the netlist holds every K of its width\n"
    "                       in its tables, to be filled again for another K\n"
    "  --input S|U          the data input is signed (2's complement) or unsigned\n"
    "                       (or the words signed, unsigned);\n"
    "                       y is the 2's complement (signed) product either way\n"
    "  --output NAME        write NAME.EDN; NAME, upper-cased, names the design\n"
    "                       and the component, so it must be a VHDL identifier;\n"
    "                       at most 12 characters with .EDN and any folder\n"
    "  -C, --directory DIR  write into the existing folder DIR (not counted)\n"
    "  --batch FILE         one netlist per line of FILE: NAME SIZE STYLE K INPUT,\n"
    "                       then --coefficient-bits M or --fit-coefficient if\n"
    "                       wanted, separated by blanks, the style - at 20 bits\n"
    "                       for R; # starts a comment; every line is checked\n"
    "                       before any netlist is written\n"
    "  --templates DIR      take the templates from the folder DIR only\n"
    "  -n, --no-clobber     replace no existing netlist: one is a usage error\n"
    "  --hdl vhdl|verilog   the interface printed after the report: the VHDL\n"
    "                       component declaration and an instance u_NAME of it\n"
    "                       (vhdl, the default), or in its place the Verilog\n"
    "                       module header and an instance u_NAME; the ports\n"
    "                       join signals of their names: x, clk, y\n"
    "  --json               print one line of JSON for each netlist in place of\n"
    "                       the summary and the report (see the manual)\n"
    "  --verbose            say on standard error which template file each\n"
    "                       netlist was written from, or that it was generated\n"
    "  -q, --quiet          print nothing when all went well\n"
    "  -h, --help           print this text and exit\n"
    "  -V, --version        print the program's name and version and exit\n"
    "\n"
    "A value follows its option after a blank or \"=\" (--size=8); letters may be of\n"
    "either case. A batch line takes the same values. N of 8, 12, 16 or 20 with\n"
    "M = N (R at 20) is a shipped template; every other multiplier is generated,\n"
    "placed and timed in the program.\n"
    "The report goes to standard output, each error as one line to standard error.\n"
    "\n"
    "Exit status: 0 written, 1 a netlist could not be written (or the report:\n"
    "every netlist is written all the same), 2 a usage error (nothing written),\n"
    "130 interrupted.\n";

enum Option : int {
    kSize,
    kStyle,
    kCoefficient,
    kCoefficientBits,
    kFitCoefficient,
    kInput,
    kOutput,
    kDirectory,
    kBatch,
    kTemplates,
    kHdl,
    kNoClobber,
    kJson,
    kQuiet,
    kVerbose,
    kHelp,
    kVersion
};

constexpr options::Option kOptions[] = {
    {kSize, "--size", 0, true},
    {kStyle, "--style", 0, true},
    {kCoefficient, "--coefficient", 0, true},
    {kCoefficientBits, "--coefficient-bits", 0, true},
    {kFitCoefficient, "--fit-coefficient", 0},
    {kInput, "--input", 0, true},
    {kOutput, "--output", 0, true},
    {kDirectory, "--directory", 'C', true},
    {kBatch, "--batch", 0, true},
    {kTemplates, "--templates", 0, true},
    {kHdl, "--hdl", 0, true},
    {kNoClobber, "--no-clobber", 'n'},
    {kJson, "--json"},
    {kQuiet, "--quiet", 'q'},
    {kVerbose, "--verbose"},
    {kHelp, "--help", 'h', false, true},
    {kVersion, "--version", 'V', false, true},
};

// The long name, as messages name an option.
std::string_view nameOf(Option option) {
    return kOptions[option].name;
}

// The styles by letter or word; the index of the pipelined one.
constexpr options::Choice kStyleChoices[] = {{'C', "combinatorial"}, {'R', "pipelined"}};
constexpr std::size_t kPipelinedChoice = 1;

// The languages of --hdl, by word only: their letters would be the same.
constexpr options::Choice kHdlChoices[] = {{0, "vhdl"}, {0, "verilog"}};
constexpr std::size_t kVerilogChoice = 1;

// The options a batch line may add after its five fields.
constexpr options::Option kBatchLineOptions[] = {kOptions[kCoefficientBits],
                                                 kOptions[kFitCoefficient]};

constexpr std::string_view kSizeReason = "the operand size must be from 4 to 32 bits";

// The values of one request as given, each with the label that messages name it by
// (a flag, or a batch column).
struct RequestFields {
    std::string_view size, style, coefficient, input, name;
    bool hasStyle = false;
    std::optional<std::string_view> coefficientBits;
    bool fitCoefficient = false;
};

struct FieldLabels {
    std::string_view size, style, coefficient, input, name;
};

constexpr FieldLabels kFlagLabels = {"--size", "--style", "--coefficient", "--input", "--output"};
constexpr FieldLabels kBatchLabels = {"size", "style", "coefficient", "input", "name"};

bool isSize(std::int64_t size) {
    return size >= generator::kLeastInputBits && size <= generator::kMostInputBits;
}

// Optional sign and decimal digits, nothing else. A number of more than 12 significant
// digits reads as 2^40, beyond every range, so it cannot overflow.
std::optional<std::int64_t> readInteger(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t significant = digits.find_first_not_of('0');
    if (significant != std::string_view::npos && digits.size() - significant > 12) {
        return std::int64_t{1} << 40;
    }
    std::int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return text.front() == '-' ? -value : value;
}

// Why the name is refused, or nothing.
std::optional<std::string> nameError(std::string_view label, std::string_view name,
                                     const std::string& outputFileName) {
    const std::string baseName = options::printable(baseNameOf(outputFileName));
    const std::string fileName = options::printable(outputFileName);
    if (const auto refusal = nameRefusal(outputFileName)) {
        if (*refusal == NameRefusal::kTooLong) {
            std::string reason = fileName + " is longer than 12 characters";
            // Only the folder makes it so: -C takes the folder, which does not count.
            const std::size_t slash = outputFileName.find_last_of("/\\");
            if (slash != std::string::npos && !nameRefusal(outputFileName.substr(slash + 1))) {
                reason += "; give the folder with -C " +
                          options::printable(name.substr(0, name.find_last_of("/\\"))) +
                          ", which does not count";
            }
            return valueError(label, name, reason);
        }
        if (device::isVhdlReservedWord(baseNameOf(outputFileName))) {
            return valueError(label, name, baseName + " is a reserved word of VHDL");
        }
        return valueError(label, name,
                          baseName +
                              " is not a VHDL identifier (a letter, then letters, digits "
                              "and single underscores, no underscore at the end)");
    }
    if (const auto error = files::outputNameError(outputFileName)) {
        if (*error == err::kDeviceUnavailable) {
            return valueError(label, name, "there are no drive letters");
        }
        return valueError(label, name,
                          fileName +
                              " is not a valid file name (no control character, quote or "
                              "+,:;<=>[]|*?, one dot at most, none at the start)");
    }
    return std::nullopt;
}

// One request checked as the dialogue checks its answers, and the coefficient's width.
std::variant<NetlistOrder, std::string> orderOf(const RequestFields& fields,
                                                const FieldLabels& labels) {
    const auto size = readInteger(fields.size);
    if (!size || !isSize(*size)) {
        return valueError(labels.size, fields.size, kSizeReason);
    }
    const auto style = options::readChoice(kStyleChoices, fields.style);
    Style chosenStyle = Style::kPipelined;
    if (device::isAlwaysPipelined(static_cast<int>(*size)) && !fields.hasStyle) {
        // As the dialogue makes it, which never asks.
    } else if (style) {
        chosenStyle = *style == kPipelinedChoice ? Style::kPipelined : Style::kCombinatorial;
    } else {
        return valueError(labels.style, fields.style,
                          "the style must be " + options::choicesText(kStyleChoices));
    }
    const auto coefficient = readInteger(fields.coefficient);
    if (!coefficient) {
        return valueError(labels.coefficient, fields.coefficient, "not a decimal integer");
    }
    if (*coefficient < INT32_MIN || *coefficient > INT32_MAX) {
        return valueError(labels.coefficient, fields.coefficient,
                          "out of range (-2147483648 to 2147483647)");
    }
    const int coefficientBits = generator::twosComplementBits(*coefficient);
    int width = std::max(static_cast<int>(*size), coefficientBits);
    if (fields.coefficientBits && fields.fitCoefficient) {
        return std::string(
            "option --coefficient-bits cannot be combined with "
            "--fit-coefficient, which sizes the netlist to K alone");
    }
    if (fields.coefficientBits) {
        const auto bits = readInteger(*fields.coefficientBits);
        if (!bits || *bits < 1 || *bits > generator::kMostCoefficientBits) {
            return valueError("--coefficient-bits", *fields.coefficientBits,
                              "the coefficient width must be from 1 to 32 bits");
        }
        if (*bits < coefficientBits) {
            return valueError("--coefficient-bits", *fields.coefficientBits,
                              "the coefficient " + std::to_string(*coefficient) + " needs " +
                                  std::to_string(coefficientBits) + " bits");
        }
        width = static_cast<int>(*bits);
    }
    const auto input = options::readChoice(options::kInputChoices, fields.input);
    if (!input) {
        return valueError(labels.input, fields.input,
                          "the input must be " + options::choicesText(options::kInputChoices));
    }
    NetlistOrder order;
    order.outputFileName = outputFileNameFor(fields.name);
    if (auto error = nameError(labels.name, fields.name, order.outputFileName)) {
        return *error;
    }
    order.request.operandSize = static_cast<std::int16_t>(*size);
    order.request.style = chosenStyle;
    order.request.coefficient = static_cast<std::int32_t>(*coefficient);
    order.request.inputMode =
        *input == options::kSignedChoice ? InputMode::kSigned : InputMode::kUnsigned;
    order.request.coefficientBits = static_cast<std::int16_t>(width);
    order.request.fitCoefficient = fields.fitCoefficient;
    return order;
}

}  // namespace

std::variant<CommandLine, UsageError> parseCommandLine(
    std::span<const std::string_view> arguments) {
    CommandLine line;
    if (arguments.empty()) {
        return line;
    }
    auto read = options::readArguments(kOptions, arguments);
    if (auto* reason = std::get_if<std::string>(&read)) {
        return UsageError{std::move(*reason)};
    }
    const options::Arguments& given = std::get<options::Arguments>(read);
    if (!given.operands.empty()) {
        return UsageError{"unexpected argument " + options::quoted(given.operands.front())};
    }
    if (given.find(kHelp) != nullptr) {
        line.action = CommandLine::Action::kHelp;
        return line;
    }
    if (given.find(kVersion) != nullptr) {
        line.action = CommandLine::Action::kVersion;
        return line;
    }
    const auto valueOf = [&](Option option) -> std::optional<std::string_view> {
        const options::Given* found = given.find(option);
        return found != nullptr ? std::optional(found->value) : std::nullopt;
    };

    line.action = CommandLine::Action::kGenerate;
    line.quiet = valueOf(kQuiet).has_value();
    line.verbose = valueOf(kVerbose).has_value();
    line.json = valueOf(kJson).has_value();
    line.noClobber = valueOf(kNoClobber).has_value();
    if (const auto hdl = valueOf(kHdl)) {
        const auto language = options::readChoice(kHdlChoices, *hdl);
        if (!language) {
            return UsageError{valueError("--hdl", *hdl, "the language must be vhdl or verilog")};
        }
        line.hdl =
            *language == kVerilogChoice ? CommandLine::Hdl::kVerilog : CommandLine::Hdl::kVhdl;
    }
    if (line.quiet && line.json) {
        return UsageError{"--quiet prints nothing and --json a line for each netlist: one of them"};
    }
    for (const auto& [option, folder] :
         {std::pair{kDirectory, &line.directory}, std::pair{kTemplates, &line.templateFolder}}) {
        if (const auto value = valueOf(option)) {
            if (value->empty()) {
                return UsageError{"option " + std::string(nameOf(option)) +
                                  " needs a folder, not an empty name"};
            }
            *folder = *value;
        }
    }
    constexpr Option kRequestOptions[] = {kSize,  kStyle,  kCoefficient,   kCoefficientBits,
                                          kInput, kOutput, kFitCoefficient};
    if (const auto batch = valueOf(kBatch)) {
        for (Option option : kRequestOptions) {
            if (valueOf(option)) {
                return UsageError{"option --batch cannot be combined with " +
                                  std::string(nameOf(option))};
            }
        }
        if (batch->empty()) {
            return UsageError{"option --batch needs a file, not an empty name"};
        }
        line.batchFile = *batch;
        return line;
    }
    // A wrong size is said first: which flags are missing depends on it.
    const auto sizeText = valueOf(kSize);
    const std::int64_t size = sizeText ? readInteger(*sizeText).value_or(0) : 0;
    if (sizeText && !isSize(size)) {
        return UsageError{valueError("--size", *sizeText, kSizeReason)};
    }
    std::string missing;
    for (Option option : kRequestOptions) {
        const bool optional =
            option == kCoefficientBits || option == kFitCoefficient ||
            (option == kStyle && device::isAlwaysPipelined(static_cast<int>(size)));
        if (!valueOf(option) && !optional) {
            missing += (missing.empty() ? "" : ", ") + std::string(nameOf(option));
        }
    }
    if (!missing.empty()) {
        return UsageError{"missing " + missing + " (or give --batch FILE)"};
    }
    RequestFields fields;
    fields.size = *sizeText;
    fields.hasStyle = valueOf(kStyle).has_value();
    fields.style = valueOf(kStyle).value_or("");
    fields.coefficient = *valueOf(kCoefficient);
    fields.input = *valueOf(kInput);
    fields.name = *valueOf(kOutput);
    fields.coefficientBits = valueOf(kCoefficientBits);
    fields.fitCoefficient = valueOf(kFitCoefficient).has_value();
    auto order = orderOf(fields, kFlagLabels);
    if (auto* error = std::get_if<std::string>(&order)) {
        return UsageError{std::move(*error)};
    }
    line.orders.push_back(std::get<NetlistOrder>(std::move(order)));
    return line;
}

std::variant<std::vector<NetlistOrder>, UsageError> parseBatch(std::string_view text,
                                                               std::string_view fileName,
                                                               const OrderCheck& check) {
    std::vector<NetlistOrder> orders;
    // The line of each design made so far: a batch at its size limit holds some 100,000.
    std::unordered_map<std::string, int> designs;
    int lineNumber = 0;
    const auto lineError = [&](std::string_view reason) {
        return UsageError{std::string(fileName) + ":" + std::to_string(lineNumber) + ": " +
                          std::string(reason)};
    };
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        line = line.substr(0, line.find('#'));
        std::vector<std::string_view> columns;
        constexpr std::string_view kBlanks = " \t\r";
        for (std::size_t at = line.find_first_not_of(kBlanks); at != std::string_view::npos;
             at = line.find_first_not_of(kBlanks, at)) {
            const std::size_t stop = line.find_first_of(kBlanks, at);
            columns.push_back(line.substr(at, stop - at));
            at = stop == std::string_view::npos ? line.size() : stop;
        }
        if (columns.empty()) {
            continue;
        }
        // The five fields, then options.
        std::size_t fieldCount = std::min<std::size_t>(columns.size(), 5);
        options::Arguments extra;
        if (columns.size() > 5) {
            auto read = options::readArguments(
                kBatchLineOptions, std::span<const std::string_view>(columns).subspan(5));
            if (auto* reason = std::get_if<std::string>(&read)) {
                return lineError(*reason);
            }
            extra = std::get<options::Arguments>(std::move(read));
            fieldCount += extra.operands.size();
        }
        if (fieldCount != 5) {
            return lineError("expected NAME SIZE STYLE K INPUT, found " +
                             std::to_string(fieldCount) + " field" + (fieldCount == 1 ? "" : "s"));
        }
        RequestFields fields;
        if (const options::Given* bits = extra.find(kCoefficientBits)) {
            fields.coefficientBits = bits->value;
        }
        fields.fitCoefficient = extra.find(kFitCoefficient) != nullptr;
        fields.name = columns[0];
        fields.size = columns[1];
        fields.style = columns[2];
        fields.hasStyle = columns[2] != "-";
        fields.coefficient = columns[3];
        fields.input = columns[4];
        auto order = orderOf(fields, kBatchLabels);
        if (auto* error = std::get_if<std::string>(&order)) {
            return lineError(*error);
        }
        NetlistOrder& accepted = std::get<NetlistOrder>(order);
        const std::string design = baseNameOf(accepted.outputFileName);
        if (const auto earlier = designs.find(design); earlier != designs.end()) {
            return lineError("name " + options::quoted(fields.name) + ": the design " + design +
                             " is already made on line " + std::to_string(earlier->second));
        }
        if (const auto refusal = check ? check(accepted) : std::nullopt) {
            return lineError("name " + options::quoted(fields.name) + ": " + *refusal);
        }
        designs.emplace(design, lineNumber);
        orders.push_back(std::move(accepted));
    }
    if (orders.empty()) {
        return UsageError{std::string(fileName) + ": no multiplier in the batch"};
    }
    return orders;
}

std::string_view helpText() {
    return kHelpText;
}

}  // namespace coefgen
