// templategen, the program: it writes exactly the committed template files, byte for
// byte, and only the ones it is asked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "device/catalogue.h"
#include "support/process.h"

namespace coefgen {
namespace {

namespace fs = std::filesystem;
using test::binaryPath;
using test::readFile;
using test::runPiped;
using test::TempDir;

// The generator searches for short and fast routes; a sanitizer build runs it many times
// slower (KCM20R takes minutes there), so each template is a test of its own and the
// tests run side by side.
test::RunResult runTemplategen(const std::vector<std::string>& argv) {
    test::RunOptions options;
    options.timeout = std::chrono::milliseconds(840000);
    return runPiped(argv, "", options);
}

class RegeneratedTemplate : public ::testing::TestWithParam<std::string_view> {};

TEST_P(RegeneratedTemplate, IsTheCommittedAndInstalledFileByteForByte) {
    TempDir dir;
    const std::string name(GetParam());
    const test::RunResult run =
        runTemplategen({binaryPath("templategen").string(), dir.path(), name});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::string file = device::templateFileName(name);
    const std::string generated = readFile(dir / file);
    ASSERT_FALSE(generated.empty()) << file;
    EXPECT_TRUE(generated == readFile(fs::path(COEFGEN_TEMPLATE_SOURCE_DIR) / file))
        << file << " differs from the generator's output; build regenerate_templates";
    EXPECT_TRUE(generated == readFile(test::binaryDir() / file))
        << "the copy of " << file << " beside the program is stale";
}

INSTANTIATE_TEST_SUITE_P(EveryTemplate, RegeneratedTemplate,
                         ::testing::ValuesIn(device::kTemplateNames),
                         [](const auto& info) { return std::string(info.param); });

TEST(TemplateGenerator, WritesOnlyTheNamedTemplatesAndRefusesUnknownNames) {
    struct Case {
        std::vector<std::string> names;
        int exitStatus;
        std::set<std::string> written;
    };
    const std::vector<Case> cases = {
        {{"KCM12R"}, 0, {"KCM12R.KCM"}},
        {{"KCM8C", "KCM20R"}, 0, {"KCM8C.KCM", "KCM20R.KCM"}},
        {{"KCM20C"}, 1, {}},
        {{"kcm8c"}, 1, {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> argv = {binaryPath("templategen").string(), dir.path()};
        argv.insert(argv.end(), c.names.begin(), c.names.end());
        const test::RunResult run = runTemplategen(argv);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << c.names.front() << ": " << run.output;
        if (c.exitStatus != 0) {
            EXPECT_NE(run.output.find(c.names.front()), std::string::npos) << run.output;
        }
        std::set<std::string> written;
        for (const auto& file : fs::directory_iterator(dir.path())) {
            written.insert(file.path().filename().string());
        }
        EXPECT_EQ(written, c.written) << c.names.front();
    }
    EXPECT_EQ(runPiped({binaryPath("templategen").string()}, "").exitStatus, 2);
}

}  // namespace
}  // namespace coefgen
