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

// coefgen run in `dir` with the arguments (its standard error apart, expected to exit 0),
// its report kept in `report`, then proveAgainstReport on its GEN.EDN with the extra check
// arguments; returns edncheck's run.
RunResult generateAndProve(const TempDir& dir, const std::vector<std::string>& coefgenArguments,
                           const std::vector<std::string>& checkArguments, std::string* report);

// generateAndProve for a request whose product keeps bits from `lowestBit` up, rounded so
// (as --round takes it): coefgen and edncheck given the same --lsb and --round.
RunResult generateAndProveRounded(const TempDir& dir, int size, bool pipelined,
                                  std::int64_t coefficient, bool signedInput, int lowestBit,
                                  const std::string& rounding, std::string* report);

}  // namespace coefgen::test
