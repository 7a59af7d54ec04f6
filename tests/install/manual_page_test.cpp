// The manual pages format without a warning and carry a NAME line that whatis and
// apropos can read.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/process.h"

namespace coefgen::test {
namespace {

struct ManualPage {
    const char* file;
    const char* whatisLine;  // as lexgrog reads the NAME section
};

void PrintTo(const ManualPage& page, std::ostream* out) {
    *out << page.file;
}

class ManualPageCheck : public ::testing::TestWithParam<ManualPage> {};

// Through the shell, so that the formatter is found on PATH; a missing one fails.
RunResult shell(const std::string& command) {
    return runPiped({"/bin/sh", "-c", command}, "");
}

TEST_P(ManualPageCheck, FormatsWithoutWarnings) {
    const std::string page = std::string(COEFGEN_DOCS_DIR) + "/" + GetParam().file;
    const RunResult formatted = shell("groff -man -Tutf8 -ww -z '" + page + "'");
    EXPECT_EQ(formatted.exitStatus, 0) << formatted.output;
    EXPECT_EQ(formatted.output, "");

    const RunResult whatis = shell("lexgrog '" + page + "'");
    EXPECT_EQ(whatis.exitStatus, 0) << whatis.output;
    EXPECT_NE(whatis.output.find(GetParam().whatisLine), std::string::npos) << whatis.output;
}

INSTANTIATE_TEST_SUITE_P(
    BothPrograms, ManualPageCheck,
    ::testing::Values(
        ManualPage{"coefgen.1",
                   "\"coefgen - generate a constant-coefficient multiplier netlist for Corvana "
                   "FPGAs\""},
        ManualPage{"edncheck.1",
                   "\"edncheck - check, prove and model a coefgen netlist for Corvana FPGAs\""}),
    [](const auto& info) {
        const std::string file = info.param.file;
        return file.substr(0, file.find('.'));
    });

}  // namespace
}  // namespace coefgen::test
