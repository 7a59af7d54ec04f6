// Running coefgen and GHDL for the VHDL tests: the answers of one generation, the
// component declaration cut out of the console output, and GHDL in a test folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"

namespace coefgen::test::vhdl {

struct Request {
    int operandSize;
    char style;  // 'C' or 'R'
    std::int32_t coefficient;
    char mode;  // 'S' or 'U'
};

// The piped answers for one run; operand size 20 is asked no style.
std::string answersFor(const Request& request, std::string_view fileName);

// "KCM" + operand size + style.
std::string templateNameFor(const Request& request);

// The lines from "component " to "   end component;" of a console output with CR LF line
// ends, each ended with LF; empty when there is no such declaration.
std::string componentDeclaration(std::string_view consoleOutput);

// The full path of a program found on PATH; empty when there is none.
std::filesystem::path findOnPath(std::string_view program);

// GHDL with its working library in `folder`, run there. Missing ghdl fails the test
// (the test command installs it) rather than skipping it.
class Ghdl {
  public:
    explicit Ghdl(const std::filesystem::path& folder, std::string standard = "08");
    RunResult analyse(const std::filesystem::path& file,
                      const std::vector<std::string>& options = {}) const;
    RunResult elaborateAndRun(std::string_view unit) const;

  private:
    RunResult run(const std::vector<std::string>& arguments) const;

    std::filesystem::path program_;
    std::filesystem::path folder_;
    std::string standard_;
};

}  // namespace coefgen::test::vhdl
