#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "runtime/file_layer.h"
#include "runtime/interrupt.h"
#include "runtime/run_error.h"
#include "support/process.h"

namespace coefgen::files {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Turns a RunError into its number and gives 0 when the operation returns normally. Other
// exception types pass through to the caller.
template <typename Operation>
int errorOf(Operation operation) {
    try {
        operation();
    } catch (const RunError& failure) {
        return failure.number();
    }
    return 0;
}

std::string readAll(InputFile& file) {
    std::string bytes;
    // An empty view marks the end of the file. The bytes are copied before consume is called, so
    // no view is used after its bytes have been given up.
    for (std::string_view view = file.buffered(); !view.empty(); view = file.buffered()) {
        bytes += view;
        file.consume(view.size());
    }
    return bytes;
}

// The tests run in a fresh current directory and leave the register empty.
class FileLayer : public testing::Test {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
    }
    void TearDown() override {
        EXPECT_EQ(openFileCount(), 0u);
        while (openFileCount() != 0) {
            errorOf([] { closeAllFiles(); });
        }
        setOutputWriting(OutputWriting::kInPlace);
        clearBreakRequest();  // a break that one test noted never reaches the next
        fs::current_path(previous_);
    }

    // The names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // Destroyed with the fixture, after TearDown has already moved out of the folder.
    TempDir dir_;
    fs::path previous_;
};

TEST_F(FileLayer, TemplateIsLookedForHereThenBesideTheProgram) {
    // The folder of the test executable is shared by test processes running side by side; the
    // process number keeps their files apart.
    const std::string name = "LOOKUP" + std::to_string(getpid()) + ".KCM";
    const fs::path beside = fs::read_symlink("/proc/self/exe").parent_path() / name;
    writeFile(beside, "beside\n");
    // Removes the file even when an exception ends the test early, as dir_ cleans up only its own
    // folder.
    struct Cleanup {
        fs::path path;
        ~Cleanup() { fs::remove(path); }
    } cleanup{beside};

    // The current directory holds no such file yet, so only the program's folder can supply it.
    InputFile& fromProgramFolder = openTemplateFile(name);
    EXPECT_EQ(readAll(fromProgramFolder), "beside\n");
    close(fromProgramFolder);

    // Now both places have the name, and the content tells which one was opened.
    writeFile(dir_ / name, "here\n");
    InputFile& fromHere = openTemplateFile(name);
    EXPECT_EQ(readAll(fromHere), "here\n");
    close(fromHere);

    // The directory takes the place of the file here. The search must end at it with 75, although
    // a readable file still lies beside the program.
    fs::remove(dir_ / name);
    fs::create_directory(dir_ / name);
    EXPECT_EQ(errorOf([&] { openTemplateFile(name); }), 75) << "a directory is found, not read";
    EXPECT_EQ(errorOf([] { openTemplateFile("NOWHERE.KCM"); }), 53);
}

// A parent that is missing or is a plain file gives 76 with either separator, and a directory as
// the target gives 75. The long name has 304 bytes, more than the 255 that common Linux file
// systems allow for one component, and gives 64.
TEST_F(FileLayer, OutputCreationFailures) {
    writeFile(dir_ / "FILE.EDN", "x");
    fs::create_directory(dir_ / "DIR.EDN");
    const struct {
        std::string name;
        int error;
    } cases[] = {
        {"NODIR/X.EDN", 76},
        {"NODIR\\X.EDN", 76},
        {"FILE.EDN\\X.EDN", 76},
        {"DIR.EDN", 75},
        {std::string(300, 'N') + ".EDN", 64},
        {"C:X.EDN", 68},
        {"A.B.EDN", 64},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { createOutputFile(c.name); }), c.error) << c.name;
    }
    // This file stood as a directory in one of the refused names and must keep its one byte.
    EXPECT_EQ(readFile(dir_ / "FILE.EDN"), "x");
}

