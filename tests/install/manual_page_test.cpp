// The manual pages format without a warning, carry a NAME line that whatis and apropos
// can read, and list in EXIT STATUS exactly the statuses the programs end with.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/manual_text.h"
#include "support/process.h"

namespace coefgen::test {
namespace {

// The file name does double duty: the part before its first dot is the name handed to man and the
// suffix of the test names.
struct ManualPage {
    const char* file;
    const char* whatisLine;  // as lexgrog reads the NAME section
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ManualPage. Without it a failing test would print the bytes of the struct, two pointers, instead
// of the page's name.
void PrintTo(const ManualPage& page, std::ostream* out) {
    *out << page.file;
}

class ManualPageCheck : public ::testing::TestWithParam<ManualPage> {};

// Through the shell, so that the formatter is found on PATH; a missing one fails.
RunResult shell(const std::string& command) {
    // The status is that of the command run by the shell, and sh itself ends with 127 when a
    // command is not found, so the checks for 0 fail then. Callers put paths in single quotes, so
    // a path must not contain one.
    return runPiped({"/bin/sh", "-c", command}, "");
}

TEST_P(ManualPageCheck, FormatsWithoutWarnings) {
    const std::string page = std::string(COEFGEN_DOCS_DIR) + "/" + GetParam().file;
    // With -z groff prints no formatted page and with -ww it turns on its warnings, so whatever is
    // left in the output is a diagnostic and the output must be empty.
    const RunResult formatted = shell("groff -man -Tutf8 -ww -z '" + page + "'");
    EXPECT_EQ(formatted.exitStatus, 0) << formatted.output;
    EXPECT_EQ(formatted.output, "");

    const RunResult whatis = shell("lexgrog '" + page + "'");
    EXPECT_EQ(whatis.exitStatus, 0) << whatis.output;
    // A substring search, because lexgrog puts the path of the page in front of the quoted line.
    EXPECT_NE(whatis.output.find(GetParam().whatisLine), std::string::npos) << whatis.output;
}

// The build folder holds the page as it stands in docs/, where man finds it before any
// install: man -M BUILD/share/man NAME.
TEST_P(ManualPageCheck, ManReadsItFromTheBuildFolder) {
    const std::string name =
        std::string(GetParam().file).substr(0, std::string(GetParam().file).find('.'));
    // With -M man looks for pages of section 1 in a man1 folder below the given one, hence the two
    // levels.
    const std::filesystem::path pages = binaryDir() / "share/man";
    const std::filesystem::path copy = pages / "man1" / GetParam().file;
    // An ASSERT, so that a missing copy ends the test before the file is read.
    ASSERT_TRUE(std::filesystem::is_regular_file(copy)) << copy;
    EXPECT_EQ(readFile(copy), readFile(std::string(COEFGEN_DOCS_DIR) + "/" + GetParam().file));

    // With -w man prints the path of the page instead of the page. Comparing the whole output
    // shows that this copy was found, not one installed elsewhere, and that it was the single
    // match.
    const RunResult found = shell("man -w -M '" + pages.string() + "' " + name);
    EXPECT_EQ(found.exitStatus, 0) << found.output;
    EXPECT_EQ(found.output, copy.string() + "\n");
    // The fixed width keeps the layout independent of the caller's terminal, and cat as the pager
    // copies the text without waiting for a key.
    const RunResult shown = shell("MANWIDTH=80 man -M '" + pages.string() + "' -P cat " + name);
    EXPECT_EQ(shown.exitStatus, 0) << shown.output;
    EXPECT_NE(shown.output.find("NAME"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("EXIT STATUS"), std::string::npos) << shown.output;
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
        // GoogleTest allows just letters, digits and underscores in these names, so "coefgen.1" is
        // cut to "coefgen".
        const std::string file = info.param.file;
        return file.substr(0, file.find('.'));
    });

// ---- EXIT STATUS

namespace fs = std::filesystem;

// The statuses that the page's EXIT STATUS section lists, each as ".TP" and ".B N".
std::set<int> listedExitStatuses(const std::string& file) {
    const std::string section = manualSection(file, "EXIT STATUS");
    std::set<int> statuses;
    // A line end must follow the digits directly: ".B 2" counts, ".B 2 or more" does not, nor does
    // a bold number without .TP on the line before.
    static const std::regex item(R"(\.TP\n\.B (\d+)\n)");
    for (auto it = std::sregex_iterator(section.begin(), section.end(), item);
         it != std::sregex_iterator(); ++it) {
        statuses.insert(std::stoi((*it)[1]));
    }
    return statuses;
}

// One way to end a program with a status, run in a fresh folder.
struct StatusCase {
    // Several cases may share a status. A run returns -2 when its setup fails, which equals no
    // expected status, so the case fails instead of passing unnoticed.
    int status;
    const char* what;
    std::function<int(const fs::path& folder)> run;
};

// Standard input is empty, so a program that asks for an answer meets the end of input at once.
// Relative names in argv resolve inside the folder.
int runIn(const fs::path& folder, const std::vector<std::string>& argv) {
    RunOptions options;
    options.workDir = folder;
    options.timeout = std::chrono::minutes(2);
    return runPiped(argv, "", options).exitStatus;
}

// Every status the page lists has a case, every case ends with its status.
void expectEveryListedStatus(const std::string& page, const std::vector<StatusCase>& cases) {
    // Comparing the two sets works both ways: a listed status without a case fails, and so does a
    // case whose status is not listed. The status is entered before the run, so a case that ends
    // wrongly is reported once, under its own text.
    std::set<int> covered;
    for (const StatusCase& c : cases) {
        covered.insert(c.status);
        TempDir folder;
        EXPECT_EQ(c.run(folder.path()), c.status) << c.what;
    }
    EXPECT_EQ(listedExitStatuses(page), covered) << page;
}

// A complete request except for the output name, which each caller adds. Size 8 and style c lead
// to the template KCM8C.KCM, the name that brokenOffBy gives its pipe.
const std::vector<std::string> kFlagRequest = {
    "--size", "8", "--style", "c", "--coefficient", "100", "--input", "s", "--quiet"};

std::vector<std::string> coefgenWith(std::vector<std::string> more) {
    std::vector<std::string> argv = {binaryPath("coefgen").string()};
    argv.insert(argv.end(), kFlagRequest.begin(), kFlagRequest.end());
    argv.insert(argv.end(), more.begin(), more.end());
    return argv;
}

// A run from flags broken off by the signal while it waits to open its template, a pipe
// that nobody writes.
int brokenOffBy(int signalNumber, const fs::path& folder) {
    // Opening a pipe for reading blocks until somebody opens it for writing, which holds the
    // program at a known point for as long as needed.
    fs::create_directory(folder / "t");
    if (::mkfifo((folder / "t" / "KCM8C.KCM").c_str(), 0600) != 0) {
        return -2;
    }
    std::vector<std::string> argv = coefgenWith({"--output", "m", "--templates", "t"});
    PtySession session(argv, folder);
    // The signal may go out only once the program hangs in that open; sent earlier, it would hit
    // the start-up instead.
    if (!session.waitUntilBlockedIn(SYS_openat)) {
        return -2;
    }
    ::kill(session.pid(), signalNumber);
    // The expected statuses are 128 plus the signal number: SIGHUP is 1 and gives 129, SIGTERM is
    // 15 and gives 143.
    return session.waitExit();
}

TEST(ManualExitStatus, CoefgenEndsWithEveryListedStatus) {
    expectEveryListedStatus(
        "coefgen.1",
        {{0, "a netlist written",
          [](const fs::path& folder) {
              return runIn(folder, coefgenWith({"--output", "m"}));
          }},
         {1, "a netlist that cannot be written",
          [](const fs::path& folder) {
              // The folder is fresh, so nodir does not exist and the output cannot be created.
              return runIn(folder, coefgenWith({"--output", "nodir/m"}));
          }},
         {1, "the dialogue's error report",
          [](const fs::path& folder) { return runIn(folder, {binaryPath("coefgen").string()}); }},
         {2, "a usage error",
          [](const fs::path& folder) {
              return runIn(folder, {binaryPath("coefgen").string(), "--size", "9"});
          }},
         {130, "Ctrl+C during an answer",
          [](const fs::path& folder) {
              PtySession session({binaryPath("coefgen").string()}, folder);
              if (!session.waitFor("Operand size") || !session.waitUntilWaitingForKey()) {
                  return -2;
              }
              session.send("\x03");
              // The key must wait for the key wait itself, not just for the prompt, because keys
              // pressed earlier are discarded.
              if (!session.waitFor("Hit any key") || !session.waitUntilWaitingForKey()) {
                  return -2;
              }
              session.send("x");
              return session.waitExit();
          }},
         {129, "SIGHUP from flags",
          [](const fs::path& folder) { return brokenOffBy(SIGHUP, folder); }},
         {143, "SIGTERM from flags",
          [](const fs::path& folder) { return brokenOffBy(SIGTERM, folder); }}});
}

TEST(ManualExitStatus, EdncheckEndsWithEveryListedStatus) {
    // The cases hold this lambda by reference, which is sound because they run before
    // expectEveryListedStatus returns.
    const auto edncheck = [](const fs::path& folder, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), binaryPath("edncheck").string());
        return runIn(folder, arguments);
    };
    expectEveryListedStatus(
        "edncheck.1",
        {{0, "every check held",
          [&](const fs::path& folder) {
              // The status of this run is not looked at: if no M.EDN came out, edncheck would end
              // with 2, as for NONE.EDN below, and the case would fail. The name m becomes M.EDN.
              runIn(folder, coefgenWith({"--output", "m"}));
              return edncheck(folder, {"M.EDN", "-q"});
          }},
         {1, "a check failed",
          [&](const fs::path& folder) {
              runIn(folder, coefgenWith({"--output", "m"}));
              // The netlist multiplies by 100, so checking it against 99 has to fail.
              return edncheck(folder, {"M.EDN", "-q", "--coefficient", "99", "--input", "s"});
          }},
         {1, "a file that is no EDIF",
          [&](const fs::path& folder) {
              // A file that can be read but holds no EDIF counts as a failed check, 1; one that
              // cannot be read at all ends with 2.
              writeFile(folder / "JUNK.EDN", "no netlist\n");
              return edncheck(folder, {"JUNK.EDN"});
          }},
         {2, "a usage error",
          [&](const fs::path& folder) {
              return edncheck(folder, {"--input", "x"});
          }},
         {2, "a netlist that cannot be read",
          [&](const fs::path& folder) { return edncheck(folder, {"NONE.EDN"}); }},
         {2, "a folder for a netlist",
          [&](const fs::path& folder) { return edncheck(folder, {"."}); }}});
}

}  // namespace
}  // namespace coefgen::test
