// Loaded into coefgen or edncheck with LD_PRELOAD by the fault tests only: makes the
// host's file calls fail on demand, as a failing disk, a full quota or a network file
// system does, which no local disk can be made to do on cue.
//
//   COEFGEN_FAULT_FILE  the last path component of the file that the faults hit; they
//                       hit the temporary file it is written through (.FILE.*) as well
//   COEFGEN_FAULT       faults separated by commas:
//     write:ERRNO:N   the N-th write to that file (counted from 1) fails, nothing written
//     read:ERRNO:N    the N-th read from that file fails, nothing read
//     close:ERRNO     closing that file fails once the descriptor is released, as a
//                     write error reported late does
//     open:ERRNO      opening that file fails
//     break:write:N   Ctrl+C (SIGINT) comes just before the N-th write to that file
//     signal:NAME:write:N  the signal NAME (SIGINT, SIGTERM, SIGHUP) comes just before
//                     the N-th write to that file
//     hold:write:N    the N-th write to that file waits for the test: it opens the FIFO
//                     that COEFGEN_HOLD names for reading, which lets the test's open
//                     for writing return once the writer is held, and goes on when the
//                     test closes its end
//     break:close     Ctrl+C comes once that file is closed
//     stdout:ERRNO:TEXT  every write to standard output that holds TEXT fails, nothing
//                     written: the screen failing at a known point of the run
//     interrupt       every open, read and write, of any file, fails once with EINTR
//                     before it goes through
//     new:BYTES       every operator new of at least BYTES bytes throws std::bad_alloc
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace {

struct Faults {
    std::string file;
    int writeError = 0;
    long failingWrite = 0;
    int readError = 0;
    long failingRead = 0;
    long breakingWrite = 0;  // 0: none
    int breakSignal = SIGINT;
    long heldWrite = 0;  // 0: none
    bool breakAtClose = false;
    int screenError = 0;
    std::string screenText;
    int closeError = 0;
    int openError = 0;
    bool interrupt = false;
    std::size_t failingAllocation = 0;  // 0: none
};

int errorNumber(std::string_view name) {
    static constexpr std::pair<std::string_view, int> kNames[] = {
        {"EIO", EIO},     {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT},
        {"EINTR", EINTR}, {"EACCES", EACCES}, {"ETXTBSY", ETXTBSY},
        {"EROFS", EROFS}, {"EFBIG", EFBIG},   {"EMEDIUMTYPE", EMEDIUMTYPE},
    };
    for (const auto& [text, number] : kNames) {
        if (text == name) {
            return number;
        }
    }
    std::abort();  // a test asked for an error this library does not know
}

int signalNumber(std::string_view name) {
    static constexpr std::pair<std::string_view, int> kNames[] = {
        {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    for (const auto& [text, number] : kNames) {
        if (text == name) {
            return number;
        }
    }
    std::abort();  // a test asked for a signal this library does not know
}

Faults readFaults() {
    Faults faults;
    if (const char* file = std::getenv("COEFGEN_FAULT_FILE")) {
        faults.file = file;
    }
    const char* spec = std::getenv("COEFGEN_FAULT");
    std::string_view rest = spec != nullptr ? spec : "";
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view fault = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        const std::size_t colon = fault.find(':');
        const std::string_view kind = fault.substr(0, colon);
        const std::string_view argument =
            colon == std::string_view::npos ? std::string_view{} : fault.substr(colon + 1);
        // ERRNO:REST as the error and what follows it.
        const std::size_t second = argument.find(':');
        const std::string_view first = argument.substr(0, second);
        const std::string rest =
            second == std::string_view::npos ? "" : std::string(argument.substr(second + 1));
        if (kind == "write") {
            faults.writeError = errorNumber(first);
            faults.failingWrite = std::atol(rest.c_str());
        } else if (kind == "read") {
            faults.readError = errorNumber(first);
            faults.failingRead = std::atol(rest.c_str());
        } else if (kind == "break" && first == "write") {
            faults.breakingWrite = std::atol(rest.c_str());
        } else if (kind == "signal" && rest.starts_with("write:")) {
            faults.breakSignal = signalNumber(first);
            faults.breakingWrite = std::atol(rest.c_str() + 6);
        } else if (kind == "hold" && first == "write") {
            faults.heldWrite = std::atol(rest.c_str());
        } else if (kind == "break" && first == "close") {
            faults.breakAtClose = true;
        } else if (kind == "stdout") {
            faults.screenError = errorNumber(first);
            faults.screenText = rest;
        } else if (kind == "close") {
            faults.closeError = errorNumber(argument);
        } else if (kind == "open") {
            faults.openError = errorNumber(argument);
        } else if (kind == "interrupt") {
            faults.interrupt = true;
        } else if (kind == "new") {
            faults.failingAllocation = std::strtoul(std::string(argument).c_str(), nullptr, 10);
        } else {
            std::abort();
        }
    }
    return faults;
}

const Faults& faults() {
    static const Faults theFaults = readFaults();
    return theFaults;
}

template <typename Function>
Function* nextDefinition(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

// The descriptors open on the file the faults hit.
std::array<bool, 4096> targeted{};
long writesToTarget = 0;
long readsFromTarget = 0;

bool isTarget(int fd) {
    return fd >= 0 && static_cast<std::size_t>(fd) < targeted.size() && targeted[fd];
}

bool namesTarget(const char* path) {
    const std::string& file = faults().file;
    if (file.empty() || path == nullptr) {
        return false;
    }
    const char* slash = std::strrchr(path, '/');
    const std::string_view name = slash != nullptr ? slash + 1 : path;
    return name == file || name.starts_with("." + file + ".");
}

// In interrupt mode every call fails with EINTR once, then goes through.
bool interruptThisCall() {
    static bool interruptNext = true;
    if (!faults().interrupt) {
        return false;
    }
    interruptNext = !interruptNext;
    return !interruptNext;
}

using OpenFunction = int(const char*, int, ...);

// Held until the test closes its end of the FIFO; signals meanwhile do not end the wait.
void waitForRelease() {
    static auto* open = nextDefinition<OpenFunction>("open");
    static auto* read = nextDefinition<ssize_t(int, void*, size_t)>("read");
    static auto* close = nextDefinition<int(int)>("close");
    const char* fifo = std::getenv("COEFGEN_HOLD");
    if (fifo == nullptr) {
        std::abort();
    }
    int fd = -1;
    while ((fd = open(fifo, O_RDONLY | O_CLOEXEC)) < 0) {
        if (errno != EINTR) {
            std::abort();
        }
    }
    char byte = 0;
    ssize_t got = 0;
    while ((got = read(fd, &byte, 1)) > 0 || (got < 0 && errno == EINTR)) {
    }
    close(fd);
}
using OpenAtFunction = int(int, const char*, int, ...);

int openWithFaults(const char* path, int flags, mode_t mode, auto&& open) {
    if (interruptThisCall()) {
        errno = EINTR;
        return -1;
    }
    const bool target = namesTarget(path);
    if (target && faults().openError != 0) {
        errno = faults().openError;
        return -1;
    }
    const int fd = open(path, flags, mode);
    if (target && fd >= 0 && static_cast<std::size_t>(fd) < targeted.size()) {
        targeted[fd] = true;
    }
    return fd;
}

mode_t modeArgument(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

void* allocate(std::size_t size, const char* next) {
    const std::size_t limit = faults().failingAllocation;
    if (limit != 0 && size >= limit) {
        throw std::bad_alloc();
    }
    using NewFunction = void*(std::size_t);
    static NewFunction* scalar = nextDefinition<NewFunction>("_Znwm");
    static NewFunction* array = nextDefinition<NewFunction>("_Znam");
    return (std::strcmp(next, "_Znwm") == 0 ? scalar : array)(size);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    static OpenFunction* next = nextDefinition<OpenFunction>("open");
    return openWithFaults(path, flags, mode,
                          [](const char* p, int f, mode_t m) { return next(p, f, m); });
}

// The same call on a 64-bit host.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    static OpenAtFunction* next = nextDefinition<OpenAtFunction>("openat");
    return openWithFaults(path, flags, mode, [folder](const char* p, int f, mode_t m) {
        return next(folder, p, f, m);
    });
}

ssize_t read(int fd, void* buffer, size_t count) {
    static auto* next = nextDefinition<ssize_t(int, void*, size_t)>("read");
    if (interruptThisCall()) {
        errno = EINTR;
        return -1;
    }
    if (isTarget(fd) && faults().readError != 0 && ++readsFromTarget == faults().failingRead) {
        errno = faults().readError;
        return -1;
    }
    return next(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
    static auto* next = nextDefinition<ssize_t(int, const void*, size_t)>("write");
    if (interruptThisCall()) {
        errno = EINTR;
        return -1;
    }
    if (isTarget(fd)) {
        ++writesToTarget;
        if (writesToTarget == faults().breakingWrite) {
            std::raise(faults().breakSignal);
        }
        if (writesToTarget == faults().heldWrite) {
            waitForRelease();
        }
        if (faults().writeError != 0 && writesToTarget == faults().failingWrite) {
            errno = faults().writeError;
            return -1;
        }
    }
    if (fd == STDOUT_FILENO && faults().screenError != 0 &&
        std::string_view(static_cast<const char*>(buffer), count).find(faults().screenText) !=
            std::string_view::npos) {
        errno = faults().screenError;
        return -1;
    }
    return next(fd, buffer, count);
}

int close(int fd) {
    static auto* next = nextDefinition<int(int)>("close");
    const bool target = isTarget(fd);
    const int result = next(fd);
    if (target) {
        targeted[fd] = false;
        if (faults().breakAtClose) {
            std::raise(SIGINT);
        }
        if (result == 0 && faults().closeError != 0) {
            errno = faults().closeError;
            return -1;
        }
    }
    return result;
}

}  // extern "C"

void* operator new(std::size_t size) {
    return allocate(size, "_Znwm");
}

void* operator new[](std::size_t size) {
    return allocate(size, "_Znam");
}
