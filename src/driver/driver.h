// The program's main line: the dialogue, then the end of the run.
#pragma once

namespace coefgen {

// Runs the whole program once; never returns.
[[noreturn]] void runProgram();

}  // namespace coefgen