TEST_F(FileLayer, BackslashSeparatesDirectoriesAndUmaskApplies) {
    fs::create_directory(dir_ / "SUB");
    // Mask 027 takes writing from the group and everything from others, so a mode of 0666 would
    // end as 0640, the value checked below. The mask holds for the whole process and is put back
    // as soon as the file exists.
    const mode_t previousMask = ::umask(027);
    OutputFile& file = createOutputFile("SUB\\X.EDN");
    ::umask(previousMask);
    file.write("bytes");
    close(file);
    EXPECT_EQ(readFile(dir_ / "SUB" / "X.EDN"), "bytes");
    struct stat status {};
    ASSERT_EQ(::stat((dir_ / "SUB" / "X.EDN").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// Both links lead to the inode of the open template under another name, so comparing names would
// not find them out. The refusal has to come before an existing output is emptied, which is why
// the template is read back at the end.
TEST_F(FileLayer, OutputThatIsTheTemplateItselfIsRefused) {
    writeFile(dir_ / "T.KCM", "template\n");
    fs::create_symlink("T.KCM", dir_ / "SYMLINK.EDN");
    fs::create_hard_link(dir_ / "T.KCM", dir_ / "HARDLINK.EDN");
    InputFile& input = openTemplateFile("T.KCM");
    for (const char* name : {"SYMLINK.EDN", "HARDLINK.EDN"}) {
        EXPECT_EQ(errorOf([&] { createOutputFile(name); }), 75) << name;
    }
    close(input);
    EXPECT_EQ(readFile(dir_ / "T.KCM"), "template\n");
}

TEST_F(FileLayer, ExistingOutputIsEmptied) {
    // The old content is longer than the new, so bytes left over would show behind "new".
    writeFile(dir_ / "X.EDN", std::string(1000, 'o'));
    OutputFile& file = createOutputFile("X.EDN");
    file.write("new");
    close(file);
    EXPECT_EQ(readFile(dir_ / "X.EDN"), "new");
}

// Written whole, the output goes into ".X.EDN." and six letters or digits beside it; the
// name keeps the older file until close() renames the new one over it.
TEST_F(FileLayer, WholeOutputTakesTheNameOnceClosed) {
    setOutputWriting(OutputWriting::kWhole);
    writeFile(dir_ / "X.EDN", "older");
    OutputFile& file = createOutputFile("X.EDN");
    file.write(std::string(3 * kBufferSize, 'n'));

    const std::vector<std::string> meanwhile = names();
    ASSERT_EQ(meanwhile.size(), 2u);
    EXPECT_TRUE(std::regex_match(meanwhile[0], std::regex(R"(\.X\.EDN\.[0-9A-Za-z]{6})")))
        << meanwhile[0];
    EXPECT_EQ(readFile(dir_ / "X.EDN"), "older");
    close(file);
    EXPECT_EQ(names(), std::vector<std::string>{"X.EDN"});
    EXPECT_TRUE(readFile(dir_ / "X.EDN") == std::string(3 * kBufferSize, 'n'));
}

// Dropped unfinished at the end of a failed run, it leaves the older file and nothing
// else; a pipe or a device of the name is written through as in place.
TEST_F(FileLayer, WholeOutputDroppedOrWrittenThrough) {
    setOutputWriting(OutputWriting::kWhole);
    writeFile(dir_ / "X.EDN", "older");
    createOutputFile("X.EDN").write("unfinished");
    closeAllFiles();
    EXPECT_EQ(names(), std::vector<std::string>{"X.EDN"});
    EXPECT_EQ(readFile(dir_ / "X.EDN"), "older");

    OutputFile& full = createOutputFile("/dev/full");
    full.write("pending");
    EXPECT_EQ(errorOf([&] { close(full); }), 61);
}

// The register closes oldest first, writing out what is pending; a file whose close
// fails is dropped before the failure travels, and the next call goes on with the rest.
TEST_F(FileLayer, CloseAllFilesDropsAFailingFileAndGoesOn) {
    writeFile(dir_ / "T.KCM", "t\n");
    InputFile& input = openTemplateFile("T.KCM");
    OutputFile& full = createOutputFile("/dev/full");
    OutputFile& later = createOutputFile("LATER.EDN");
    // Few enough bytes to stay in the buffer: /dev/full refuses them with ENOSPC only when the
    // file is closed.
    full.write("pending");
    later.write("kept");
    ASSERT_EQ(openFileCount(), 3u);
    (void)input;

    // The template closes well, /dev/full fails with 61 and is dropped, and LATER.EDN is left
    // over, hence the count of 1.
    EXPECT_EQ(errorOf([] { closeAllFiles(); }), 61);
    EXPECT_EQ(openFileCount(), 1u);
    EXPECT_EQ(readFile(dir_ / "LATER.EDN"), "") << "not yet reached";

    EXPECT_EQ(errorOf([] { closeAllFiles(); }), 0);
    EXPECT_EQ(openFileCount(), 0u);
    EXPECT_EQ(readFile(dir_ / "LATER.EDN"), "kept");
}

TEST_F(FileLayer, AFailedWriteIsNotMetAgainAtTheEnd) {
    OutputFile& full = createOutputFile("/dev/full");
    // Large enough that write has to send bytes out itself and meets the failure before any close.
    const std::string block(200 * 1024, 'b');
    EXPECT_EQ(errorOf([&] { full.write(block); }), 61);
    EXPECT_EQ(openFileCount(), 1u);
    // The file is still registered after the failed write, but closing it must not try the same
    // bytes again, which would give a second 61.
    EXPECT_EQ(errorOf([] { closeAllFiles(); }), 0);
}

TEST_F(FileLayer, NoFreeDescriptor) {
    writeFile(dir_ / "T.KCM", "t\n");
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &previous), 0);
    rlimit lowered = previous;
    // A low soft limit keeps the filling loop short. The hard limit stays as it was, so the old
    // soft limit can be set again afterwards.
    lowered.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    // The undefined-behaviour sanitizer checks a caught exception's type through its
    // cache, and a first miss needs a free descriptor: meet the type once beforehand.
    EXPECT_EQ(errorOf([] {
                  throw FileFailure(FileOperation::kOpenTemplate, err::kFileNotFound,
                                    SourceLocation::current());
              }),
              53);
    std::vector<int> spent;
    // Runs until open itself is refused, so that no descriptor below the limit is left free.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) {
        spent.push_back(fd);
    }
    // The numbers are only kept here and compared after the descriptors and the limit are back,
    // since reporting a failed check may need a descriptor too.
    const int templateError = errorOf([] { openTemplateFile("T.KCM"); });
    const int outputError = errorOf([] { createOutputFile("X.EDN"); });
    for (const int fd : spent) {
        ::close(fd);
    }
    ::setrlimit(RLIMIT_NOFILE, &previous);
    EXPECT_EQ(templateError, 53);
    EXPECT_EQ(outputError, 67);
}

