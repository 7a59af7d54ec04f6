// Output file names that the file name rules refuse, names that reach outside the
// working folder by the rules, and names the file system refuses: each refusal gets
// its error number and report, and no file is created or touched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/process.h"

namespace coefgen::test {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;
using namespace std::string_literals;

// A working folder with the template, a directory D, and an older netlist.
class NameFolder {
  public:
    NameFolder() {
        writeFile(dir_ / "KCM8C.KCM", kSmallTemplate);
        fs::create_directory(dir_ / "D");
        writeFile(dir_ / "D" / "OLD.EDN", "old netlist\r\n");
    }
    const fs::path& path() const { return dir_.path(); }
    fs::path operator/(std::string_view name) const { return dir_ / name; }

  private:
    TempDir dir_;
};

// Runs the program with the name and checks the refusal: the report with its number
// after the announcement, exit status 1, and the folder exactly as it was.
void expectRefusal(const fs::path& folder, const std::string& entry,
                   const std::string& outputFileName, int errorNumber,
                   const std::vector<std::string>& launcher = {}) {
    const auto before = folderSnapshot(folder);

    const RunResult run = runCoefgen(folder, answersFor(entry), launcher);

    EXPECT_TRUE(endsWith(run.output, failureAfterGenerating(outputFileName, errorNumber)))
        << run.output;
    EXPECT_EQ(run.output.find("File complete"), std::string::npos);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(folderSnapshot(folder), before);
}

struct RefusedName {
    const char* name;
    std::string entry;
    std::string outputFileName;  // as the console announces it
    int errorNumber;
};

class RefusedOutputName : public ::testing::TestWithParam<RefusedName> {};

TEST_P(RefusedOutputName, ReportsItsNumberAndCreatesNothing) {
    const RefusedName& c = GetParam();
    NameFolder folder;
    expectRefusal(folder.path(), c.entry, c.outputFileName, c.errorNumber);
}

RefusedName forbidden(const char* name, char byte) {
    return {name, "a"s + byte + "b", "A"s + byte + "B.EDN", 64};
}

INSTANTIATE_TEST_SUITE_P(
    ForbiddenCharacters, RefusedOutputName,
    ::testing::Values(forbidden("Nul", '\0'), forbidden("Control01", '\x01'),
                      forbidden("Tab", '\t'), forbidden("Escape", '\x1b'),
                      forbidden("Control1F", '\x1f'), forbidden("Quote", '"'),
                      forbidden("Plus", '+'), RefusedName{"Comma", "\"a,b\"", "A,B.EDN", 64},
                      RefusedName{"LeadingColon", ":x", ":X.EDN", 64}, forbidden("Semicolon", ';'),
                      forbidden("Less", '<'), forbidden("Equals", '='), forbidden("Greater", '>'),
                      forbidden("OpenBracket", '['), forbidden("CloseBracket", ']'),
                      forbidden("Bar", '|'), forbidden("Star", '*'), forbidden("Question", '?'),
                      RefusedName{"ColonLater", "ab:x", "AB:X.EDN", 64},
                      RefusedName{"ColonAfterDirectory", "d\\c:x", "d\\C:X.EDN", 64}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    NameParts, RefusedOutputName,
    ::testing::Values(RefusedName{"OwnExtension", "x.txt", "X.TXT.EDN", 64},
                      RefusedName{"TwoDotsTogether", "a..b", "A..B.EDN", 64},
                      RefusedName{"EmptyAnswer", "", ".EDN", 64},
                      RefusedName{"OnlyTheExtension", ".edn", ".EDN", 64},
                      RefusedName{"LeadingDotInDirectory", "d\\.edn", "d\\.EDN", 64},
                      RefusedName{"LeadingDotDirectory", ".d\\x", ".d\\X.EDN", 64},
                      RefusedName{"ThreeDots", ".../x", ".../X.EDN", 64},
                      RefusedName{"TwoDotsInDirectory", "d.a.b\\x", "d.a.b\\X.EDN", 64}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Places, RefusedOutputName,
    ::testing::Values(RefusedName{"MissingDirectory", "nodir\\t", "nodir\\T.EDN", 76},
                      RefusedName{"MissingInner", "D\\no\\t", "D\\no\\T.EDN", 76},
                      RefusedName{"DriveLetter", "c:x", "C:X.EDN", 68},
                      RefusedName{"DriveWithDirectory", "c:\\d\\x", "c:\\d\\X.EDN", 68},
                      RefusedName{"DriveOfAnExistingDirectory", "d:x", "D:X.EDN", 68}),
    [](const auto& info) { return std::string(info.param.name); });

struct AllowedName {
    const char* name;
    std::string entry;
    std::string createdFile;  // relative to the parent of the working folder
    std::string baseName;
};

class AllowedOutputName : public ::testing::TestWithParam<AllowedName> {};

// "." and ".." are the directory names themselves, not names beginning with a dot.
TEST_P(AllowedOutputName, CreatesTheFileWhereTheNameSays) {
    const AllowedName& c = GetParam();
    TempDir parent;
    fs::create_directories(parent / "W" / "D");
    writeFile(parent / "W" / "KCM8C.KCM", kSmallTemplate);

    const RunResult run = runCoefgen(parent / "W", answersFor(c.entry));

    ASSERT_EQ(run.exitStatus, 0) << run.output;
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(parent.path())) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, 2u) << "the template and the one netlist";
    const std::string netlist = readFile(parent / c.createdFile);
    EXPECT_EQ(netlist.substr(0, 6 + c.baseName.size() + 2), "(edif " + c.baseName + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    DotDirectories, AllowedOutputName,
    ::testing::Values(AllowedName{"Here", "./t", "W/T.EDN", "T"},
                      AllowedName{"HereBackslash", ".\\t", "W/T.EDN", "T"},
                      AllowedName{"Parent", "../t", "T.EDN", "T"},
                      AllowedName{"ParentBackslash", "..\\t", "T.EDN", "T"},
                      AllowedName{"ParentAndBack", "..\\W\\D\\t", "W/D/T.EDN", "T"},
                      AllowedName{"Directory", "D\\t", "W/D/T.EDN", "T"},
                      AllowedName{"EightCharacters", "abcdefgh", "W/ABCDEFGH.EDN", "ABCDEFGH"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- names the file system refuses

// The output file exists and may not be written: 75, and it keeps its old contents.
TEST(RefusedByTheFileSystem, ReadOnlyFileKeepsItsContents) {
    COEFGEN_SKIP_UNLESS_ROOT("running the program as another user");
    NameFolder folder;
    fs::permissions(folder.path(), fs::perms::all);
    writeFile(folder / "RES.EDN", "old netlist\r\n");
    fs::permissions(folder / "RES.EDN",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    expectRefusal(folder.path(), "res", "RES.EDN", 75, kAsNobody);
    EXPECT_EQ(readFile(folder / "RES.EDN"), "old netlist\r\n");
}

// A directory the program may not write in: the creation is refused, 75.
TEST(RefusedByTheFileSystem, ReadOnlyDirectory) {
    COEFGEN_SKIP_UNLESS_ROOT("running the program as another user");
    NameFolder folder;
    fs::permissions(folder.path(), fs::perms::all);
    fs::permissions(folder / "D", fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    expectRefusal(folder.path(), "D\\res", "D\\RES.EDN", 75, kAsNobody);
}

// The name of a directory: 75 whoever runs the program.
TEST(RefusedByTheFileSystem, NameOfADirectory) {
    NameFolder folder;
    fs::create_directory(folder / "RES.EDN");
    expectRefusal(folder.path(), "res", "RES.EDN", 75);
}

// An output name that leads to the template itself, by a symbolic or a hard link:
// emptying it would lose the template before a line is read, so it is refused (75)
// and the template stays as it was.
TEST(RefusedByTheFileSystem, OutputThatIsTheTemplate) {
    for (const bool symbolic : {true, false}) {
        NameFolder folder;
        if (symbolic) {
            fs::create_symlink("KCM8C.KCM", folder / "RES.EDN");
        } else {
            fs::create_hard_link(folder / "KCM8C.KCM", folder / "RES.EDN");
        }
        expectRefusal(folder.path(), "res", "RES.EDN", 75);
        EXPECT_EQ(readFile(folder / "KCM8C.KCM"), kSmallTemplate) << symbolic;
    }
}

// A write-protected disk: 70.
TEST(RefusedByTheFileSystem, ReadOnlyMount) {
    COEFGEN_SKIP_UNLESS_ROOT("mounting a read-only disk");
    NameFolder folder;
    fs::create_directory(folder / "R");
    TmpfsMount disk(folder / "R", "size=64k", true);
    expectRefusal(folder.path(), "R\\res", "R\\RES.EDN", 70);
}

}  // namespace
}  // namespace coefgen::test
