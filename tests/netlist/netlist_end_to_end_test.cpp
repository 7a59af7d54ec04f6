// Generation through the real program: its answers piped in or typed at a terminal, its
// files in a temporary folder. The program is copied into that folder, so the only
// templates it can find are the ones a test writes there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/dialogue.h"
#include "support/process.h"
#include "tables/tables.h"

namespace coefgen {
namespace {

namespace fs = std::filesystem;
using test::ProcessState;
using test::readFile;
using test::RunOptions;
using test::runPiped;
using test::TempDir;
using test::writeFile;

constexpr std::string_view kAnswers = "8\nc\n100\ns\ntest\n";

const std::vector<std::string> kTemplateLines = {
    "(edif KCM8C",
    "  (library DESIGN (cell KCM8C (view NETLIST (contents",
    "    (instance T1B4 (property INIT (string \"0104\")))",
    "    (instance T2B9 (property INIT (string \"0209\")))",
    "    (instance FIXED (property INIT (string \"00FF\")))))))",
    "  (design KCM8C (cellRef KCM8C (libraryRef DESIGN))))",
};

std::string joined(const std::vector<std::string>& lines, std::string_view lineEnd) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += lineEnd;
    }
    return text;
}

std::string expectedNetlist() {
    const ProductTables tables = buildProductTables(8, 100, true);
    return joined(
        {
            "(edif TEST",
            "  (library DESIGN (cell TEST (view NETLIST (contents",
            "    (instance T1B4 (property INIT (string \"" + tables.nibbleWords[4] + "\")))",
            "    (instance T2B9 (property INIT (string \"" + tables.topWords[9] + "\")))",
            "    (instance FIXED (property INIT (string \"00FF\")))))))",
            "  (design TEST (cellRef KCM8C (libraryRef DESIGN))))",
        },
        "\r\n");
}

class EndToEnd : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(dir_ / "bin");
        fs::copy_file(test::binaryPath("coefgen"), program());
    }

    fs::path program() const { return dir_ / "bin" / "coefgen"; }
    void writeTemplate() { writeFile(dir_ / "KCM8C.KCM", joined(kTemplateLines, "\n")); }

    test::RunResult run(std::string_view answers) {
        RunOptions options;
        options.workDir = dir_.path();
        return runPiped({program().string()}, answers, options);
    }

    static void expectUnexpectedErrorReport(const test::RunResult& result, int number) {
        EXPECT_NE(result.output.find("err number =  " + std::to_string(number) + " "),
                  std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find("I did not expect this to happen!"), std::string::npos);
        EXPECT_EQ(result.output.find("File complete"), std::string::npos);
        EXPECT_EQ(result.exitStatus, 1);
    }

    TempDir dir_;
};

TEST_F(EndToEnd, GeneratesTheNetlist) {
    writeTemplate();
    const auto result = run(kAnswers);
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find("Generating EDN file TEST.EDN"), std::string::npos);
    EXPECT_NE(result.output.find("File complete"), std::string::npos);
    EXPECT_EQ(readFile(dir_ / "TEST.EDN"), expectedNetlist());
}

TEST_F(EndToEnd, MissingTemplateLeavesTheOutputUntouched) {
    writeFile(dir_ / "TEST.EDN", "earlier netlist\r\n");
    const auto result = run(kAnswers);
    EXPECT_NE(result.output.find("ERROR - Could not locate data file called 'KCM8C.KCM'."),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("        Please check that the KCM files are avaialble to "
                                 "COEFGEN."),
              std::string::npos);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(readFile(dir_ / "TEST.EDN"), "earlier netlist\r\n");
}

TEST_F(EndToEnd, EmptyTemplateLeavesAnEmptyOutput) {
    writeFile(dir_ / "KCM8C.KCM", "");
    writeFile(dir_ / "TEST.EDN", "longer earlier netlist\r\n");
    expectUnexpectedErrorReport(run(kAnswers), 62);
    EXPECT_EQ(readFile(dir_ / "TEST.EDN"), "");
}