void noteBreak(int) {
    noteBreakRequest();
}

// A write that Ctrl+C breaks off after part of the buffer has gone out: what is written
// at the end of the run must go on from there, not begin the buffer again. The output is
// a pipe with little room; a timer stands for the designer's Ctrl+C.
TEST_F(FileLayer, BrokenOffWriteGoesOnWhereItStopped) {
    ASSERT_EQ(::mkfifo((dir_ / "PIPE.EDN").c_str(), 0644), 0);
    // O_RDWR holds both ends of the FIFO, so creating the output need not wait for a reader.
    // O_NONBLOCK lets the reading loops below stop at an empty pipe.
    const int pipe = ::open((dir_ / "PIPE.EDN").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(pipe, 0);
    const std::string filler(60 * 1024, 'x');  // the pipe holds 64 KiB: 4 KiB of room
    ASSERT_EQ(::write(pipe, filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
    OutputFile& output = createOutputFile("PIPE.EDN");

    // Consecutive numbers ("0 1 2 ...") make each stretch of the data different, so a repeated or
    // lost piece shows in the comparison at the end. Three buffers are far more than the room left
    // in the pipe.
    std::string data;
    for (int i = 0; data.size() < 3 * kBufferSize; ++i) {
        data += std::to_string(i) + ' ';
    }
    struct sigaction action {};
    action.sa_handler = noteBreak;  // no SA_RESTART: the write comes back
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);
    // Repeats, because a single signal could come before the write is blocked and interrupt
    // nothing.
    itimerval every20ms{{0, 20000}, {0, 20000}};
    ::setitimer(ITIMER_REAL, &every20ms, nullptr);
    bool broken = false;
    try {
        output.write(data);
    } catch (const BreakRequest&) {
        broken = true;
    }
    itimerval stop{};
    ::setitimer(ITIMER_REAL, &stop, nullptr);
    ::sigaction(SIGALRM, &previous, nullptr);
    ASSERT_TRUE(broken);

    std::string received;
    std::atomic<bool> closed = false;
    // closeAllFiles blocks while the pipe is full, so another thread has to empty it meanwhile.
    // The poll limit of 10 ms lets that thread notice `closed` when no bytes come.
    std::thread reader([&] {
        char chunk[65536];
        while (!closed) {
            pollfd wanted{pipe, POLLIN, 0};
            ::poll(&wanted, 1, 10);
            for (ssize_t count; (count = ::read(pipe, chunk, sizeof chunk)) > 0;) {
                received.append(chunk, static_cast<std::size_t>(count));
            }
        }
    });
    closeAllFiles();
    closed = true;
    reader.join();
    // The reader may have left its loop before taking the last bytes, so the rest is collected
    // here.
    char chunk[65536];
    for (ssize_t count; (count = ::read(pipe, chunk, sizeof chunk)) > 0;) {
        received.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(pipe);

    const std::string stream = filler + data;
    // The break cut write short, and the tail of the data may never have reached the buffer. The
    // test therefore asks for an unbroken beginning with at least one buffer's worth behind the
    // filler, not for all of the data.
    EXPECT_GE(received.size(), filler.size() + kBufferSize);
    EXPECT_TRUE(stream.starts_with(received)) << "bytes written twice or lost in between";
}

// Must be a real handler: an ignored SIGALRM would not interrupt the open, and the default action
// would end the process.
void noteNothing(int) {}

// Either file can be a pipe whose other end nobody has opened yet, so that opening it
// waits. A signal that comes meanwhile is no failure of the file: without a break the
// open goes on waiting until the other end comes; with one, the run is broken off.
TEST_F(FileLayer, OpeningAPipeWaitsThroughSignalsAndEndsAtABreak) {
    ASSERT_EQ(::mkfifo((dir_ / "T.KCM").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir_ / "PIPE.EDN").c_str(), 0644), 0);
    // The operation has to catch its own exceptions; one that got out would skip the lines that
    // stop the timer and restore the handler.
    const auto withTimerSignals = [](void (*handler)(int), auto operation) {
        struct sigaction action {};
        action.sa_handler = handler;  // no SA_RESTART: the waiting open comes back
        struct sigaction previous {};
        ::sigaction(SIGALRM, &action, &previous);
        itimerval every20ms{{0, 20000}, {0, 20000}};
        ::setitimer(ITIMER_REAL, &every20ms, nullptr);
        operation();
        itimerval stop{};
        ::setitimer(ITIMER_REAL, &stop, nullptr);
        ::sigaction(SIGALRM, &previous, nullptr);
    };
    // The other ends open after a few signals have come, and stay open to the end.
    int writer = -1;
    int reader = -1;
    std::thread otherEnds([&] {
        ::usleep(150'000);
        // On Linux, O_RDWR opens a FIFO without waiting for the other end, so this thread cannot
        // hang if the template was given up.
        writer = ::open((dir_ / "T.KCM").c_str(), O_RDWR);
        (void)!::write(writer, "A\n", 2);
        ::usleep(150'000);
        // A non-blocking open for reading returns at once, with or without a writer.
        reader = ::open((dir_ / "PIPE.EDN").c_str(), O_RDONLY | O_NONBLOCK);
    });
    withTimerSignals(noteNothing, [&] {
        try {
            InputFile& input = openTemplateFile("T.KCM");
            OutputFile& output = createOutputFile("PIPE.EDN");
            EXPECT_EQ(input.buffered(), "A\n");
            close(input);
            close(output);
        } catch (const RunError& failure) {
            ADD_FAILURE() << "error " << failure.number();
            errorOf([] { closeAllFiles(); });
        }
    });
    otherEnds.join();
    ::close(writer);
    ::close(reader);

    // The other ends are closed again, so these opens would wait without end, and only the break
    // can finish them.
    for (const bool output : {false, true}) {
        bool broken = false;
        withTimerSignals(noteBreak, [&] {
            try {
                if (output) {
                    createOutputFile("PIPE.EDN");
                } else {
                    openTemplateFile("T.KCM");
                }
            } catch (const BreakRequest&) {
                broken = true;
            } catch (const RunError& failure) {
                ADD_FAILURE() << "error " << failure.number();
            }
        });
        // Cleared only once the timer is off, as further ticks may have noted the request again
        // after the exception.
        clearBreakRequest();
        EXPECT_TRUE(broken) << (output ? "output" : "template");
    }
}

// Host failures that no test can bring about on this machine, by the numbers they give.
TEST(HostFailureNumber, DeviceAndFileFailures) {
    using enum FileOperation;
    // The same host error can give different numbers by operation: ENOSPC is 67 while creating and
    // 61 while writing. EACCES gives 75 for all four operations.
    const struct {
        FileOperation operation;
        int hostError;
        ErrorNumber number;
    } cases[] = {
        {kOpenTemplate, EACCES, 75},
        {kOpenTemplate, EMFILE, 53},
        {kOpenTemplate, ENOMEDIUM, 71},
        {kOpenTemplate, EMEDIUMTYPE, 72},
        {kCreateOutput, ENOENT, 76},
        {kCreateOutput, EACCES, 75},
        {kCreateOutput, ENOSPC, 67},
        {kCreateOutput, EROFS, 70},
        {kCreateOutput, ENOMEDIUM, 71},
        {kCreateOutput, EMEDIUMTYPE, 72},
        {kRead, EIO, 57},
        {kRead, EACCES, 75},
        {kRead, ENOMEDIUM, 71},
        {kRead, EMEDIUMTYPE, 72},
        {kWrite, ENOSPC, 61},
        {kWrite, EROFS, 70},
        {kWrite, EIO, 57},
        {kWrite, EACCES, 75},
        {kWrite, ENOMEDIUM, 71},
        {kWrite, EMEDIUMTYPE, 72},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hostFailureNumber(c.operation, c.hostError), c.number)
            << "operation " << static_cast<int>(c.operation) << ", " << std::strerror(c.hostError);
    }
}

TEST(OutputNameError, NameRules) {
    // No value means that the name is accepted. "." and ".." pass as directories, while "..." and
    // "A..B" do not. "C:A+B.EDN" gives 64 and not 68, so a forbidden character outweighs the
    // drive. The literal with \x1f is split because a hex escape would take the following B as
    // another digit.
    const struct {
        std::string_view name;
        std::optional<ErrorNumber> error;
    } cases[] = {
        {"TEST.EDN", std::nullopt},
        {"SUB\\MULT.EDN", std::nullopt},
        {"SUB/MULT.EDN", std::nullopt},
        {"..\\X.EDN", std::nullopt},
        {".\\X.EDN", std::nullopt},
        {"/TMP/X.EDN", std::nullopt},
        {"SUB.D\\X.EDN", std::nullopt},
        {"\xe9T\xe9.EDN", std::nullopt},
        {"A.B.EDN", 64},
        {".EDN", 64},
        {"SUB\\.EDN", 64},
        {"A..B\\X.EDN", 64},
        {".HIDDEN\\X.EDN", 64},
        {"...\\X.EDN", 64},
        {"", 64},
        {"A\"B.EDN", 64},
        {"A+B.EDN", 64},
        {"A,B.EDN", 64},
        {"AB:C.EDN", 64},
        {"A;B.EDN", 64},
        {"A<B.EDN", 64},
        {"A=B.EDN", 64},
        {"A>B.EDN", 64},
        {"A[B.EDN", 64},
        {"A]B.EDN", 64},
        {"A|B.EDN", 64},
        {"A*B.EDN", 64},
        {"A?B.EDN", 64},
        {"A\x1f"
         "B.EDN",
         64},
        {"A\tB.EDN", 64},
        {":X.EDN", 64},
        {"1:X.EDN", 64},
        {"C:X.EDN", 68},
        {"c:SUB\\X.EDN", 68},
        {"C:A+B.EDN", 64},
        {"C:\\X.EDN", 68},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outputNameError(c.name), c.error) << '"' << c.name << '"';
    }
}

}  // namespace
}  // namespace coefgen::files
