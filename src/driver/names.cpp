#include "driver/names.h"

#include <algorithm>
#include <iterator>

#include "console/console.h"
#include "runtime/file_layer.h"

namespace coefgen {

namespace {

constexpr std::string_view kNetlistExtension = ".EDN";
// ".EDN" and any folder included.
constexpr std::size_t kMaxOutputNameLength = 12;

// Where the file's own name starts: after the last directory separator.
std::size_t ownNameStart(std::string_view name) {
    const std::size_t separator = name.find_last_of("/\\");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The reserved words of VHDL-2008 (PSL's included) and the two that VHDL-2019 adds,
// in upper case and in order.
// clang-format off
constexpr std::string_view kReservedWords[] = {
    "ABS", "ACCESS", "AFTER", "ALIAS", "ALL", "AND", "ARCHITECTURE", "ARRAY", "ASSERT",
    "ASSUME", "ASSUME_GUARANTEE", "ATTRIBUTE", "BEGIN", "BLOCK", "BODY", "BUFFER", "BUS",
    "CASE", "COMPONENT", "CONFIGURATION", "CONSTANT", "CONTEXT", "COVER", "DEFAULT",
    "DISCONNECT", "DOWNTO", "ELSE", "ELSIF", "END", "ENTITY", "EXIT", "FAIRNESS", "FILE", "FOR",
    "FORCE", "FUNCTION", "GENERATE", "GENERIC", "GROUP", "GUARDED", "IF", "IMPURE", "IN",
    "INERTIAL", "INOUT", "IS", "LABEL", "LIBRARY", "LINKAGE", "LITERAL", "LOOP", "MAP", "MOD",
    "NAND", "NEW", "NEXT", "NOR", "NOT", "NULL", "OF", "ON", "OPEN", "OR", "OTHERS", "OUT",
    "PACKAGE", "PARAMETER", "PORT", "POSTPONED", "PRIVATE", "PROCEDURE", "PROCESS", "PROPERTY",
    "PROTECTED", "PURE", "RANGE", "RECORD", "REGISTER", "REJECT", "RELEASE", "REM", "REPORT",
    "RESTRICT", "RESTRICT_GUARANTEE", "RETURN", "ROL", "ROR", "SELECT", "SEQUENCE", "SEVERITY",
    "SHARED", "SIGNAL", "SLA", "SLL", "SRA", "SRL", "STRONG", "SUBTYPE", "THEN", "TO",
    "TRANSPORT", "TYPE", "UNAFFECTED", "UNITS", "UNTIL", "USE", "VARIABLE", "VIEW", "VMODE",
    "VPROP", "VUNIT", "WAIT", "WHEN", "WHILE", "WITH", "XNOR", "XOR",
};
// clang-format on

}  // namespace

std::string templateNameFor(const MultiplierRequest& request) {
    return "KCM" + numberText(request.operandSize).substr(1) +
           (request.style == Style::kCombinatorial ? "C" : "R");
}

std::string outputFileNameFor(std::string_view answer) {
    const std::size_t own = ownNameStart(answer);
    std::string name(answer.substr(0, own));
    name += upperCase(answer.substr(own));
    if (!name.ends_with(kNetlistExtension)) {
        name += kNetlistExtension;
    }
    return name;
}

std::string baseNameOf(std::string_view outputFileName) {
    std::string_view own = outputFileName.substr(ownNameStart(outputFileName));
    own.remove_suffix(std::min(own.size(), kNetlistExtension.size()));
    return std::string(own);
}

bool isVhdlReservedWord(std::string_view name) {
    const std::string upper = upperCase(name);
    return std::ranges::find(kReservedWords, upper) != std::end(kReservedWords);
}

bool isVhdlBasicIdentifier(std::string_view name) {
    if (name.empty() || !isLetter(name.front()) || name.back() == '_') {
        return false;
    }
    for (std::size_t i = 1; i < name.size(); ++i) {
        const char c = name[i];
        const bool underscoreRun = c == '_' && name[i - 1] == '_';
        if (!(isLetter(c) || isDigit(c) || c == '_') || underscoreRun) {
            return false;
        }
    }
    return !isVhdlReservedWord(name);
}

std::optional<NameRefusal> nameRefusal(std::string_view outputFileName) {
    if (outputFileName.size() > kMaxOutputNameLength) {
        return NameRefusal::kTooLong;
    }
    // A name the file name rules refuse keeps its error number when it is opened.
    if (!files::outputNameError(outputFileName) &&
        !isVhdlBasicIdentifier(baseNameOf(outputFileName))) {
        return NameRefusal::kNotIdentifier;
    }
    return std::nullopt;
}

std::string_view refusalMessage(NameRefusal refusal) {
    switch (refusal) {
        case NameRefusal::kTooLong:
            return "Name must be less than 8 characters";
        case NameRefusal::kNotIdentifier:
            return "Name must be a valid VHDL identifier";
    }
    return {};
}

}  // namespace coefgen
