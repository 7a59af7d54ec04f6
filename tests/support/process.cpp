/*
 * Runs programs as child processes, over pipes or at a pseudo-terminal, and gathers what they
 * write and how they end. Both ways fork, connect the descriptors and finish in execChild, which
 * reports its own failures as status 126 or 127. A terminal session keeps a growing output buffer
 * that its waits search, and goes on reading the terminal while it waits, so the program is not
 * held up by a full one. What the program is doing is learned from /proc, from the terminal's
 * input queue and from waitpid.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace coefgen::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path binaryDir() {
    const char* dir = std::getenv("COEFGEN_BIN_DIR");
    // An empty value counts as unset, since it would make program names relative to the current
    // directory.
    if (dir == nullptr || *dir == '\0') {
        throw std::runtime_error("COEFGEN_BIN_DIR is not set");
    }
    return dir;
}

fs::path binaryPath(std::string_view program) {
    return binaryDir() / program;
}

namespace {

// The pointers lead into the strings of `argv`, which must outlive them unchanged. The null
// pointer at the end is what execv needs to find the end of the list.
std::vector<char*> argvPointers(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const auto& arg : argv) {
        pointers.push_back(const_cast<char*>(arg.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The child starts as a shell would start it: every signal at its default action and
// none blocked (this test process ignores SIGPIPE), no core files.
void resetProcessState() {
    // SIGKILL and SIGSTOP refuse a new action, which does not matter as theirs is fixed. Ignored
    // signals and the signal mask would otherwise pass through execv into the program.
    for (int number = 1; number < NSIG; ++number) {
        ::signal(number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

// Does not return: 126 means that the folder could not be entered, 127 that execv failed. _exit
// skips the exit handlers and stream buffers copied from the test process, which must not run or
// be flushed a second time.
[[noreturn]] void execChild(const std::vector<std::string>& argv, const fs::path& workDir,
                            const std::vector<std::string>& extraEnvironment,
                            const std::vector<int>& ignoredSignals = {}) {
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) {
        _exit(126);
    }
    for (const auto& assignment : extraEnvironment) {
        // putenv keeps the pointer itself, so the string has to live until execv has copied the
        // environment.
        putenv(const_cast<char*>(assignment.c_str()));
    }
    resetProcessState();
    // Has to follow the reset, which would undo it; an ignored signal stays ignored across execv.
    for (int number : ignoredSignals) {
        ::signal(number, SIG_IGN);
    }
    auto pointers = argvPointers(argv);
    // No search through PATH takes place, and a relative path is resolved in the new working
    // folder.
    execv(pointers[0], pointers.data());
    _exit(127);
}

// Opens `path` as descriptor `target` in a child, or ends the child.
void redirect(const fs::path& path, int flags, int target) {
    int fd = open(path.c_str(), flags, 0644);
    if (fd < 0 || dup2(fd, target) < 0) {
        _exit(126);
    }
    close(fd);
}

// An exit with 3 gives status 3 and signal 0; an end by SIGKILL gives status -1 and signal 9.
void decodeStatus(int status, int& exitStatus, int& signalNumber) {
    if (WIFEXITED(status)) {
        exitStatus = WEXITSTATUS(status);
        signalNumber = 0;
    } else if (WIFSIGNALED(status)) {
        exitStatus = -1;
        signalNumber = WTERMSIG(status);
    }
}

int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Held at 0, because poll takes a negative limit as no limit at all.
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

// Writes and reads in one poll loop. Sending the whole input first could lock both sides, the
// program waiting on a full output pipe and the test on a full input pipe. One deadline covers the
// loop and the wait for the program's end.
RunResult runPiped(const std::vector<std::string>& argv, std::string_view input,
                   const RunOptions& options) {
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (options.outputClosed) {
        // Closed before the program exists, so not one of its writes can get through.
        close(fromChild[0]);
        fromChild[0] = -1;
    }
    pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        if (options.closeStandardInput) {
            close(toChild[0]);
            int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
        } else {
            dup2(toChild[0], 0);
        }
        dup2(fromChild[1], 1);
        if (options.mergeStandardError) {
            dup2(fromChild[1], 2);
        }
        // /dev/null may have been given the number freed above, in which case this closes the
        // spare copy; descriptor 0 stays open.
        close(toChild[0]);
        // If the child kept this end, it would never see the end of its own input.
        close(toChild[1]);
        if (fromChild[0] >= 0) {
            close(fromChild[0]);
        }
        close(fromChild[1]);
        execChild(argv, options.workDir, options.extraEnvironment);
    }
    close(toChild[0]);
    // With a writing end left open here, the read below would never report the end of the output.
    close(fromChild[1]);
    // A program that ends without reading its input would otherwise kill the test process; with
    // the signal ignored, write fails with EPIPE.
    signal(SIGPIPE, SIG_IGN);

    RunResult result;
    auto deadline = Clock::now() + options.timeout;
    std::size_t written = 0;
    int writeFd = toChild[1];
    if (input.empty()) {
        close(writeFd);
        writeFd = -1;
    } else {
        // poll promises room for some bytes only, and a blocking write of all the rest would wait
        // until the program had read enough.
        fcntl(writeFd, F_SETFL, O_NONBLOCK);
    }
    int readFd = fromChild[0];
    while (readFd >= 0 || writeFd >= 0) {
        pollfd fds[2];
        int count = 0;
        // The places in `fds` shift once one side is finished, so each side notes its index, with
        // -1 for not polled.
        int readAt = -1;
        int writeAt = -1;
        if (readFd >= 0) {
            readAt = count;
            fds[count++] = {readFd, POLLIN, 0};
        }
        if (writeFd >= 0) {
            writeAt = count;
            fds[count++] = {writeFd, POLLOUT, 0};
        }
        int ready = poll(fds, static_cast<nfds_t>(count), remainingMs(deadline));
        if (ready == 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // A hang-up counts as readable too: bytes may still be in the pipe, and only a read of 0
        // tells that it is empty.
        if (readAt >= 0 && (fds[readAt].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buffer[65536];
            ssize_t got = read(readFd, buffer, sizeof buffer);
            if (got > 0) {
                result.output.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(readFd);
                readFd = -1;
            }
        }
        if (writeAt >= 0 && (fds[writeAt].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t put = write(writeFd, input.data() + written, input.size() - written);
            if (put > 0) {
                written += static_cast<std::size_t>(put);
            }
            if (put < 0 && errno != EAGAIN && errno != EINTR) {
                // The program no longer reads. Counting the rest as written closes the pipe below,
                // and the loop goes on with the output alone.
                written = input.size();
            }
            if (written == input.size()) {
                close(writeFd);
                writeFd = -1;
            }
        }
    }
    if (writeFd >= 0)
        close(writeFd);
    if (readFd >= 0)
        close(readFd);
    int status = 0;
    // The output can end before the program does, so its end is looked for every 5 ms under the
    // same deadline. After a time-out the kill is followed by a blocking wait, which leaves no
    // zombie behind.
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (remainingMs(deadline) == 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        poll(nullptr, 0, 5);
    }
    decodeStatus(status, result.exitStatus, result.signal);
    return result;
}

namespace {

// In a session leader at the terminal: forks the job, puts it in a process group of its
// own in the terminal's foreground, tells `pidPipe` its number, and ends as the job
// ended. Returns in the job, once it is in the foreground.
void runAsJob(int pidPipe) {
    // This pipe holds the job back until it is in the foreground; a program reading the terminal
    // sooner would be stopped by SIGTTIN.
    int go[2];
    if (pipe(go) != 0) {
        _exit(126);
    }
    pid_t job = fork();
    if (job < 0) {
        _exit(126);
    }
    if (job == 0) {
        close(go[1]);
        // Done by the job and by the leader, since either may run first after the fork.
        setpgid(0, 0);
        char ready = 0;
        // Reads nothing when the leader ended without giving the go, as the job has closed its own
        // writing end.
        if (read(go[0], &ready, 1) != 1) {
            _exit(126);
        }
        close(go[0]);
        close(pidPipe);
        return;
    }
    close(go[0]);
    setpgid(job, job);
    ::signal(SIGTTOU, SIG_IGN);  // the leader hands the terminal over from the foreground
    tcsetpgrp(STDIN_FILENO, job);
    if (write(pidPipe, &job, sizeof job) != static_cast<ssize_t>(sizeof job) ||
        write(go[1], "g", 1) != 1) {
        _exit(126);
    }
    close(go[1]);
    int status = 0;
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        // The leader ends by the same signal, so that the test sees it in waitpid. The reset is
        // needed because the leader may be ignoring that signal, as it does SIGTTOU.
        resetProcessState();
        kill(getpid(), WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}

PtyOptions inFolder(const fs::path& workDir) {
    PtyOptions options;
    options.workDir = workDir;
    return options;
}

}  // namespace

PtySession::PtySession(const std::vector<std::string>& argv, const fs::path& workDir)
    : PtySession(argv, inFolder(workDir)) {}

// `child_` is the process that is waited for, and `pid_` the one that is watched. They differ only
// with asJob, where the program is a child of the session leader.
PtySession::PtySession(const std::vector<std::string>& argv, const PtyOptions& options) {
    winsize size{};
    size.ws_row = options.rows;
    size.ws_col = options.columns;
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error("openpty failed");
    }
    // Taken before the program can change them.
    tcgetattr(slave, &initial_);
    int jobPid[2] = {-1, -1};
    // Close-on-exec keeps the reading end, which the child does not close itself, out of the
    // program.
    if (options.asJob && pipe2(jobPid, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    child_ = fork();
    if (child_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child_ == 0) {
        close(master_);
        if (login_tty(slave) != 0) {
            _exit(126);
        }
        // Must follow login_tty, which puts the terminal on descriptors 0, 1 and 2 and would
        // overwrite an earlier redirection.
        if (!options.standardInput.empty()) {
            redirect(options.standardInput, O_RDONLY, STDIN_FILENO);
        }
        if (!options.standardOutput.empty()) {
            redirect(options.standardOutput, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
        }
        if (options.asJob) {
            runAsJob(jobPid[1]);  // returns in the job only
        }
        execChild(argv, options.workDir, {}, options.ignoredSignals);
    }
    // While the test held the slave side open, the master would never report the hang-up that
    // readFor takes as the end.
    close(slave);
    // A program started later must not inherit the master, or this terminal would live on after
    // the session has closed it.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    pid_ = child_;
    if (options.asJob) {
        close(jobPid[1]);
        if (read(jobPid[0], &pid_, sizeof pid_) != static_cast<ssize_t>(sizeof pid_)) {
            // The leader ended before it could tell the number, so the leader itself is watched.
            pid_ = child_;
        }
        close(jobPid[0]);
    }
}

PtySession::~PtySession() {
    // After the child has been reaped, the numbers may belong to other processes and must not be
    // signalled.
    if (!reaped_ && child_ > 0) {
        kill(pid_, SIGKILL);
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) {
        close(master_);
    }
}

void PtySession::send(std::string_view bytes) {
    // waitForReply searches from this mark. Output that the terminal still holds now is read later
    // and so lands behind the mark as well.
    sentAt_ = output_.size();
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = write(master_, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            throw std::runtime_error("write to pty failed");
        }
        done += static_cast<std::size_t>(put);
    }
}

// Takes one chunk at most and returns true only when bytes arrived. False may mean that time ran
// out, that a signal came or that the terminal hung up; `hungUp_` tells the last apart.
bool PtySession::readFor(int timeoutMs) {
    if (hungUp_) {
        // Nothing more can come; only the time passes for the caller's condition.
        poll(nullptr, 0, timeoutMs);
        return false;
    }
    pollfd fd{master_, POLLIN, 0};
    int ready = poll(&fd, 1, timeoutMs);
    if (ready <= 0) {
        return false;
    }
    char buffer[4096];
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0) {
        output_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        hungUp_ = true;  // EIO: every slave side is closed
    }
    return false;
}

void PtySession::readAvailable() {
    while (readFor(0)) {
    }
}

// Reads and tests in turn. Even a time limit of 0 gives the condition one test after the waiting
// output has been read.
bool PtySession::waitUntil(const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        readAvailable();
        if (condition()) {
            return true;
        }
        int left = remainingMs(deadline);
        // Once the program has ended and all it wrote is read, nothing more can come.
        if (left == 0 || (hungUp_ && exited())) {
            // Tested once more, as the call of exited() just above may have reaped the child and
            // made the condition true.
            return condition();
        }
        // At most 5 ms at a time, because a change in the program's state does not wake a poll on
        // the terminal.
        readFor(std::min(left, 5));
    }
}

bool PtySession::waitFor(std::string_view needle, std::chrono::milliseconds timeout) {
    return readUntil(0, needle, timeout);
}

bool PtySession::waitForReply(std::string_view needle, std::chrono::milliseconds timeout) {
    return readUntil(sentAt_, needle, timeout);
}

bool PtySession::readUntil(std::size_t from, std::string_view needle,
                           std::chrono::milliseconds timeout) {
    // Searches the collected output and not the latest chunk, so a text that arrives in two pieces
    // is found.
    return waitUntil([&] { return output_.find(needle, from) != std::string::npos; }, timeout);
}

namespace {

// A wait for input that only a byte ends: ppoll or select without a time limit, poll
// with a negative one, or a read of standard input.
bool waitsForInputOnly(const ProcessState& now) {
    if (now.state != 'S') {
        return false;
    }
    // The arguments count from 0. For ppoll and pselect6 the time limit is a pointer, and null
    // means none.
    switch (now.syscall) {
        case SYS_ppoll:
            return now.arguments[2] == 0;
        case SYS_pselect6:
            return now.arguments[4] == 0;
        case SYS_poll:
            // The limit is an int in a wider register, so it is narrowed before its sign is
            // tested: 0xffffffff is -1.
            return static_cast<int>(now.arguments[2]) < 0;
        case SYS_read:
            return now.arguments[0] == STDIN_FILENO;
        default:
            return false;
    }
}

}  // namespace

bool PtySession::waitUntilWaitingForKey(std::chrono::milliseconds timeout) {
    // Both parts are needed: a program asleep in a read is about to wake if keys are still queued.
    // A count of -1, when the queue cannot be examined, does not pass as idle.
    bool idle =
        waitUntil([&] { return unreadInput() == 0 && waitsForInputOnly(processState()); }, timeout);
    // Picks up what the program wrote just before it fell asleep.
    readAvailable();
    return idle;
}

bool PtySession::waitUntilStopped(std::chrono::milliseconds timeout) {
    // State T is a process stopped by a signal, as job control does it.
    return waitUntil([&] { return processState().state == 'T'; }, timeout);
}

bool PtySession::waitUntilBlockedIn(long number, std::chrono::milliseconds timeout) {
    return waitUntil(
        [&] {
            ProcessState now = processState();
            return now.state == 'S' && now.syscall == number;
        },
        timeout);
}

ProcessState PtySession::processState() const {
    ProcessState now;
    const std::string proc = "/proc/" + std::to_string(pid_);
    std::ifstream stat(proc + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return now;
    }
    // "pid (name) S ...": the name may hold blanks and parentheses.
    std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) {
        return now;
    }
    // The state stands two places after the last parenthesis: in "7 (a) b) S 1" that is position
    // 7, and S is at 9.
    now.state = line[close + 2];
    std::ifstream call(proc + "/syscall");
    std::string first;
    // A blocked process shows the call's number in decimal and then its arguments in hexadecimal;
    // one that is not blocked shows "running" and leaves the call unset here.
    if (call >> first && first != "running") {
        now.syscall = std::strtol(first.c_str(), nullptr, 10);
        for (unsigned long& argument : now.arguments) {
            std::string hex;
            if (!(call >> hex)) {
                break;
            }
            argument = std::strtoul(hex.c_str(), nullptr, 16);
        }
    }
    return now;
}

// Opens the slave side briefly to count the bytes the program has not read yet; -1 means that the
// count could not be had.
int PtySession::unreadInput() const {
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) {
        return -1;
    }
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) {
        return -1;
    }
    // Bytes written to the master side reach the slave's queue through a kernel work
    // queue; a poll of the slave pushes any still on their way, so the count is whole.
    pollfd readable{slave, POLLIN, 0};
    int ready = poll(&readable, 1, 0);
    int count = -1;
    if (ready >= 0 && ioctl(slave, FIONREAD, &count) != 0) {
        count = -1;
    }
    // A read can be due although the count is 0, for example after Ctrl+D on an empty line. That
    // is input not yet taken, so it counts as 1.
    if (count == 0 && ready > 0 && (readable.revents & POLLIN) != 0) {
        count = 1;
    }
    close(slave);
    return count;
}

bool PtySession::exited() {
    // waitpid hands out the status only once, so it is stored and later calls answer from
    // `reaped_`.
    if (!reaped_) {
        int status = 0;
        if (waitpid(child_, &status, WNOHANG) != child_) {
            return false;
        }
        reaped_ = true;
        int exitStatus = -1;
        decodeStatus(status, exitStatus, signal_);
        status_ = exitStatus;
    }
    return true;
}

// Returns the exit status, -1 after an end by signal, or -2 when the program has not ended in
// time.
int PtySession::waitExit(std::chrono::milliseconds timeout) {
    if (!waitUntil([&] { return exited(); }, timeout)) {
        return -2;
    }
    // The rest of its output, up to the end every closed slave side gives.
    auto deadline = Clock::now() + std::chrono::seconds(5);
    // Another process may still hold the slave side open after the program's end, so the wait for
    // the hang-up is limited.
    while (!hungUp_ && remainingMs(deadline) > 0) {
        readFor(remainingMs(deadline));
    }
    return status_;
}

termios PtySession::terminalSettings() const {
    termios settings{};
    // On Linux the master side reports the settings that the program made through the slave side.
    tcgetattr(master_, &settings);
    return settings;
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "coefgen-test-XXXXXX").string();
    // mkdtemp replaces the six X in place, so `pattern` holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Test folders may have been made read-only; give the owner its rights back first.
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Links are left out, as changing their permissions would reach a folder outside this one.
        // The iterator enters a folder only at the next increment, so the rights are back in time.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(path_, ignored);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream content;
    // For an empty file this sets the fail bit of `content`, and the result is simply an empty
    // string.
    content << in.rdbuf();
    return content.str();
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// The last line gets its ending too: "A" and "B" give "A\r\nB\r\n", and an empty list gives an
// empty string.
std::string crlfLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace coefgen::test
