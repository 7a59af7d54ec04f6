// The default error report, which a failure gets while the error trap itself runs: it
// names the file and line of the program that raised that failure, on every way a
// location travels from the raise to the report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "e2e/e2e_support.h"
#include "faults/fault_injection.h"
#include "support/process.h"

namespace coefgen::test {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;

struct SecondFailure {
    const char* name;
    std::string templateBytes;  // in the folder; empty: the shipped template
    std::string faults;         // aimed at the output RES.EDN
    int firstNumber;            // the failure that the trap reports
    std::string message;        // of the second failure, met while the trap runs
    std::string folder;         // of the source file that must raise it
    std::string file;
};

class DefaultReport : public ::testing::TestWithParam<SecondFailure> {};

// The report's line names the raising file, and a line there that raises: a call of a
// raising function given no location, not one that passes on its caller's.
TEST_P(DefaultReport, NamesTheLineThatRaised) {
    const SecondFailure& c = GetParam();
    TempDir folder;
    if (!c.templateBytes.empty()) {
        writeFile(folder / "KCM8C.KCM", c.templateBytes);
    }
    RunOptions options;
    options.workDir = folder.path();
    options.mergeStandardError = false;
    options.extraEnvironment = faultEnvironment("RES.EDN", c.faults);

    const RunResult run = runPiped({binaryPath("coefgen").string()}, answersFor("res"), options);

    EXPECT_EQ(run.exitStatus, 1);
    const std::string generating = "Generating EDN file RES.EDN......\r\n\r\n\r\n";
    const std::size_t at = run.output.find(generating);
    ASSERT_NE(at, std::string::npos) << run.output;
    // The trap's report gets as far as the failure lets it, then the default report.
    std::smatch report;
    const std::string rest = run.output.substr(at + generating.size());
    ASSERT_TRUE(std::regex_match(
        rest, report,
        std::regex("(err number =  " + std::to_string(c.firstNumber) + " \r\n[\\s\\S]*)?\r\n" +
                   c.message + " in module COEFGEN at ([a-z_]+\\.cpp):([0-9]+)\r\n")))
        << rest;
    EXPECT_EQ(report[2], c.file);
    const fs::path source = fs::path(std::getenv("COEFGEN_SOURCE_DIR")) / c.folder / c.file;
    std::istringstream lines(readFile(source));
    std::string line;
    for (int number = std::stoi(report[3]); number > 0 && std::getline(lines, line); --number) {
    }
    EXPECT_TRUE(std::regex_search(line, std::regex(R"(\b(raiseError|fail|failFromHost)\()")))
        << "line " << report[3] << " raises nothing: " << line;
    EXPECT_EQ(line.find("where"), std::string::npos)
        << "line " << report[3] << " passes on a location: " << line;
}

INSTANTIATE_TEST_SUITE_P(
    SecondFailures, DefaultReport,
    ::testing::Values(
        // The template ends inside a line (62); the output's buffer, written out as the
        // trap closes the files, meets a medium error (72): through the file layer's raise.
        SecondFailure{"WritingOutAtTheEnd", "(edif KCM8C\n  (property INIT (string \"0102\"))\n)",
                      "write:EMEDIUMTYPE:1", 62, "Disk-media error", "src/runtime",
                      "file_layer.cpp"},
        // The output's first write fails (57); then the screen fails as the trap's
        // report begins: through the console's raise of a plain run-time error.
        SecondFailure{"PrintingTheReport", "", "write:EIO:1,stdout:EIO:err number", 57,
                      "Device I/O error", "src/console", "console.cpp"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace coefgen::test
