// One whole run per template under valgrind's memcheck: no invalid access, no use of
// undefined bytes, no leak. Labelled no-sanitize: the sanitizer build cannot run it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"
#include "support/process.h"

namespace coefgen::test {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;

struct TemplateRun {
    const char* name;  // the template name
    std::string answers;
};

class UnderMemcheck : public ::testing::TestWithParam<TemplateRun> {};

TEST_P(UnderMemcheck, RunsCleanly) {
    const TemplateRun& c = GetParam();
    const std::string templateFile = std::string(c.name) + ".KCM";
    TempDir folder;
    if (!fs::exists(binaryDir() / templateFile)) {
        // Without the shipped template, a small one of the same name.
        std::string text(kSmallTemplate);
        text.replace(text.find("KCM8C"), 5, c.name);
        writeFile(folder / templateFile, text);
    }

    const RunResult run =
        runCoefgen(folder.path(), c.answers,
                   {"/usr/bin/valgrind", "--quiet", "--error-exitcode=99", "--leak-check=full",
                    "--errors-for-leak-kinds=definite,indirect",
                    "--show-leak-kinds=definite,indirect", "--track-fds=no", "--log-fd=2"});

    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("File complete"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(folder / "MULT.EDN"));
}

INSTANTIATE_TEST_SUITE_P(EachTemplate, UnderMemcheck,
                         ::testing::Values(TemplateRun{"KCM8C", "8\nc\n-5\ns\nmult\n"},
                                           TemplateRun{"KCM8R", "8\nr\n127\nu\nmult\n"},
                                           TemplateRun{"KCM12C", "12\nc\n100\ns\nmult\n"},
                                           TemplateRun{"KCM12R", "12\nr\n-2048\nu\nmult\n"},
                                           TemplateRun{"KCM16C", "16\nc\n32767\ns\nmult\n"},
                                           TemplateRun{"KCM16R", "16\nr\n-1\nu\nmult\n"},
                                           TemplateRun{"KCM20R", "20\n-524288\ns\nmult\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace coefgen::test
