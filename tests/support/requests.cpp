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

RunResult generateAndProve(const TempDir& dir, const std::vector<std::string>& coefgenArgs,
                           const std::vector<std::string>& checkArgs, std::string* report) {
    RunOptions options;
    options.workDir = dir.path();
    options.mergeStandardError = false;
    options.timeout = std::chrono::milliseconds(600000);
    const RunResult run = runPiped(coefgenArgs, "", options);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    *report = run.output;
    return proveAgainstReport(dir, "GEN.EDN", run.output, checkArgs);
}

}  // namespace coefgen::test
