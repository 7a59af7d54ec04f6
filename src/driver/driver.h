// The program's main line: the dialogue, the error trap and the end of the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/run_error.h"
#include "tables/tables.h"

namespace coefgen {

// Runs the whole program once; never returns.
[[noreturn]] void runProgram();

void printBanner();
std::int16_t askOperandSize();
std::string askStyle(std::int16_t operandSize);
std::int32_t askCoefficient(std::int16_t operandSize);
std::string askInputMode(std::int16_t operandSize);
void printSummary(const MultiplierRequest& request);
std::string templateNameFor(const MultiplierRequest& request);
std::string askOutputFileName();
std::string baseNameOf(std::string_view outputFileName);

// The error trap. Both end the process.
[[noreturn]] void handleRunError(const RunError& failure);
[[noreturn]] void endRun();

// Exit statuses: a normal run, a run ended by the error trap, a run broken off.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitBreak = 130;

}  // namespace coefgen
