// Running edncheck and coefgen for the end-to-end tests, on files in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/catalogue.h"
#include "support/process.h"

namespace coefgen::edncheck::test {

using coefgen::test::binaryPath;
using coefgen::test::RunOptions;
using coefgen::test::RunResult;
using coefgen::test::TempDir;

inline RunResult runEdncheck(const std::vector<std::string>& args,
                             const std::filesystem::path& workDir = {}, bool mergeErrors = true) {
    std::vector<std::string> argv = {binaryPath("edncheck").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    RunOptions options;
    options.workDir = workDir;
    options.mergeStandardError = mergeErrors;
    options.timeout = std::chrono::milliseconds(120000);
    return coefgen::test::runPiped(argv, "", options);
}

inline RunResult runShell(const std::string& command, const std::filesystem::path& workDir) {
    RunOptions options;
    options.workDir = workDir;
    options.timeout = std::chrono::milliseconds(120000);
    return coefgen::test::runPiped({"/bin/sh", "-c", command}, "", options);
}

// An outside tool on PATH; a missing one fails the test: tools/install-test-tools installs
// them all.
inline void requireTool(const char* tool) {
    RunResult found = runShell(std::string("command -v ") + tool, {});
    ASSERT_EQ(found.exitStatus, 0) << tool << " is missing; tools/install-test-tools installs it";
}

struct Generated {
    std::string templateName;
    int operandSize;
    bool pipelined;
    long long coefficient;
    bool signedInput;
};

// Has coefgen write BASE.EDN in `dir` from its shipped template, as a designer would;
// the dialogue's answers come on a pipe.
inline std::filesystem::path generateWithCoefgen(const TempDir& dir, const Generated& g,
                                                 const std::string& baseName) {
    const std::string templateFile = device::templateFileName(g.templateName);
    std::filesystem::copy_file(coefgen::test::binaryDir() / templateFile, dir / templateFile,
                               std::filesystem::copy_options::overwrite_existing);
    std::string answers = std::to_string(g.operandSize) + "\n";
    if (!device::isAlwaysPipelined(g.operandSize)) {
        answers += g.pipelined ? "r\n" : "c\n";
    }
    answers +=
        std::to_string(g.coefficient) + "\n" + (g.signedInput ? "s\n" : "u\n") + baseName + "\n";
    RunOptions options;
    options.workDir = dir.path();
    RunResult run = coefgen::test::runPiped({binaryPath("coefgen").string()}, answers, options);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("File complete"), std::string::npos) << run.output;
    return dir / (baseName + ".EDN");
}

}  // namespace coefgen::edncheck::test
