// The output file as the host makes it: its permissions, and an output name that is a
// program running at the time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e/e2e_support.h"
#include "support/process.h"

namespace coefgen::test {
namespace {

namespace fs = std::filesystem;

struct UmaskCase {
    const char* name;
    mode_t umask;
    mode_t mode;
};

class CreatedNetlist : public ::testing::TestWithParam<UmaskCase> {};
using test::PrintTo;

// A new netlist is made for reading and writing by all (0666), less the umask.
TEST_P(CreatedNetlist, HasThePermissionsTheUmaskLeaves) {
    const UmaskCase& c = GetParam();
    TempDir folder;
    const mode_t previous = ::umask(c.umask);  // the program inherits it
    const RunResult run = runCoefgen(folder.path(), answersFor("res"));
    ::umask(previous);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    struct stat status {};
    ASSERT_EQ(::stat((folder / "RES.EDN").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.mode) << std::oct << (status.st_mode & 07777);
}

INSTANTIATE_TEST_SUITE_P(Umask, CreatedNetlist,
                         ::testing::Values(UmaskCase{"Group002", 002, 0664},
                                           UmaskCase{"Usual022", 022, 0644},
                                           UmaskCase{"Private077", 077, 0600},
                                           UmaskCase{"None000", 0, 0666}),
                         [](const auto& info) { return std::string(info.param.name); });

// A program started from a file, running until it is killed.
class RunningProgram {
  public:
    explicit RunningProgram(const fs::path& file) {
        pid_ = fork();
        if (pid_ == 0) {
            execl(file.c_str(), file.c_str(), "600", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~RunningProgram() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Waits until the process runs the file itself, not the test that forked it.
    bool waitUntilRunning(const fs::path& file) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const fs::path exe = "/proc/" + std::to_string(pid_) + "/exe";
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code error;
            if (fs::read_symlink(exe, error) == file) {
                return true;
            }
            std::this_thread::yield();
        }
        return false;
    }

  private:
    pid_t pid_ = -1;
};

// Writing to the file of a running program is refused (ETXTBSY): 70, like a file
// that is write-protected, and the program's file is left as it was.
TEST(OutputName, OfARunningProgramGivesSeventy) {
    TempDir folder;
    const fs::path program = fs::canonical(folder.path()) / "RES.EDN";
    fs::copy_file("/bin/sleep", program);
    fs::permissions(program, fs::perms::owner_all);
    const std::string before = readFile(program);
    RunningProgram running(program);
    ASSERT_TRUE(running.waitUntilRunning(program));

    const RunResult run = runCoefgen(folder.path(), answersFor("res"));

    EXPECT_TRUE(endsWith(run.output, failureAfterGenerating("RES.EDN", 70))) << run.output;
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(readFile(program) == before) << "the program's file was changed";
}

}  // namespace
}  // namespace coefgen::test
