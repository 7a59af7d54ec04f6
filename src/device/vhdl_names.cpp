/*
 * Decides whether a name can stand in VHDL as it is. The identifier test walks the characters once
 * and asks the reserved-word test last, on names whose form is already right. Both compare against
 * plain character ranges, so the result does not depend on the locale.
 */
#include "device/vhdl_names.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace coefgen::device {

namespace {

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

bool isVhdlReservedWord(std::string_view name) {
    std::string upper(name);
    // The table is in upper case, so a copy is raised to match: "Signal" is compared as "SIGNAL".
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return std::ranges::find(kReservedWords, upper) != std::end(kReservedWords);
}

bool isVhdlBasicIdentifier(std::string_view name) {
    // The empty test has to come first, because front and back need at least one character.
    if (name.empty() || !isLetter(name.front()) || name.back() == '_') {
        return false;
    }
    // Starts at 1: the first character is already known to be a letter, and name[i - 1] then
    // exists on every pass. A__B fails at its second underscore, A_B passes.
    for (std::size_t i = 1; i < name.size(); ++i) {
        const char c = name[i];
        const bool underscoreRun = c == '_' && name[i - 1] == '_';
        if (!(isLetter(c) || isDigit(c) || c == '_') || underscoreRun) {
            return false;
        }
    }
    return !isVhdlReservedWord(name);
}

}  // namespace coefgen::device
