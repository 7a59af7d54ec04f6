#include "support/requests.h"

#include <gtest/gtest.h>

#include <chrono>

namespace coefgen::test {

std::vector<std::string> requestArguments(int size, bool pipelined, std::int64_t coefficient,
                                          bool signedInput, std::string_view output) {
    return {binaryPath("coefgen").string(), "--size",        std::to_string(size),        "--style",
            pipelined ? "R" : "C",          "--coefficient", std::to_string(coefficient), "--input",
            signedInput ? "S" : "U",        "--output",      std::string(output)};
}

RunResult proveAgainstReport(const TempDir& dir, const std::string& netlist,
                             const std::string& report,
                             const std::vector<std::string>& checkArguments) {
    writeFile(dir / "report.txt", report);
    std::vector<std::string> argv = {binaryPath("edncheck").string(), netlist, "--report",
                                     "report.txt"};
    argv.insert(argv.end(), checkArguments.begin(), checkArguments.end());
    RunOptions options;
    options.workDir = dir.path();
    options.timeout = std::chrono::milliseconds(600000);
    return runPiped(argv, "", options);
}

RunResult generateAndProve(const TempDir& dir, const std::vector<std::string>& coefgenArguments,
                           const std::vector<std::string>& checkArguments, std::string* report) {
    RunOptions options;
    options.workDir = dir.path();
    options.mergeStandardError = false;
    options.timeout = std::chrono::milliseconds(600000);
    const RunResult run = runPiped(coefgenArguments, "", options);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    *report = run.output;
    return proveAgainstReport(dir, "GEN.EDN", run.output, checkArguments);
}

RunResult generateAndProveRounded(const TempDir& dir, int size, bool pipelined,
                                  std::int64_t coefficient, bool signedInput, int lowestBit,
                                  const std::string& rounding, std::string* report) {
    const std::vector<std::string> rounded = {"--lsb", std::to_string(lowestBit), "--round",
                                              rounding};
    std::vector<std::string> arguments =
        requestArguments(size, pipelined, coefficient, signedInput, "gen");
    arguments.insert(arguments.end(), rounded.begin(), rounded.end());
    std::vector<std::string> checks = {"--coefficient", std::to_string(coefficient), "--input",
                                       signedInput ? "S" : "U"};
    checks.insert(checks.end(), rounded.begin(), rounded.end());
    return generateAndProve(dir, arguments, checks, report);
}

}  // namespace coefgen::test
