// edncheck's run: the steps that read, check, prove and write a netlist, one list walked
// in order, then the verdict.
#pragma once

#include "edncheck/command_line.h"

namespace coefgen::edncheck {

// Runs every step of the list that the options and the earlier steps call for, prints
// the check's lines, the failures and the verdict (or the JSON), writes the files asked
// for, and returns the exit status: 0 when every check holds, 1 when one fails, 2 when
// the netlist or the report file cannot be read.
int runChecks(const Options& options);

}  // namespace coefgen::edncheck
