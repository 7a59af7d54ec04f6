/*
 * Builds what the dialogue tests compare with and run in: a folder with a tiny template, the
 * netlist expected from it, the opening screen, and the program at a pseudo-terminal. Template and
 * expected netlist are a pair, so a change to one needs the same change in the other. A terminal
 * run starts the program in its own template folder, is driven by prompts and keys, and can then
 * be checked for raw or restored terminal settings.
 */
#include "fixture.h"

namespace coefgen::test {

// Written with plain LF line ends, while the netlist made from it has CR LF.
TemplateFolder::TemplateFolder(std::string_view templateName) {
    std::string name(templateName);
    writeFile(dir_ / (name + ".KCM"),
              "(edif " + name + "\n  (cell " + name + " (property INIT (string \"0102\")))\n");
}

// AAAA has the bits of the odd digits set. With coefficient 100, digit 1 gives 100 (binary
// 1100100, bit 2 set) and digit 2 gives 200 (11001000, bit 2 clear).
std::string fixtureNetlist(std::string_view baseName) {
    std::string base(baseName);
    return crlfLines({"(edif " + base, "  (cell " + base + " (property INIT (string \"AAAA\")))"});
}

std::string bannerText() {
    return crlfLines({
        "",
        "",
        "COEFGEN   Version 1.30 (July 1999).",
        "",
        "             Tobin Wrey (Quillon UK).",
        "",
        "     Constant (k) Coefficient Multiplier Generator.",
        "     ----------------------------------------------",
        "",
        "",
        "Back by popular demand! This time for CORVANA!",
        "",
        "This program generates 8, 12, 16, and 20-bit multipliers for Corvana",
        "devices. The multipliers take the incoming data operand as either a 2's",
        "complement signed value or positive only integer, and multiplies it by a",
        "specified fixed value coefficient which can also be signed.",
        "",
        "Please select the style of multiplier by answering the following:-",
        "",
    });
}

namespace {

// Lets the constructor below set the folder inside its initialiser list; a `workDir` given by the
// caller is overwritten.
PtyOptions inFolder(PtyOptions options, const std::filesystem::path& folder) {
    options.workDir = folder;
    return options;
}

// What raw mode changes and the program must give back.
constexpr tcflag_t kLocalFlags = ICANON | ECHO | ISIG | IEXTEN;
constexpr tcflag_t kInputFlags = ICRNL | IXON;

}  // namespace

// `folder_` is declared before `session_`, so the template exists before the program starts and
// the folder outlives the session.
TerminalRun::TerminalRun(PtyOptions options)
    : session_({binaryPath("coefgen").string()}, inFolder(std::move(options), folder_.path())) {}

::testing::AssertionResult TerminalRun::answer(const std::string& prompt, const std::string& keys) {
    return sendAnswers(session_, {{prompt, keys}});
}

::testing::AssertionResult TerminalRun::answerUpToFileName() {
    if (auto sent = sendAnswers(session_, typicalAnswers("")); !sent) {
        return sent;
    }
    if (!session_.waitUntilWaitingForKey()) {
        return ::testing::AssertionFailure() << "no wait for a key:\n" << session_.output();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult settingsAsAtStart(const PtySession& session) {
    termios now = session.terminalSettings();
    const termios& start = session.initialSettings();
    // Compares only what raw mode touches; other flags may differ unnoticed.
    if ((now.c_lflag & kLocalFlags) == (start.c_lflag & kLocalFlags) &&
        (now.c_iflag & kInputFlags) == (start.c_iflag & kInputFlags) &&
        now.c_cc[VMIN] == start.c_cc[VMIN] && now.c_cc[VTIME] == start.c_cc[VTIME]) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "terminal settings not restored";
}

::testing::AssertionResult settingsRaw(const PtySession& session) {
    termios now = session.terminalSettings();
    // VMIN 1 makes a read return as soon as one byte is there.
    if ((now.c_lflag & kLocalFlags) == 0 && (now.c_iflag & kInputFlags) == 0 &&
        now.c_cc[VMIN] == 1) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the terminal is not in raw mode";
}

}  // namespace coefgen::test
