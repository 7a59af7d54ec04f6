// The error trap's state and its ends of a run, beside handleRunError and endRun.
#pragma once

#include <string>
#include <string_view>

#include "runtime/run_error.h"

namespace coefgen {

// From here on the console's signals are handled; call before anything is printed.
void installErrorTrap();
// The template file name that the missing-template report names.
void noteTemplateFileName(std::string_view templateFileName);
// The end after Ctrl+C: "*Break*", every file closed, the key wait; status 130.
[[noreturn]] void endAfterBreak();

// " in module COEFGEN at " and the raising source file's base name and line.
std::string locationText(const RunError& failure);

}  // namespace coefgen
