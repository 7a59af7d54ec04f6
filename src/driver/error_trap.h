// The error trap and the ways a run ends.
#pragma once

#include <exception>
#include <functional>
#include <string_view>

#include "runtime/run_error.h"

namespace coefgen {

// Closes every file still open, each written out as far as it goes; a file whose closing
// fails (or is broken off) is dropped, `onFailure` hears of the failure, and the rest are
// closed all the same.
void closeRemainingFiles(const std::function<void(const RunError&)>& onFailure = {});
// The error number of a failure that the library raised rather than the program: 14 when
// memory or a text's length runs out, 5 for anything else.
ErrorNumber errorNumberOf(const std::exception& failure);
// The terminal's settings given back, then the end of the process with the status; the
// files are left as they are.
[[noreturn]] void endProcess(int status);
// From here on the console's signals are handled; call before anything is printed.
void installErrorTrap();
// The trap's report of the failure (the missing-template report names the template file),
// then the end of the run with status 1.
[[noreturn]] void handleRunError(const RunError& failure, std::string_view templateFileName);
// Every file closed, the terminal restored; the process ends with the run's status.
[[noreturn]] void endRun();
// The end after Ctrl+C: "*Break*", every file closed, the key wait; status 130.
[[noreturn]] void endAfterBreak();

}  // namespace coefgen
