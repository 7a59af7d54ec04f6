// The standard message of every error number, as the default error report prints it.
#pragma once

#include <string_view>

#include "runtime/run_error.h"

namespace coefgen {

// "Unprintable error" for a number without a message of its own.
std::string_view standardMessage(ErrorNumber number) noexcept;

}  // namespace coefgen
