#include "support/requests.h"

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

}  // namespace coefgen::test
