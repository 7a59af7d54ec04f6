// Runs of the real programs under the syscall_faults preload library, which makes the
// host's file calls fail, or Ctrl+C come, at a chosen point (its own header comment
// lists the faults).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace coefgen::test {

// The environment (NAME=value) that loads the library into a program with `faults`
// aimed at the file whose last path component is `file`.
std::vector<std::string> faultEnvironment(std::string_view file, std::string_view faults);

}  // namespace coefgen::test
