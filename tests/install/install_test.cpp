// The installed kit works on its own: installed into a prefix other than the configured
// one, the program finds its templates under <prefix>/share/coefgen from any folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/process.h"

namespace coefgen::test {
namespace {

namespace fs = std::filesystem;

bool isExecutableFile(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR);
}

std::vector<fs::path> expectedFiles() {
    std::vector<fs::path> files{"bin/coefgen",
                                "bin/edncheck",
                                "share/man/man1/coefgen.1",
                                "share/man/man1/edncheck.1",
                                "share/coefgen/corvana_primitives.vhd",
                                "share/coefgen/corvana_primitives.v"};
    for (const char* name : {"KCM8C", "KCM8R", "KCM12C", "KCM12R", "KCM16C", "KCM16R", "KCM20R"}) {
        files.push_back(fs::path("share/coefgen") / (std::string(name) + ".KCM"));
    }
    return files;
}

struct Generation {
    const char* answers;
    const char* outputFile;
    const char* coefficient;
    const char* mode;
};

// One generation for every installed template, with the extremes of the coefficient range.
const Generation kGenerations[] = {
    {"8\nc\n100\ns\ntest\n", "TEST.EDN", "100", "S"},
    {"8\nr\n-128\nu\nm8r\n", "M8R.EDN", "-128", "U"},
    {"12\nc\n2047\nu\nm12c\n", "M12C.EDN", "2047", "U"},
    {"12\nr\n-5\ns\nm12r\n", "M12R.EDN", "-5", "S"},
    {"16\nc\n-32768\ns\nm16c\n", "M16C.EDN", "-32768", "S"},
    {"16\nr\n12345\nu\nm16r\n", "M16R.EDN", "12345", "U"},
    {"20\n-77\ns\nm20r\n", "M20R.EDN", "-77", "S"},
};

TEST(InstalledKit, RunsFromAnotherPrefixWithNothingElseBesideIt) {
    // Templates in the data folder compiled into the program would hide whether the
    // installed program finds those of its own prefix.
    ASSERT_FALSE(fs::exists(fs::path(COEFGEN_DATA_DIR) / "KCM8C.KCM"))
        << "a kit installed in " << COEFGEN_DATA_DIR << " hides what this test proves";
    TempDir prefix;
    const RunResult install = runPiped({COEFGEN_CMAKE_COMMAND, "--install", binaryDir().string(),
                                        "--prefix", prefix.path().string()},
                                       "");
    ASSERT_EQ(install.exitStatus, 0) << install.output;

    // The kit and nothing else: no tests, generators or libraries of the build.
    std::set<fs::path> installed;
    for (const auto& entry : fs::recursive_directory_iterator(prefix.path())) {
        if (!entry.is_directory()) {
            installed.insert(fs::relative(entry.path(), prefix.path()));
        }
    }
    const std::vector<fs::path> expected = expectedFiles();
    EXPECT_EQ(installed, std::set<fs::path>(expected.begin(), expected.end()));
    EXPECT_TRUE(isExecutableFile(prefix / "bin/coefgen"));
    EXPECT_TRUE(isExecutableFile(prefix / "bin/edncheck"));
    // Nothing beside the installed program: the data folder is what it must find.
    EXPECT_FALSE(fs::exists(prefix / "bin/KCM8C.KCM"));

    for (const Generation& generation : kGenerations) {
        SCOPED_TRACE(generation.answers);
        TempDir work;
        RunOptions options;
        options.workDir = work.path();
        // The proof covers all 2^20 inputs, slow in a sanitizer build on a busy machine.
        options.timeout = std::chrono::minutes(2);
        const RunResult run =
            runPiped({(prefix / "bin/coefgen").string()}, generation.answers, options);
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find("File complete"), std::string::npos) << run.output;
        const fs::path netlist = work / generation.outputFile;
        ASSERT_TRUE(fs::is_regular_file(netlist)) << run.output;
        EXPECT_GT(fs::file_size(netlist), 0u);

        const RunResult check =
            runPiped({(prefix / "bin/edncheck").string(), netlist.string(), "--coefficient",
                      generation.coefficient, "--mode", generation.mode},
                     "", options);
        EXPECT_EQ(check.exitStatus, 0) << check.output;
    }
}

}  // namespace
}  // namespace coefgen::test
