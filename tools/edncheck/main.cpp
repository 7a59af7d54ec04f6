// edncheck: reads a generated EDIF netlist, checks the Corvana device rules and the
// report's figures, proves the multiplier's function, and writes HDL models of it.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "edncheck/check_list.h"
#include "edncheck/command_line.h"
#include "options/exit_status.h"
#include "options/option_parser.h"

namespace {

using namespace coefgen::edncheck;
using coefgen::kExitFailure;
using coefgen::kExitNormal;
using coefgen::kExitUsage;

// The text on standard output: status 0, or 1 and a line saying what could not be
// written and why.
int printText(std::string_view text, std::string_view what) {
    std::cout << text << std::flush;
    if (std::cout.good()) {
        return kExitNormal;
    }
    const int error = errno;
    std::cerr << "edncheck: cannot write " << what
              << " to standard output: " << std::strerror(error) << "\n";
    return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto parsed = parseOptions(arguments);
    if (const auto* reason = std::get_if<std::string>(&parsed)) {
        std::cerr << coefgen::options::usageLine("edncheck", *reason);
        return kExitUsage;
    }
    const Options& options = std::get<Options>(parsed);
    switch (options.action) {
        case Options::Action::kHelp:
            return printText(helpText(), "the help");
        case Options::Action::kVersion:
            return printText(coefgen::options::versionLine("edncheck"), "the version");
        case Options::Action::kCheck:
            break;
    }
    // Found before the netlist is read, as every usage error is.
    if (const auto clash = outputClash(options)) {
        std::cerr << coefgen::options::usageLine("edncheck", *clash);
        return kExitUsage;
    }
    return runChecks(options);
}
