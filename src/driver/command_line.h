// The command line: one multiplier from flags, a batch of them from a file, or the
// dialogue when there are no arguments. Parsing is pure; the caller reads the batch file
// and writes the netlists.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "driver/netlist_order.h"

namespace coefgen {

struct CommandLine {
    enum class Action { kDialogue, kHelp, kVersion, kGenerate };
    // What the report shows of the interface: the VHDL component declaration and an
    // instance of it, or the Verilog module header and an instance.
    enum class Hdl { kVhdl, kVerilog };
    Action action = Action::kDialogue;
    Hdl hdl = Hdl::kVhdl;
    std::vector<NetlistOrder> orders;  // kGenerate without a batch file: exactly one
    std::string batchFile;             // kGenerate from a batch: still to be read
    std::string directory;             // where the netlists go; empty: the current folder
    std::string templateFolder;        // the only folder of templates; empty: the search
    bool quiet = false;
    bool verbose = false;    // which template each netlist came from, on standard error
    bool json = false;       // a JSON line for each netlist in place of the report
    bool noClobber = false;  // an existing netlist is a usage error
};

// What is wrong with the command line, as the one line after "coefgen: ".
struct UsageError {
    std::string reason;
};

// The arguments after the program's name. Fails for an unknown, repeated, missing or
// value-less option, an argument that is no option, an --hdl other than vhdl or verilog,
// and every value the dialogue would ask for again or the file name rules refuse. Does not look at
// the file system.
std::variant<CommandLine, UsageError> parseCommandLine(std::span<const std::string_view> arguments);

// What the file system says against an order that the text allows: the reason, or none.
using OrderCheck = std::function<std::optional<std::string>(const NetlistOrder&)>;

// The orders of a batch file's text, one per line "NAME SIZE STYLE K INPUT"; "#" starts
// a comment, blank lines are skipped. Fails with "FILE:LINE: reason" for the first bad
// line: a bad value, a design name given twice, an order that `check` refuses. Fails
// with "FILE: reason" for a batch without any order.
std::variant<std::vector<NetlistOrder>, UsageError> parseBatch(std::string_view text,
                                                               std::string_view fileName,
                                                               const OrderCheck& check = {});

// The text of --help, ended by LF.
std::string_view helpText();

}  // namespace coefgen
