// Output names through the real program: a name whose own part is no VHDL basic
// identifier is refused at the question with one message line and asked for again;
// every accepted name gives a netlist that edncheck reads and a component that GHDL
// analyses, named after the file's own name whatever folder it goes to.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "e2e/e2e_support.h"
#include "support/dialogue.h"
#include "support/process.h"
#include "vhdl/vhdl_support.h"

namespace coefgen::test::vhdl {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;

const std::string kMessage = "Name must be a valid VHDL identifier";

struct RefusedName {
    const char* name;
    std::string entry;
};

class RefusedNames : public ::testing::TestWithParam<RefusedName> {};

// The message, the prompt again, and only the name given next is written.
TEST_P(RefusedNames, MessageThenThePromptAgain) {
    const RefusedName& c = GetParam();
    TempDir folder;
    writeFile(folder / "KCM8C.KCM", kSmallTemplate);
    fs::create_directory(folder / "sub");
    auto expected = folderSnapshot(folder.path());

    const RunResult run = runCoefgen(folder.path(), "8\nc\n100\ns\n" + c.entry + "\nok\n");

    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find(crlfLines({kNamePrompt + c.entry, kMessage, kNamePrompt + "ok", "",
                                         "Generating EDN file OK.EDN......"})),
              std::string::npos)
        << run.output;
    auto after = folderSnapshot(folder.path());
    EXPECT_EQ(after.erase("OK.EDN"), 1u);
    EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(
    NotIdentifiers, RefusedNames,
    ::testing::Values(RefusedName{"Blank", "a b"}, RefusedName{"Parenthesis", "a(b"},
                      RefusedName{"Hyphen", "my-file"}, RefusedName{"DigitFirst", "1abc"},
                      RefusedName{"UnderscoreFirst", "_x"}, RefusedName{"TwoUnderscores", "a__b"},
                      RefusedName{"UnderscoreLast", "abc_"}, RefusedName{"HighByte", "\xE4rger"},
                      RefusedName{"HighByteLater", "ab\x80"}, RefusedName{"InFolder", "sub/1a"},
                      RefusedName{"ExtensionGiven", "a-b.edn"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(ReservedWords, RefusedNames,
                         ::testing::Values(RefusedName{"End", "end"}, RefusedName{"Is", "Is"},
                                           RefusedName{"Xor", "XOR"},
                                           RefusedName{"Entity", "entity"},
                                           RefusedName{"InAFolder", "sub/is"}),
                         [](const auto& info) { return std::string(info.param.name); });

// At a terminal too: the refusal is one line, the prompt comes back on the next.
TEST(RefusedNameAtATerminal, AsksAgain) {
    TempDir folder;
    writeFile(folder / "KCM8C.KCM", kSmallTemplate);
    PtySession session({binaryPath("coefgen").string()}, folder.path());
    ASSERT_TRUE(sendAnswers(session, typicalAnswers("a-b\r")));
    // The prompt again, after the keys typed last; the message stands before it.
    ASSERT_TRUE(sendAnswers(session, {{kNamePrompt, "ab\r"}}));
    EXPECT_NE(session.output().find("a-b"), std::string::npos);
    EXPECT_NE(session.output().find(kMessage), std::string::npos);
    EXPECT_TRUE(session.waitFor("component AB is"));
    EXPECT_EQ(session.waitExit(), 0);
    EXPECT_TRUE(fs::exists(folder / "AB.EDN"));
    EXPECT_FALSE(fs::exists(folder / "A-B.EDN"));
}

struct AcceptedName {
    const char* name;
    std::string entry;
    std::string file;    // where the netlist lands, relative to the working folder
    std::string design;  // the design's and the component's name
};

class AcceptedNames : public ::testing::TestWithParam<AcceptedName> {};

TEST_P(AcceptedNames, NetlistAndComponentReadByTheTools) {
    const AcceptedName& c = GetParam();
    TempDir folder;
    fs::create_directories(folder / "sub");
    fs::create_directories(folder / "s" / "D");
    const Request request{8, 'R', -77, 'S'};

    const RunResult run = runCoefgen(folder.path(), answersFor(request, c.entry));

    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("Generating EDN file " + c.file + "......"), std::string::npos);
    std::string path = c.file;
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::string netlist = readFile(folder / path);
    EXPECT_TRUE(netlist.starts_with("(edif " + c.design + "\r\n")) << netlist.substr(0, 40);

    RunOptions options;
    options.timeout = std::chrono::seconds(60);
    const RunResult checked = runPiped({binaryPath("edncheck").string(), (folder / path).string(),
                                        "--coefficient", "-77", "--mode", "S"},
                                       "", options);
    EXPECT_EQ(checked.exitStatus, 0) << checked.output;

    const std::string declaration = componentDeclaration(run.output);
    EXPECT_TRUE(declaration.starts_with("component " + c.design + " is\n")) << declaration;
    writeFile(folder / "p.vhd", "library ieee;\nuse ieee.std_logic_1164.all;\npackage p is\n" +
                                    declaration + "end package;\n");
    for (const char* standard : {"93", "08"}) {
        const RunResult analysed = Ghdl(folder.path(), standard).analyse(folder / "p.vhd");
        EXPECT_EQ(analysed.exitStatus, 0) << "VHDL-" << standard << ":\n"
                                          << declaration << analysed.output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Identifiers, AcceptedNames,
    ::testing::Values(AcceptedName{"OneLetter", "a", "A.EDN", "A"},
                      AcceptedName{"Underscores", "a_b_c", "A_B_C.EDN", "A_B_C"},
                      AcceptedName{"Digits", "x1y2z3", "X1Y2Z3.EDN", "X1Y2Z3"},
                      AcceptedName{"EightWithExtension", "Tap_0123.Edn", "TAP_0123.EDN",
                                   "TAP_0123"},
                      AcceptedName{"LikeAReservedWord", "ends", "ENDS.EDN", "ENDS"},
                      AcceptedName{"LowerCaseFolder", "sub/abc", "sub/ABC.EDN", "ABC"},
                      AcceptedName{"MixedCaseFolders", "s\\D/k", "s\\D/K.EDN", "K"},
                      AcceptedName{"HereAndBack", "./s/../m", "./s/../M.EDN", "M"}),
    [](const auto& info) { return std::string(info.param.name); });

// The folder is looked for as typed: on this file system case counts.
TEST(FolderCase, KeptAsTyped) {
    TempDir folder;
    writeFile(folder / "KCM8C.KCM", kSmallTemplate);
    fs::create_directory(folder / "sub");
    const RunResult wrongCase = runCoefgen(folder.path(), test::answersFor("SUB/abc"));
    EXPECT_TRUE(endsWith(wrongCase.output, failureAfterGenerating("SUB/ABC.EDN", 76)))
        << wrongCase.output;
    EXPECT_TRUE(fs::is_empty(folder / "sub"));
}

}  // namespace
}  // namespace coefgen::test::vhdl