TEST_F(EndToEnd, AtATerminal) {
    writeTemplate();
    test::PtySession session({program().string()}, dir_.path());
    // All answers typed ahead, before the program asks for the first.
    session.send("8\rc\r100\rs\rtest\r");
    ASSERT_TRUE(session.waitFor("File complete")) << session.output();
    EXPECT_EQ(session.waitExit(), 0);
    EXPECT_EQ(readFile(dir_ / "TEST.EDN"), expectedNetlist());
}

// A template that is a pipe stands for a long generation: the program waits for more of
// it when Ctrl+C comes, and must end at once with every line so far in the output.
TEST_F(EndToEnd, BreakDuringGeneration) {
    ASSERT_EQ(::mkfifo((dir_ / "KCM8C.KCM").c_str(), 0644), 0);
    const int pipe = ::open((dir_ / "KCM8C.KCM").c_str(), O_RDWR);
    ASSERT_GE(pipe, 0);
    test::PtySession session({program().string()}, dir_.path());
    ASSERT_TRUE(test::sendAnswers(session, test::typicalAnswers("test\r")));
    ASSERT_TRUE(session.waitFor("Generating EDN file TEST.EDN")) << session.output();
    const std::string lines = "(edif KCM8C\n(property INIT (string \"0104\"))\n";
    ASSERT_EQ(::write(pipe, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    // Both lines taken, the program waits in a read of the template for more.
    ASSERT_TRUE(session.waitUntil([&] {
        int unread = -1;
        return ::ioctl(pipe, FIONREAD, &unread) == 0 && unread == 0 &&
               session.processState().syscall == SYS_read;
    })) << session.output();
    session.send("\x03");
    EXPECT_TRUE(session.waitFor("*Break*")) << session.output();
    // Keys pressed before the key wait begins are discarded.
    EXPECT_TRUE(session.waitFor("Hit any key to return to system")) << session.output();
    ASSERT_TRUE(session.waitUntilWaitingForKey()) << session.output();
    session.send(" ");
    EXPECT_EQ(session.waitExit(), 130);
    ::close(pipe);
    const ProductTables tables = buildProductTables(8, 100, true);
    EXPECT_EQ(readFile(dir_ / "TEST.EDN"),
              "(edif TEST\r\n(property INIT (string \"" + tables.nibbleWords[4] + "\"))\r\n");
    EXPECT_EQ(session.output().find("File complete"), std::string::npos);
}

// An output that is a pipe nobody reads from: opening it waits, and Ctrl+C must break
// off that wait as it does any other, not be reported as a refused file.
TEST_F(EndToEnd, BreakWhileTheOutputWaitsToOpen) {
    writeTemplate();
    ASSERT_EQ(::mkfifo((dir_ / "TEST.EDN").c_str(), 0644), 0);
    test::PtySession session({program().string()}, dir_.path());
    ASSERT_TRUE(test::sendAnswers(session, test::typicalAnswers("test\r")));
    ASSERT_TRUE(session.waitFor("Generating EDN file TEST.EDN")) << session.output();
    ASSERT_TRUE(session.waitUntilBlockedIn(SYS_openat)) << session.output();
    session.send("\x03");
    EXPECT_TRUE(session.waitFor("*Break*")) << session.output();
    EXPECT_EQ(session.output().find("err number"), std::string::npos) << session.output();
    EXPECT_TRUE(session.waitFor("Hit any key to return to system")) << session.output();
    ASSERT_TRUE(session.waitUntilWaitingForKey()) << session.output();
    session.send(" ");
    EXPECT_EQ(session.waitExit(), 130);
}

// The output a pipe that nobody empties: Ctrl+C comes while the program waits to write.
// What reaches the pipe must be the netlist's beginning, nothing written twice.
TEST_F(EndToEnd, BreakWhileWritingWritesNothingTwice) {
    std::vector<std::string> lines;
    for (int i = 0; i < 40000; ++i) {
        lines.push_back("(instance LUT_" + std::to_string(i) +
                        " (property INIT (string \"0104\")))");
    }
    writeFile(dir_ / "KCM8C.KCM", joined(lines, "\n"));
    ASSERT_EQ(::mkfifo((dir_ / "TEST.EDN").c_str(), 0644), 0);
    const int pipe = ::open((dir_ / "TEST.EDN").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(pipe, 0);
    std::string received;
    const auto drainPipe = [&] {
        char chunk[65536];
        for (ssize_t count; (count = ::read(pipe, chunk, sizeof chunk)) > 0;) {
            received.append(chunk, static_cast<std::size_t>(count));
        }
    };

    test::PtySession session({program().string()}, dir_.path());
    ASSERT_TRUE(test::sendAnswers(session, test::typicalAnswers("test\r")));
    ASSERT_TRUE(session.waitFor("Generating EDN file TEST.EDN")) << session.output();
    // With the pipe full, a little room lets a write get part of the way before a
    // Ctrl+C ends it; the next write then waits with nothing written, and a further
    // Ctrl+C breaks it off with part of the buffer already out.
    const int capacity = ::fcntl(pipe, F_GETPIPE_SZ);
    const auto writerWaitsOnAFullPipe = [&] {
        int unread = -1;
        const ProcessState now = session.processState();
        return ::ioctl(pipe, FIONREAD, &unread) == 0 && unread == capacity && now.state == 'S' &&
               now.syscall == SYS_write && now.arguments[0] != STDOUT_FILENO;
    };
    ASSERT_TRUE(session.waitUntil(writerWaitsOnAFullPipe)) << session.output();
    char room[8192];
    ASSERT_EQ(::read(pipe, room, sizeof room), static_cast<ssize_t>(sizeof room));
    received.append(room, sizeof room);
    const auto broken = [&] { return session.output().find("*Break*") != std::string::npos; };
    for (int i = 0; i < 5 && !broken(); ++i) {
        ProcessState blocked;
        ASSERT_TRUE(session.waitUntil([&] {
            blocked = session.processState();
            return broken() || writerWaitsOnAFullPipe();
        })) << session.output();
        if (broken()) {
            break;
        }
        session.send("\x03");
        // Taken once the program has left that very write: ended, or writing the rest.
        ASSERT_TRUE(session.waitUntil([&] {
            const ProcessState now = session.processState();
            return broken() || now.syscall != SYS_write ||
                   now.arguments[1] != blocked.arguments[1] ||
                   now.arguments[2] != blocked.arguments[2];
        })) << session.output();
    }
    // What is left of the netlist may still be going out: the pipe is emptied meanwhile.
    ASSERT_TRUE(session.waitUntil([&] {
        drainPipe();
        return broken();
    })) << session.output();
    // Keys pressed before the key wait begins are discarded.
    ASSERT_TRUE(session.waitUntil([&] {
        drainPipe();
        return session.output().find("Hit any key") != std::string::npos;
    })) << session.output();
    ASSERT_TRUE(session.waitUntilWaitingForKey()) << session.output();
    session.send(" ");
    ASSERT_TRUE(session.waitUntil([&] {
        drainPipe();
        return session.exited();
    }));
    EXPECT_EQ(session.waitExit(), 130);
    drainPipe();
    ::close(pipe);

    const ProductTables tables = buildProductTables(8, 100, true);
    std::vector<std::string> filled;
    for (int i = 0; i < 40000; ++i) {
        filled.push_back("(instance LUT_" + std::to_string(i) + " (property INIT (string \"" +
                         tables.nibbleWords[4] + "\")))");
    }
    const std::string netlist = joined(filled, "\r\n");
    EXPECT_GE(received.size(), 65536u);
    EXPECT_LT(received.size(), netlist.size()) << "the break came too late to show anything";
    EXPECT_TRUE(netlist.starts_with(received)) << "not the netlist's beginning";
}

}  // namespace
}  // namespace coefgen
