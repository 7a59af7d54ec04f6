// The whole program through its console with piped answers: the transcript, the
// refusals, the end of input and the missing template.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "fixture.h"
#include "support/dialogue.h"
#include "support/process.h"

namespace coefgen::test {
namespace {

namespace fs = std::filesystem;

// The parentheses matter: with braces the same two arguments would make a two-character string
// instead of 64 dashes.
const std::string kRule(64, '-');

// Runs the program in `dir` with the answers piped in. Standard error is not merged into the
// output, so the exact comparisons below concern the console screen alone.
RunResult runIn(const fs::path& dir, std::string_view answers) {
    RunOptions options;
    options.workDir = dir;
    options.mergeStandardError = false;
    return runPiped({binaryPath("coefgen").string()}, answers, options);
}

// The screen of the typical run, entries 8, c, 100, s and test.
std::string typicalTranscript() {
    // The whole output is compared with this text, so the blanks at line ends count too. Each
    // answer stands right after its prompt, because the program echoes piped input. A number keeps
    // a column for its sign and a blank behind it: 100 shows as "by  100 ". The figures follow
    // from 8 bits: -128 to 127 signed, 0 to 255 unsigned, and a 16-bit product, y(15 downto 0).
    return bannerText() +
           crlfLines({
               kOperandPrompt + "8",
               "",
               kStylePrompt + "c",
               "",
               "Enter the coefficient as a positive or negative decimal integer",
               " in the range -128  to 127 .",
               kCoefficientPrompt + "100",
               "",
               "The data input of 8 bits can be used to represent values",
               "in the range -128  to 127 using 2's complement, or unsigned positive",
               "integers in the range 0 to 255 .",
               "",
               kModePrompt + "s",
               "",
               kRule,
               "",
               "            Multiplier requested",
               "            --------------------",
               "",
               "An 8 bit 2's complement multiplication by  100 ",
               "where the input data is also a 2's complement signed value.",
               "The module is completely combinatorial.",
               "",
               "",
               kRule,
               "",
               kNamePrompt + "test",
               "",
               "Generating EDN file TEST.EDN......",
               "",
               "File complete",
               "",
               "",
               "",
               "                 RPM Details",
               "",
               "       * *             * indicates occupied CLB.",
               "       * * ",
               "       * *             12 CLB (18 slices)",
               "       * * ",
               "       * *              Expected Performance 9ns (-5)",
               "       * * ",
               "",
               "              Connection details",
               "",
               "component TEST is",
               "   port (   x: in  std_logic_vector(7 downto 0);",
               "                y: out std_logic_vector(15 downto 0));",
               "   end component;",
               "",
               "",
           });
}

// The same answers with every kind of line end give the same screen and netlist.
TEST(TypicalRun, TranscriptAndNetlistWhateverTheLineEnds) {
    // LF, CR LF, CR alone, and the three mixed in one script. CR LF has to count as one line end:
    // if it counted as two, "8\r\n" would also give an empty answer to the style question, its
    // prompt would be repeated and the transcript would differ.
    const std::string answersByLineEnd[] = {
        "8\nc\n100\ns\ntest\n",
        "8\r\nc\r\n100\r\ns\r\ntest\r\n",
        "8\rc\r100\rs\rtest\r",
        "8\r\nc\r100\ns\r\ntest\r",
    };
    for (const std::string& answers : answersByLineEnd) {
        // A new folder for each script, so the netlist read below can only come from this run and
        // not from an earlier one.
        TemplateFolder folder;
        RunResult run = runIn(folder.path(), answers);
        EXPECT_EQ(run.output, typicalTranscript()) << answers;
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(readFile(folder / "TEST.EDN"), fixtureNetlist("TEST"));
    }
}

// A script may feed more than one run needs: the program leaves the rest unread.
TEST(TypicalRun, ReadsNoMoreInputThanItNeeds) {
    // Program and `cat` share one standard input, so `cat` prints just what the program left in
    // the pipe. A program that filled a read buffer beyond its last answer would swallow "next
    // run" as well.
    TemplateFolder folder;
    RunOptions options;
    options.workDir = folder.path();
    // With `sh -c`, the argument after the script becomes `$0`, here the program's path, so the
    // path needs no quoting inside the script. The program's own screen goes to /dev/null, which
    // leaves only the marker line and the rest of the input to compare.
    RunResult run = runPiped(
        {"/bin/sh", "-c", "\"$0\" >/dev/null; echo rest:; cat", binaryPath("coefgen").string()},
        "8\nc\n100\ns\ntest\nnext run\n", options);
    EXPECT_EQ(run.output, "rest:\nnext run\n");
}

// One script with at least one odd or refused entry. The answers must still lead to the end of the
// dialogue with the name TEST, since the test looks for TEST.EDN afterwards.
struct RefusalCase {
    std::string name;
    std::string answers;
    std::string screen;  // what the console shows around the refusal
    // Has to match the size and style finally accepted: a script that settles on 12 bits and c
    // needs KCM12C here.
    std::string templateName = "KCM8C";
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusalCase. Without it a failing case would be shown as raw bytes rather than by its name.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// The screen is searched for as a part of the output, so a case states only the lines around its
// refusal. The exit status and the netlist then show that the answers after the refusal reached
// the questions they were meant for.
TEST_P(Refusal, AsksAgainAndRunsToTheEnd) {
    const RefusalCase& c = GetParam();
    TemplateFolder folder(c.templateName);
    RunResult run = runIn(folder.path(), c.answers);
    EXPECT_NE(run.output.find(c.screen), std::string::npos) << run.output;
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(fs::exists(folder / "TEST.EDN"));
}

// The replies differ by kind of refusal. A size, style or mode that is not offered repeats the
// prompt alone. Text that is no number adds an empty line and "Redo from start", and a number too
// large for its type puts "Overflow" before that. A coefficient outside the range, such as 128 for
// 8 bits, repeats the range explanation too, while a malformed one repeats only its prompt. Some
// entries are accepted: 12.4 rounds to 12, an empty coefficient is 0, and quotes or a typed
// extension around the file name are dropped.
INSTANTIATE_TEST_SUITE_P(
    Dialogue, Refusal,
    ::testing::Values(
        RefusalCase{"OperandSizeNotOffered", "10\n0\n-8\n\n8\nc\n100\ns\ntest\n",
                    crlfLines({kOperandPrompt + "10", kOperandPrompt + "0", kOperandPrompt + "-8",
                               kOperandPrompt, kOperandPrompt + "8", "", kStylePrompt + "c"})},
        RefusalCase{
            "OperandSizeText", "abc\n8\nc\n100\ns\ntest\n",
            crlfLines({kOperandPrompt + "abc", "", "Redo from start", kOperandPrompt + "8"})},
        RefusalCase{"OperandSizeOverflow", "40000\n8\nc\n100\ns\ntest\n",
                    crlfLines({kOperandPrompt + "40000", "", "Overflow", "Redo from start",
                               kOperandPrompt + "8"})},
        // The operand size is read as a 16-bit number: -32768 and 32767 are numbers (not
        // offered), one beyond either end overflows.
        RefusalCase{"OperandSizeAtTheSixteenBitEdges",
                    "-32768\n32768\n-32769\n32767\n8\nc\n100\ns\ntest\n",
                    crlfLines({kOperandPrompt + "-32768", kOperandPrompt + "32768", "", "Overflow",
                               "Redo from start", kOperandPrompt + "-32769", "", "Overflow",
                               "Redo from start", kOperandPrompt + "32767", kOperandPrompt + "8"})},
        // 1E308 is a number, out of range; 1E309 is beyond what the reader holds, so it
        // is no number at all.
        RefusalCase{"CoefficientBeyondTheReader", "8\nc\n1E308\n1E309\n100\ns\ntest\n",
                    crlfLines({kCoefficientPrompt + "1E308", "", "Overflow", "Redo from start",
                               kCoefficientPrompt + "1E309", "", "Redo from start",
                               kCoefficientPrompt + "100", ""})},
        RefusalCase{"OperandSizeRoundedDown", "12.4\nc\n100\ns\ntest\n",
                    "A 12 bit 2's complement multiplication by  100 \r\n", "KCM12C"},
        RefusalCase{"StyleNotOffered", "8\ncomb\nCR\n\n r \n100\ns\ntest\n",
                    crlfLines({kStylePrompt + "comb", kStylePrompt + "CR", kStylePrompt,
                               kStylePrompt + " r ", "",
                               "Enter the coefficient as a positive or negative decimal integer"}),
                    "KCM8R"},
        RefusalCase{"CoefficientOutOfRange", "8\nc\n128\n-129\n127\ns\ntest\n",
                    crlfLines({kCoefficientPrompt + "128",
                               "Enter the coefficient as a positive or negative decimal integer",
                               " in the range -128  to 127 .", kCoefficientPrompt + "-129",
                               "Enter the coefficient as a positive or negative decimal integer",
                               " in the range -128  to 127 .", kCoefficientPrompt + "127", ""})},
        RefusalCase{
            "CoefficientMalformedRepeatsOnlyThePrompt", "8\nc\n1,5\n\ns\ntest\n",
            crlfLines({kCoefficientPrompt + "1,5", "", "Redo from start", kCoefficientPrompt, "",
                       "The data input of 8 bits can be used "
                       "to represent values"})},
        RefusalCase{"EmptyCoefficientIsZero", "8\nc\n\ns\ntest\n",
                    "An 8 bit 2's complement multiplication by  0 \r\n"},
        RefusalCase{
            "InputModeNotOffered", "8\nr\n-5\nx\nsu\nu\ntest\n",
            crlfLines({kModePrompt + "x", kModePrompt + "su", kModePrompt + "u", "", kRule, "",
                       "            Multiplier requested", "            --------------------", "",
                       "An 8 bit 2's complement multiplication by -5 ",
                       "where the input data is treated as an unsigned positive integer "
                       "value.",
                       "The module is pipelined using 2 stages."}),
            "KCM8R"},
        RefusalCase{"FileNameTooLong", "8\nc\n100\ns\nabcdefghi\ntest\n",
                    crlfLines({kNamePrompt + "abcdefghi", "Name must be less than 8 characters",
                               kNamePrompt + "test", "", "Generating EDN file TEST.EDN......"})},
        RefusalCase{"FileNameWithItsExtension", "8\nc\n100\ns\nTest.Edn\n",
                    "Generating EDN file TEST.EDN......\r\n"},
        // An entry holds 255 characters; the rest of a longer line is dropped.
        RefusalCase{"OverlongLine", "8\nc\n100\ns\n" + std::string(300, 'a') + "\ntest\n",
                    crlfLines({kNamePrompt + std::string(255, 'a'),
                               "Name must be less than 8 characters", kNamePrompt + "test"})},
        RefusalCase{"QuotedFileName", "8\nc\n100\ns\n\"test\"\n",
                    "Generating EDN file TEST.EDN......\r\n"}));

// The fixture folder holds the template of each case's request.
TEST(TemplateChoice, TwentyBitsAskNoStyle) {
    // The script has no style entry: after 20 the next answer is already the coefficient. It is
    // the lowest one allowed, -524288, which is -2 to the power 19.
    TemplateFolder folder("KCM20R");
    RunResult run = runIn(folder.path(), "20\n-524288\nu\nm20\n");
    EXPECT_NE(run.output.find(crlfLines({kOperandPrompt + "20", "",
                                         "The 20 bit KCM is currently restricted to "
                                         "Register-Pipelined",
                                         "",
                                         "Enter the coefficient as a positive or negative "
                                         "decimal integer",
                                         " in the range -524288  to 524287 ."})),
              std::string::npos)
        << run.output;
    // The style prompt must be absent from the whole output, not just from the part matched above.
    EXPECT_EQ(run.output.find(kStylePrompt), std::string::npos);
    // The minus sign takes the column that stays blank for a positive number, hence one blank
    // after "by" here and two in the typical run.
    EXPECT_NE(run.output.find(crlfLines({"A 20 bit 2's complement multiplication by -524288 ",
                                         "where the input data is treated as an unsigned "
                                         "positive integer value.",
                                         "The module is pipelined using 4 stages."})),
              std::string::npos);
    EXPECT_NE(run.output.find("component M20 is\r\n"), std::string::npos);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(fs::exists(folder / "M20.EDN"));
}

TEST(TemplateChoice, EachRequestReadsItsOwnTemplate) {
    // The other two of the seven size and style pairs, 8 bits with c and 20 bits, have their own
    // tests above.
    const std::pair<std::string, std::string> cases[] = {
        {"8\nr\n", "KCM8R"},   {"12\nc\n", "KCM12C"}, {"12\nR\n", "KCM12R"},
        {"16\nc\n", "KCM16C"}, {"16\nr\n", "KCM16R"},
    };
    for (const auto& [sizeAndStyle, templateName] : cases) {
        TemplateFolder folder(templateName);
        // The pair's first two answers are completed with the same coefficient, mode and name:
        // "8\nr\n" becomes "8\nr\n100\ns\nres\n".
        RunResult run = runIn(folder.path(), sizeAndStyle + "100\ns\nres\n");
        EXPECT_EQ(run.exitStatus, 0) << templateName << run.output;
        // Eleven characters are the first line with its line end: nine for "(edif RES" and two for
        // CR LF. The template's own name has been replaced by the upper-cased file name.
        EXPECT_EQ(readFile(folder / "RES.EDN").substr(0, 11), "(edif RES\r\n") << templateName;
    }
}

// The output ends with exactly these bytes.
::testing::AssertionResult endsWith(const std::string& output, const std::string& ending) {
    // The length has to be tested first: with an output shorter than the ending, the unsigned
    // subtraction would wrap round and `compare` would throw instead of giving a failed assertion.
    if (output.size() >= ending.size() &&
        output.compare(output.size() - ending.size(), ending.size(), ending) == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "output does not end as expected:\n" << output;
}

// The report starts with an empty entry because the error comes while the cursor stands behind a
// prompt: that line end closes the prompt's line. The number has a blank on either side, so 62
// shows as "=  62 ".
std::string unexpectedErrorReport(int number) {
    return crlfLines({"", "err number =  " + std::to_string(number) + " ",
                      "I did not expect this to happen!",
                      "Please could you tell me what you did to make this happen stating",
                      "the version number of COEFGEN. Send your details to:-", "", "    Tobin Wrey",
                      "    Quillon Ltd", "", std::string("email: ") + COEFGEN_MAINTAINER_EMAIL});
}

struct EndOfInputCase {
    std::string answers;
    // The question at which the input runs out. The report must follow this prompt directly, with
    // nothing echoed between them.
    std::string lastPrompt;
};

// Input that runs out while an answer is awaited: error 62, the partial last line is
// neither echoed nor used, and no netlist is written.
TEST(ErrorTrap, EndOfInputAtEveryQuestion) {
    // Two scripts stop in the middle of a line: "8" without a line end still counts as no answer
    // to the first question, and "tes" as none to the last.
    const EndOfInputCase cases[] = {
        {"", kOperandPrompt},
        {"8", kOperandPrompt},
        {"8\n", kStylePrompt},
        {"8\nc\n", kCoefficientPrompt},
        {"8\nc\n100\n", kModePrompt},
        {"8\nc\n100\ns\n", kNamePrompt},
        {"8\nc\n100\ns\ntes", kNamePrompt},
    };
    for (const EndOfInputCase& c : cases) {
        TemplateFolder folder;
        RunResult run = runIn(folder.path(), c.answers);
        std::string ending = c.lastPrompt + unexpectedErrorReport(62);
        EXPECT_TRUE(endsWith(run.output, ending)) << c.answers;
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_FALSE(fs::exists(folder / "TEST.EDN"));
    }
}

// Here descriptor 0 is not open at all, unlike the empty pipe in the first case above. Both must
// end in the same way, and this time the entire output is compared, banner included.
TEST(ErrorTrap, NoStandardInputAtAll) {
    TemplateFolder folder;
    RunOptions options;
    options.workDir = folder.path();
    options.closeStandardInput = true;
    RunResult run = runPiped({binaryPath("coefgen").string()}, "", options);
    EXPECT_EQ(run.output, bannerText() + kOperandPrompt + unexpectedErrorReport(62));
    EXPECT_EQ(run.exitStatus, 1);
}

// An empty answer becomes .EDN, which the file system refuses: error 64 after the
// announcement, and no file.
TEST(ErrorTrap, RefusedOutputNameIsReportedWithItsNumber) {
    TemplateFolder folder;
    RunResult run = runIn(folder.path(), "8\nc\n100\ns\n\n");
    std::string ending = crlfLines({kNamePrompt, "", "Generating EDN file .EDN......", ""}) +
                         unexpectedErrorReport(64);
    EXPECT_TRUE(endsWith(run.output, ending));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_FALSE(fs::exists(folder / ".EDN"));
}

// No template in the working folder nor beside the program (a copy of it in a folder
// of its own): the missing-template report, and an existing netlist stays untouched.
TEST(ErrorTrap, MissingTemplateLeavesTheOutputFileAlone) {
    // Two folders, because the program looks for a template in its working folder and beside its
    // own binary. The build's binary has the real templates next to it, so running it in place
    // would find KCM16C.
    TempDir programDir;
    TempDir workDir;
    // `copy_file` carries the permissions over, so the copy can be executed.
    fs::copy_file(binaryPath("coefgen"), programDir / "coefgen");
    // Old contents make an early opening visible: if the output were opened for writing before the
    // template is found, this text would be gone.
    writeFile(workDir / "TEST.EDN", "old netlist\r\n");
    RunOptions options;
    options.workDir = workDir.path();
    options.mergeStandardError = false;
    RunResult run = runPiped({(programDir / "coefgen").string()}, "16\nc\n100\ns\ntest\n", options);
    std::string ending =
        crlfLines({"Generating EDN file TEST.EDN......", "", "",
                   "ERROR - Could not locate data file called 'KCM16C.KCM'.",
                   "        Please check that the KCM files are avaialble to COEFGEN.", ""});
    EXPECT_TRUE(endsWith(run.output, ending));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(readFile(workDir / "TEST.EDN"), "old netlist\r\n");
}

// The output file's last buffer cannot be written out when the trap closes it: the
// default error report follows the trap's own report.
TEST(ErrorTrap, FailureWhileTheTrapRunsGivesTheDefaultReport) {
    TempDir folder;
    // The second line lacks the quote after "string", so the run fails with error 5 while the
    // netlist is being made and the first line is already on its way to the output.
    writeFile(folder / "KCM8C.KCM", "A KCM8C\nINIT (string x\n");
    // Opening /dev/full for writing works, but each write to it fails with "no space left". The
    // failure therefore shows up only when buffered text is written out, here at the close inside
    // the trap.
    fs::create_symlink("/dev/full", folder / "TEST.EDN");
    RunResult run = runIn(folder.path(), "8\nc\n100\ns\ntest\n");
    std::string report = unexpectedErrorReport(5);
    std::size_t at = run.output.find(report);
    // The position is used for the `substr` below, so the test must stop here if the report is
    // missing.
    ASSERT_NE(at, std::string::npos) << run.output;
    std::string rest = run.output.substr(at + report.size());
    // `regex_match` has to cover all of the rest, so nothing may follow the second report. File
    // and line number are left open, so that moving code in the program does not break the test.
    EXPECT_TRUE(std::regex_match(
        rest, std::regex("\r\nDisk full in module COEFGEN at [A-Za-z_]+\\.cpp:[0-9]+\r\n")))
        << rest;
    EXPECT_EQ(run.exitStatus, 1);
}

// Reads what the program writes until `needle` shows or it closes its output.
bool readUntil(int fd, std::string& output, std::string_view needle) {
    // An empty needle means "read to the end". It needs its own test, because `find` with an empty
    // string succeeds at once and the loop would never read. The search runs over everything
    // collected so far, so a needle split between two reads is still found.
    while (needle.empty() || output.find(needle) == std::string::npos) {
        pollfd ready{fd, POLLIN, 0};
        // The ten seconds apply to each wait, not to the whole call. Both a timeout (0) and an
        // error (-1) give false, also when reading to the end.
        if (poll(&ready, 1, 10000) <= 0) {
            return false;
        }
        char buffer[4096];
        ssize_t got = read(fd, buffer, sizeof buffer);
        // The program has closed its output or the read failed. That is the wanted result only if
        // no needle was asked for.
        if (got <= 0) {
            return needle.empty();
        }
        output.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

// Ctrl+C from outside while a piped answer is awaited: "*Break*" after the prompt, no
// key wait (the input is no console), status 130.
TEST(Break, InterruptWhilePipedInputIsAwaited) {
    // Done with `fork` and two pipes instead of `runPiped`, because the test needs the process id
    // for the signal and must hold the program's input open while it waits.
    TemplateFolder folder;
    std::string program = binaryPath("coefgen").string();
    int toProgram[2];
    int fromProgram[2];
    ASSERT_EQ(pipe(toProgram), 0);
    ASSERT_EQ(pipe(fromProgram), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(toProgram[0], 0);
        dup2(fromProgram[1], 1);
        // After `dup2` the child needs none of the four originals. A copy of toProgram[1] left
        // open in the program would keep its own input from ever ending.
        for (int fd : {toProgram[0], toProgram[1], fromProgram[0], fromProgram[1]}) {
            close(fd);
        }
        if (chdir(folder.path().c_str()) == 0) {
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        }
        // Reached only if `chdir` or `execl` failed. `_exit` skips the exit handlers and buffers
        // inherited from the test program, and 127 cannot be taken for the expected 130.
        _exit(127);
    }
    close(toProgram[0]);
    // While the parent held this write end, reading to the end below could never see the output
    // close.
    close(fromProgram[1]);
    // Answers the size only. The pipe stays open, so the program waits at the style question
    // instead of meeting the end of input.
    ASSERT_EQ(write(toProgram[1], "8\n", 2), 2);
    std::string output;
    // The signal must not be sent before this prompt shows: the break has to arrive while an
    // answer is awaited, and the final check expects it right behind the prompt.
    EXPECT_TRUE(readUntil(fromProgram[0], output, kStylePrompt)) << output;
    kill(pid, SIGINT);
    // The result is not looked at: if the program hangs, the loop below deals with it.
    readUntil(fromProgram[0], output, "");
    int status = 0;
    // `waitpid` gives 0 while the program still runs. After 100 pauses of 50 ms, about five
    // seconds, it is killed, and the loop goes on until the process is collected, so none is left
    // behind.
    for (int tries = 0; waitpid(pid, &status, WNOHANG) == 0; ++tries) {
        if (tries == 100) {
            kill(pid, SIGKILL);  // still waiting for input: the break was lost
        }
        usleep(50'000);
    }
    // Closed only once the program is gone: closing it earlier would end its input, and the
    // end-of-input report could take the place of the break.
    close(toProgram[1]);
    close(fromProgram[0]);
    // The program has to catch the signal and exit by itself. Death by SIGINT, or by the SIGKILL
    // above, fails here. The status 130 is 128 plus 2, the number of SIGINT.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_TRUE(endsWith(output, kStylePrompt + "*Break*\r\n"));
}

}  // namespace
}  // namespace coefgen::test
