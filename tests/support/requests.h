// A multiplier request through the real programs: coefgen's command line for it, and
// edncheck's proof of the netlist written against the report coefgen printed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"

namespace coefgen::test {

// coefgen's path, then --size, --style, --coefficient, --input and --output in that
// order; a caller appends any further flag.
std::vector<std::string> requestArguments(int size, bool pipelined, std::int64_t coefficient,
                                          bool signedInput, std::string_view output);

// edncheck run in `dir` on `netlist` with --report on `report` (kept there as report.txt)
// and the extra check arguments, its standard error merged; proofs of wide netlists
// take minutes, so it waits ten.
RunResult proveAgainstReport(const TempDir& dir, const std::string& netlist,
                             const std::string& report,
                             const std::vector<std::string>& checkArguments);

// coefgen run in `dir` on its arguments, its exit status expected 0, then edncheck as
// proveAgainstReport runs it on GEN.EDN with the report coefgen printed (kept in
// `report`); returns edncheck's run.
RunResult generateAndProve(const TempDir& dir, const std::vector<std::string>& coefgenArgs,
                           const std::vector<std::string>& checkArgs, std::string* report);

}  // namespace coefgen::test
