// Running the real binaries in tests: with piped input, or at a pseudo-terminal.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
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
    bool closeStandardInput = false;  // give no standard input at all
    bool outputClosed = false;        // standard output a pipe whose reading end is closed
    std::vector<std::string> extraEnvironment;  // NAME=value
    std::chrono::milliseconds timeout{20000};
};

// Runs argv[0] with `input` on a pipe as standard input, standard output on a pipe.
RunResult runPiped(const std::vector<std::string>& argv, std::string_view input,
                   const RunOptions& options = {});

// How a program is started at a pseudo-terminal.
struct PtyOptions {
    std::filesystem::path workDir;  // empty: the current folder
    unsigned short rows = 25;
    unsigned short columns = 80;      // what the terminal reports; 0 as some terminals do
    std::vector<int> ignoredSignals;  // ignored from the start, as nohup or a shell does
    // Non-empty: standard output goes to this file, or standard input comes from it,
    // instead of the terminal.
    std::filesystem::path standardOutput;
    std::filesystem::path standardInput;
    // Run as a shell with job control runs a command: in a process group of its own in
    // the terminal's foreground, below a session leader that waits for it. Only such a
    // job can be stopped; the kernel drops SIGTSTP for a session leader's own group.
    bool asJob = false;
};

// Where the program is inside the kernel, from /proc/PID/stat and /proc/PID/syscall.
struct ProcessState {
    char state = '?';   // R running, S sleeping, T stopped, Z ended, '?' gone
    long syscall = -1;  // the call it is blocked in; -1 while running or unknown
    unsigned long arguments[6] = {};
};

// A program on the slave side of a pseudo-terminal, as a designer would run it. Every
// wait reads the terminal's output meanwhile and ends on what it waits for, never after
// a fixed time; it gives up at a generous deadline, or once the program has ended.
class PtySession {
  public:
    PtySession(const std::vector<std::string>& argv, const std::filesystem::path& workDir = {});
    PtySession(const std::vector<std::string>& argv, const PtyOptions& options);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    static constexpr std::chrono::milliseconds kDeadline{30000};

    void send(std::string_view bytes);
    // Reads until the accumulated output contains `needle` (true) or the time is up.
    bool waitFor(std::string_view needle, std::chrono::milliseconds timeout = kDeadline);
    // The same, looking only at what arrived after the last send.
    bool waitForReply(std::string_view needle, std::chrono::milliseconds timeout = kDeadline);
    // Reads until `condition` holds (true) or the time is up; it is tested again
    // whenever output arrives and every few milliseconds. Gives up early once the
    // program has ended and all its output is read.
    bool waitUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds timeout = kDeadline);
    // Waits until the program sits waiting for a key: blocked in a wait for input with
    // no deadline, every byte sent taken, and all it wrote read.
    bool waitUntilWaitingForKey(std::chrono::milliseconds timeout = kDeadline);
    // Waits until the program is stopped (job control).
    bool waitUntilStopped(std::chrono::milliseconds timeout = kDeadline);
    // Waits until the program is blocked in the system call `number` (SYS_openat, ...).
    bool waitUntilBlockedIn(long number, std::chrono::milliseconds timeout = kDeadline);
    const std::string& output() const { return output_; }
    // Waits for the program to end; returns its exit status, -1 for a signal, -2 when it
    // is still running at the deadline. Reads all it wrote before it ended.
    int waitExit(std::chrono::milliseconds timeout = kDeadline);
    // Reaps the program if it has ended, without waiting.
    bool exited();
    int signal() const { return signal_; }
    pid_t pid() const { return pid_; }
    ProcessState processState() const;
    // The terminal's settings as seen from the master side now.
    termios terminalSettings() const;
    // The settings the terminal had before the program was started.
    const termios& initialSettings() const { return initial_; }

  private:
    // Reads whatever has arrived, without waiting.
    void readAvailable();
    // Bytes sent that the program has not read yet.
    int unreadInput() const;
    bool readFor(int timeoutMs);
    bool readUntil(std::size_t from, std::string_view needle, std::chrono::milliseconds timeout);

    int master_ = -1;
    pid_t pid_ = -1;    // the program
    pid_t child_ = -1;  // the process this one waits for: the program or its session leader
    bool reaped_ = false;
    int status_ = 0;
    int signal_ = 0;
    std::string output_;
    std::size_t sentAt_ = 0;  // the output's length when bytes were last sent
    bool hungUp_ = false;     // the program's side of the terminal is closed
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
