// Running the real binaries in tests: with piped input, or at a pseudo-terminal.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace coefgen::test {

// The folder of the built programs and templates, from the environment variable
// COEFGEN_BIN_DIR that CTest sets.
std::filesystem::path binaryDir();
std::filesystem::path binaryPath(std::string_view program);

struct RunResult {
    std::string output;   // standard output (and standard error when merged)
    int exitStatus = -1;  // -1 when ended by a signal
    int signal = 0;
    bool timedOut = false;
};

struct RunOptions {
    std::filesystem::path workDir;  // empty: the current folder
    bool mergeStandardError = true;
    bool closeStandardInput = false;            // give no standard input at all
    std::vector<std::string> extraEnvironment;  // NAME=value
    std::chrono::milliseconds timeout{20000};
};

// Runs argv[0] with `input` on a pipe as standard input, standard output on a pipe.
RunResult runPiped(const std::vector<std::string>& argv, std::string_view input,
                   const RunOptions& options = {});

// A program on the slave side of a pseudo-terminal, as a designer would run it.
class PtySession {
  public:
    PtySession(const std::vector<std::string>& argv, const std::filesystem::path& workDir = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    void send(std::string_view bytes);
    // Reads until the accumulated output contains `needle` (true) or the time is up.
    bool waitFor(std::string_view needle,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    // The same, looking only at what arrived after the last send.
    bool waitForReply(std::string_view needle,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    // Reads whatever arrives within the time.
    void drain(std::chrono::milliseconds timeout);
    const std::string& output() const { return output_; }
    // Waits for the program to end; returns its exit status, -1 for a signal.
    int waitExit(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    int signal() const { return signal_; }
    pid_t pid() const { return pid_; }
    // The terminal's settings as seen from the master side now.
    termios terminalSettings() const;
    // The settings the terminal had when the program was started.
    const termios& initialSettings() const { return initial_; }

  private:
    bool readUntil(std::size_t from, std::string_view needle, std::chrono::milliseconds timeout);

    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    int signal_ = 0;
    std::string output_;
    std::size_t sentAt_ = 0;  // the output's length when bytes were last sent
    termios initial_{};
};

// A fresh folder that is removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view bytes);

// Lines of text joined with CR LF, each line ended.
std::string crlfLines(const std::vector<std::string>& lines);

}  // namespace coefgen::test
