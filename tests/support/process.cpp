#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
    if (dir == nullptr || *dir == '\0') {
        throw std::runtime_error("COEFGEN_BIN_DIR is not set");
    }
    return dir;
}

fs::path binaryPath(std::string_view program) {
    return binaryDir() / program;
}

namespace {

std::vector<char*> argvPointers(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const auto& arg : argv) {
        pointers.push_back(const_cast<char*>(arg.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

[[noreturn]] void execChild(const std::vector<std::string>& argv, const fs::path& workDir,
                            const std::vector<std::string>& extraEnvironment) {
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) {
        _exit(126);
    }
    for (const auto& assignment : extraEnvironment) {
        putenv(const_cast<char*>(assignment.c_str()));
    }
    auto pointers = argvPointers(argv);
    execv(pointers[0], pointers.data());
    _exit(127);
}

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
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

RunResult runPiped(const std::vector<std::string>& argv, std::string_view input,
                   const RunOptions& options) {
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
        throw std::runtime_error("pipe failed");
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
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        execChild(argv, options.workDir, options.extraEnvironment);
    }
    close(toChild[0]);
    close(fromChild[1]);
    signal(SIGPIPE, SIG_IGN);

    RunResult result;
    auto deadline = Clock::now() + options.timeout;
    std::size_t written = 0;
    int writeFd = toChild[1];
    if (input.empty()) {
        close(writeFd);
        writeFd = -1;
    } else {
        fcntl(writeFd, F_SETFL, O_NONBLOCK);
    }
    int readFd = fromChild[0];
    while (readFd >= 0) {
        pollfd fds[2];
        int count = 0;
        fds[count++] = {readFd, POLLIN, 0};
        if (writeFd >= 0) {
            fds[count++] = {writeFd, POLLOUT, 0};
        }
        int ready = poll(fds, count, remainingMs(deadline));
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
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[65536];
            ssize_t got = read(readFd, buffer, sizeof buffer);
            if (got > 0) {
                result.output.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(readFd);
                readFd = -1;
            }
        }
        if (writeFd >= 0 && count > 1 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t put = write(writeFd, input.data() + written, input.size() - written);
            if (put > 0) {
                written += static_cast<std::size_t>(put);
            }
            if (put < 0 && errno != EAGAIN && errno != EINTR) {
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
    waitpid(pid, &status, 0);
    decodeStatus(status, result.exitStatus, result.signal);
    return result;
}

PtySession::PtySession(const std::vector<std::string>& argv, const fs::path& workDir) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
        throw std::runtime_error("forkpty failed");
    }
    if (pid_ == 0) {
        execChild(argv, workDir, {});
    }
    tcgetattr(master_, &initial_);
}

PtySession::~PtySession() {
    if (!reaped_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) {
        close(master_);
    }
}

void PtySession::send(std::string_view bytes) {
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

bool PtySession::waitFor(std::string_view needle, std::chrono::milliseconds timeout) {
    return readUntil(0, needle, timeout);
}

bool PtySession::waitForReply(std::string_view needle, std::chrono::milliseconds timeout) {
    return readUntil(sentAt_, needle, timeout);
}

bool PtySession::readUntil(std::size_t from, std::string_view needle,
                           std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (output_.find(needle, from) == std::string::npos) {
        pollfd fd{master_, POLLIN, 0};
        int ready = poll(&fd, 1, remainingMs(deadline));
        if (ready <= 0) {
            if (ready < 0 && errno == EINTR)
                continue;
            return false;
        }
        char buffer[4096];
        ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) {
            return output_.find(needle, from) != std::string::npos;
        }
        output_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

void PtySession::drain(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        pollfd fd{master_, POLLIN, 0};
        int ready = poll(&fd, 1, remainingMs(deadline));
        if (ready <= 0)
            return;
        char buffer[4096];
        ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0)
            return;
        output_.append(buffer, static_cast<std::size_t>(got));
    }
}

int PtySession::waitExit(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (!reaped_) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            int exitStatus = -1;
            decodeStatus(status, exitStatus, signal_);
            status_ = exitStatus;
            break;
        }
        if (Clock::now() >= deadline) {
            return -2;
        }
        drain(std::chrono::milliseconds(20));
    }
    drain(std::chrono::milliseconds(50));
    return status_;
}

termios PtySession::terminalSettings() const {
    termios settings{};
    tcgetattr(master_, &settings);
    return settings;
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "coefgen-test-XXXXXX").string();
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

std::string crlfLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace coefgen::test
