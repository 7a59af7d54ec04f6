#include "runtime/file_layer.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <variant>
#include <vector>

#include "runtime/interrupt.h"

namespace coefgen::files {

namespace {

// The register of open files, oldest first. It owns them; callers hold references.
using RegisteredFile = std::variant<std::unique_ptr<InputFile>, std::unique_ptr<OutputFile>>;

// The one list that opening, closing and the template check in createOutputFile share; it is built
// on first use.
std::vector<RegisteredFile>& openFiles() {
    static std::vector<RegisteredFile> files;
    return files;
}

OutputWriting outputWriting = OutputWriting::kInPlace;

// Finds the entry by the file's address, not its path. The caller must hold the result for as long
// as it uses the reference, because the file is destroyed with it; nullptr means the file was not
// registered.
template <typename File>
std::unique_ptr<File> takeFromRegister(File& file) {
    auto& files = openFiles();
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (auto* held = std::get_if<std::unique_ptr<File>>(&*it); held && held->get() == &file) {
            // Moved out before the erase, which would otherwise destroy the file.
            std::unique_ptr<File> taken = std::move(*held);
            files.erase(it);
            return taken;
        }
    }
    return nullptr;
}

// Refusals of the device itself, the same for every file and operation.
std::optional<ErrorNumber> deviceErrorNumber(int error) {
    switch (error) {
        case EROFS:  // write-protected
            return err::kPermissionDenied;
#ifdef ENOMEDIUM
        case ENOMEDIUM:  // no disk in the drive
            return err::kDiskNotReady;
#endif
#ifdef EMEDIUMTYPE
        case EMEDIUMTYPE:
            return err::kDiskMediaError;
#endif
        // No device error: the table of the operation decides.
        default:
            return std::nullopt;
    }
}

// openTemplateFile handles ENOENT and ENOTDIR itself by trying the next folder, so what arrives
// here is some other refusal; those not listed still count as a file not found.
ErrorNumber openTemplateErrorNumber(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EISDIR:
            return err::kPathFileAccessError;
        default:
            return err::kFileNotFound;
    }
}

// The same host error can have another number here than while writing: ENOSPC is kTooManyFiles
// when a file cannot be created, but kDiskFull in writeErrorNumber.
ErrorNumber createErrorNumber(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
            return err::kPathNotFound;
        case ETXTBSY:
            return err::kPermissionDenied;
        case ENOSPC:
        case EDQUOT:
        case EMFILE:
        case ENFILE:
            return err::kTooManyFiles;
        case EIO:
            return err::kDeviceIoError;
        case ENAMETOOLONG:
            return err::kBadFileName;
        default:  // EACCES, EPERM, EISDIR and any other refusal
            return err::kPathFileAccessError;
    }
}

ErrorNumber readErrorNumber(int error) {
    switch (error) {
        case EISDIR:
        case EACCES:
        case EPERM:
        case EBADF:
            return err::kPathFileAccessError;
        default:
            return err::kDeviceIoError;
    }
}

// writeOut also sends EIO here for a write that accepted nothing, and closing and emptying a file
// use this table too.
ErrorNumber writeErrorNumber(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return err::kDiskFull;
        case EIO:
        case EPIPE:
        case ENXIO:
            return err::kDeviceIoError;
        default:
            return err::kPathFileAccessError;
    }
}

}  // namespace

// Device refusals are looked up first and take precedence over the operation's table, so EROFS
// gives kPermissionDenied for all four operations.
ErrorNumber hostFailureNumber(FileOperation operation, int hostError) {
    if (const auto number = deviceErrorNumber(hostError)) {
        return *number;
    }
    switch (operation) {
        case FileOperation::kOpenTemplate:
            return openTemplateErrorNumber(hostError);
        case FileOperation::kCreateOutput:
            return createErrorNumber(hostError);
        case FileOperation::kRead:
            return readErrorNumber(hostError);
        case FileOperation::kWrite:
            break;
    }
    return writeErrorNumber(hostError);
}

bool isOpenTemplate(const struct stat& status);

namespace {

[[noreturn]] void fail(FileOperation operation, ErrorNumber number,
                       SourceLocation where = SourceLocation::current()) {
    throw FileFailure(operation, number, where);
}

[[noreturn]] void failFromHost(FileOperation operation, int hostError,
                               SourceLocation where = SourceLocation::current()) {
    // The caller's place is passed on; without it the default argument would name this helper.
    fail(operation, hostFailureNumber(operation, hostError), where);
}

// Closing may report a deferred write failure (network file systems do).
void closeDescriptor(int fd, FileOperation operation) {
    // An interrupted close is not repeated: Linux has already released the descriptor, and a
    // second call could close another file that got the same number. Other errors are numbered as
    // write failures but reported under the given operation.
    if (::close(fd) != 0 && errno != EINTR) {
        fail(operation, hostFailureNumber(FileOperation::kWrite, errno));
    }
}

// Opening a pipe waits for its other end. A signal meanwhile is no failure of the file:
// a break ends the run, anything else goes on waiting.
int openThroughSignals(const std::string& path, int flags, mode_t mode = 0) {
    // On failure errno is still that of open, so callers must read it before any other call.
    for (;;) {
        const int fd = ::open(path.c_str(), flags, mode);
        if (fd >= 0 || errno != EINTR) {
            return fd;
        }
        throwIfBreakRequested();
    }
}

// The folder with its final slash, as "/usr/bin/" for "/usr/bin/coefgen", or an empty string when
// it cannot be found out.
std::string executableFolder() {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long path without an error, so a result that fills the buffer may be
    // incomplete and counts as unknown.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return {};
    }
    path.resize(static_cast<std::size_t>(length));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

// The order is the order of the search: the name as given, then the program's folder, then the
// data folders that the build defines. The first that opens is used.
std::vector<std::string> templateCandidates(std::string_view plainName) {
    std::vector<std::string> candidates{std::string(plainName)};
    if (const std::string folder = executableFolder(); !folder.empty()) {
        candidates.push_back(folder + std::string(plainName));
#ifdef COEFGEN_DATA_DIR_FROM_BIN
        // The data folder of the prefix the program is installed in, wherever that is.
        candidates.push_back(folder + COEFGEN_DATA_DIR_FROM_BIN + "/" + std::string(plainName));
#endif
    }
#ifdef COEFGEN_DATA_DIR
    candidates.push_back(std::string(COEFGEN_DATA_DIR) + "/" + std::string(plainName));
#endif
    return candidates;
}

// The output opened where it is, and emptied when it is a file.
int openInPlace(const std::string& path) {
    // Emptied only after a look at what was opened: an output that is the template
    // itself (through a link) would otherwise lose the template.
    const int fd = openThroughSignals(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        failFromHost(FileOperation::kCreateOutput, errno);
    }
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        if (isOpenTemplate(status)) {
            ::close(fd);
            fail(FileOperation::kCreateOutput, err::kPathFileAccessError);
        }
        if (::ftruncate(fd, 0) != 0) {
            const int error = errno;
            ::close(fd);
            fail(FileOperation::kCreateOutput, hostFailureNumber(FileOperation::kWrite, error));
        }
    }
    return fd;
}

// ".NAME.EDN." and six random letters or digits, in the folder of the path. No output
// name starts with a dot, so it never stands for a netlist.
std::string temporaryPathBeside(const std::string& path) {
    static constexpr std::string_view kDigits =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Unlikely to clash all the same; O_EXCL makes sure.
        auto seed = static_cast<unsigned long long>(
                        std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    static_cast<unsigned long long>(::getpid()) << 32;
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(seed);
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        }
    }
    const std::size_t nameStart = path.rfind('/') + 1;  // 0 without a folder
    std::string temporary = path.substr(0, nameStart) + "." + path.substr(nameStart) + ".";
    for (const unsigned char byte : bytes) {
        temporary += kDigits[byte % kDigits.size()];
    }
    return temporary;
}

// The new file that the output at `path` is written whole into, or -1 when it is to be
// written in place. An existing file keeps its owner and permissions in the new one, as
// it did emptied, where the host allows.
int createTemporaryFor(const std::string& path, std::string& temporaryPath) {
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) {
        failFromHost(FileOperation::kCreateOutput, errno);
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        return -1;  // a pipe or a device: nothing to keep; a folder: refused in place
    }
    if (exists) {
        // Refused as writing it in place would be, and never emptied.
        const int probe = openThroughSignals(path, O_WRONLY | O_CLOEXEC);
        if (probe < 0) {
            failFromHost(FileOperation::kCreateOutput, errno);
        }
        struct stat opened {};
        const bool isTemplate = ::fstat(probe, &opened) == 0 && isOpenTemplate(opened);
        ::close(probe);
        if (isTemplate) {
            fail(FileOperation::kCreateOutput, err::kPathFileAccessError);
        }
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = temporaryPathBeside(path);
        const int fd = openThroughSignals(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (exists) {
                if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
                    // only root gives a file away: the netlist is the runner's
                }
                ::fchmod(fd, existing.st_mode & 0777);
            }
            temporaryPath = std::move(temporary);
            return fd;
        }
        if (errno == EEXIST) {
            continue;
        }
        if (exists && (errno == EACCES || errno == EPERM)) {
            return -1;  // the folder takes no new file, the file itself may be written
        }
        failFromHost(FileOperation::kCreateOutput, errno);
    }
    fail(FileOperation::kCreateOutput, err::kPathFileAccessError);
}

// On the disk before it takes the name: a crash then leaves the older netlist or the new
// one, never a file that lost both.
void syncToDisk(int fd) {
    while (::fsync(fd) != 0) {
        if (errno == EINVAL || errno == EROFS) {
            return;  // a file system that keeps nothing to synchronise
        }
        if (errno != EINTR) {
            failFromHost(FileOperation::kWrite, errno);
        }
    }
}

// Takes an unsigned byte so that values from 0x80 up pass; as signed characters they would be
// negative and fall under the first test. The colon is forbidden, so a drive letter must be cut
// off beforehand.
bool isForbiddenNameByte(unsigned char byte) {
    if (byte < 0x20) {
        return true;
    }
    static constexpr std::string_view kForbidden = "\"+,:;<=>[]|*?";
    return kForbidden.find(static_cast<char>(byte)) != std::string_view::npos;
}

// Apart from the folder steps "." and "..", a part may hold one dot, and not at its start:
// "out.edn" passes, ".edn" and "a.b.c" do not. An empty part, as between two slashes, passes.
bool isBadNamePart(std::string_view part) {
    if (part == "." || part == "..") {
        return false;
    }
    return part.starts_with('.') || std::count(part.begin(), part.end(), '.') > 1;
}

bool startsWithDriveLetter(std::string_view name) {
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

}  // namespace

// Whether the file is a template open in the register: an output must never be it.
bool isOpenTemplate(const struct stat& status) {
    for (const RegisteredFile& registered : openFiles()) {
        const auto* input = std::get_if<std::unique_ptr<InputFile>>(&registered);
        if (input != nullptr && (*input)->device_ == status.st_dev &&
            (*input)->inode_ == status.st_ino) {
            return true;
        }
    }
    return false;
}

// ---- InputFile

InputFile::InputFile(int fd) : fd_(fd), buffer_(std::make_unique<char[]>(kBufferSize)) {}

// close() sets the descriptor to -1, so this acts on a file dropped without it. The result is
// ignored, as a destructor must not throw.
InputFile::~InputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// Reads again once everything was consumed: after a read of 10 bytes and consume(4) it returns the
// other 6 without touching the file. An empty view means the end, which is remembered so that the
// descriptor is not read again. The view points into the buffer and is overwritten by the next
// read.
std::string_view InputFile::buffered() {
    if (begin_ == end_ && !atPhysicalEnd_) {
        begin_ = end_ = 0;
        for (;;) {
            const ssize_t count = ::read(fd_, buffer_.get(), kBufferSize);
            if (count > 0) {
                end_ = static_cast<std::size_t>(count);
                break;
            }
            if (count == 0) {
                atPhysicalEnd_ = true;
                break;
            }
            if (errno != EINTR) {
                failFromHost(FileOperation::kRead, errno);
            }
            throwIfBreakRequested();
        }
    }
    return {buffer_.get() + begin_, end_ - begin_};
}

void InputFile::consume(std::size_t count) {
    // Limited to what is buffered, so begin_ cannot pass end_ and the length in buffered() cannot
    // wrap around.
    begin_ += std::min(count, end_ - begin_);
}

// With onlyFolder given, that folder is the whole search; otherwise the candidates are tried in
// turn.
InputFile& openTemplateFile(std::string_view plainName, std::string_view onlyFolder) {
    const std::vector<std::string> candidates =
        onlyFolder.empty() ? templateCandidates(plainName)
                           : std::vector<std::string>{pathInFolder(onlyFolder, plainName)};
    for (const std::string& candidate : candidates) {
        const int fd = openThroughSignals(candidate, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR) {
                continue;  // not in this folder: look in the next
            }
            // A template that exists but cannot be opened ends the search, so that a copy in a
            // later folder does not silently take its place.
            failFromHost(FileOperation::kOpenTemplate, errno);
        }
        struct stat status {};
        // A directory can be opened for reading, so it has to be refused here and not at the first
        // read.
        if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
            ::close(fd);
            fail(FileOperation::kOpenTemplate, err::kPathFileAccessError);
        }
        auto file = std::unique_ptr<InputFile>(new InputFile(fd));
        // Device and inode identify the file whatever path leads to it; createOutputFile compares
        // them.
        file->device_ = status.st_dev;
        file->inode_ = status.st_ino;
        file->path_ = candidate;
        // Taken before the pointer moves into the register. The file itself stays where it is on
        // the heap, so the reference outlives any growth of the vector.
        InputFile& opened = *file;
        openFiles().emplace_back(std::move(file));
        return opened;
    }
    fail(FileOperation::kOpenTemplate, err::kFileNotFound);
}

// The local pointer keeps the file alive to the end of this function; afterwards the caller's
// reference is invalid. The descriptor is set to -1 before closing, so the destructor does not
// close it again, even when closing fails.
void close(InputFile& file) {
    std::unique_ptr<InputFile> taken = takeFromRegister(file);
    const int fd = file.fd_;
    file.fd_ = -1;
    if (fd >= 0) {
        closeDescriptor(fd, FileOperation::kRead);
    }
}

// ---- OutputFile

OutputFile::OutputFile(int fd) : fd_(fd), buffer_(std::make_unique<char[]>(2 * kBufferSize)) {}

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    removeTemporary();
}

void OutputFile::removeTemporary() noexcept {
    if (!temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
}

void setOutputWriting(OutputWriting writing) {
    outputWriting = writing;
}

void OutputFile::writeThroughBuffer(std::string_view bytes) {
    while (!bytes.empty()) {
        // Space is made when more bytes are waiting, so a block that is exactly full stays in the
        // buffer until the next bytes or close(). The test must come before the subtraction below,
        // which is unsigned and would wrap around if used_ were larger.
        if (used_ >= kBufferSize) {
            writeOut(kBufferSize);
        }
        const std::size_t room = std::min(kBufferSize - used_, bytes.size());
        std::memcpy(buffer_.get() + used_, bytes.data(), room);
        used_ += room;
        bytes.remove_prefix(room);
    }
}

// Writes the first count bytes of the buffer, where count must not exceed used_, and moves what
// follows them to the front.
void OutputFile::writeOut(std::size_t count) {
    std::size_t done = 0;
    // Keeps only what is still unwritten, so a write that is broken off by Ctrl+C and
    // finished at the end of the run writes nothing twice.
    const auto keepUnwritten = [&] {
        // The two ranges can overlap, hence memmove. If 60 of 100 bytes were written, the other 40
        // move to the front and used_ and count both become 40.
        std::memmove(buffer_.get(), buffer_.get() + done, used_ - done);
        used_ -= done;
        count -= done;
        done = 0;
    };
    while (done < count) {
        const ssize_t written = ::write(fd_, buffer_.get() + done, count - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            // Must come before the next call, which may throw: the buffer then already holds just
            // the unwritten bytes.
            keepUnwritten();
            throwIfBreakRequested();
            continue;
        }
        // What could not be written is dropped, so that the end of the run does not
        // meet the same failure a second time.
        const int error = written < 0 ? errno : EIO;
        used_ = 0;
        // A write that returns 0 sets no errno, so it is reported as EIO.
        failFromHost(FileOperation::kWrite, error);
    }
    keepUnwritten();
}

OutputFile& createOutputFile(std::string_view name, std::string_view folder) {
    if (const auto error = outputNameError(name)) {
        fail(FileOperation::kCreateOutput, *error);
    }
    const std::string path = pathInFolder(folder, name);
    std::unique_ptr<OutputFile> file;
    if (outputWriting == OutputWriting::kInPlace) {
        file.reset(new OutputFile(openInPlace(path)));
    } else {
        // The buffer first, so that running out of memory leaves no file behind.
        file.reset(new OutputFile(-1));
        file->fd_ = createTemporaryFor(path, file->temporaryPath_);
        if (file->fd_ < 0) {
            file->fd_ = openInPlace(path);
        }
        file->path_ = path;
    }
    OutputFile& created = *file;
    openFiles().emplace_back(std::move(file));
    return created;
}

void close(OutputFile& file) {
    std::unique_ptr<OutputFile> taken = takeFromRegister(file);
    const int fd = file.fd_;
    const bool whole = !file.temporaryPath_.empty();
    try {
        file.writeOut(file.used_);
        if (whole) {
            syncToDisk(fd);
        }
    } catch (...) {
        file.fd_ = -1;
        ::close(fd);
        file.removeTemporary();
        throw;
    }
    file.fd_ = -1;
    try {
        closeDescriptor(fd, FileOperation::kWrite);
    } catch (...) {
        file.removeTemporary();
        throw;
    }
    if (whole) {
        if (::rename(file.temporaryPath_.c_str(), file.path_.c_str()) != 0) {
            const int error = errno;
            file.removeTemporary();
            failFromHost(FileOperation::kCreateOutput, error);
        }
        file.temporaryPath_.clear();
    }
}

// ---- names

std::string pathInFolder(std::string_view folder, std::string_view name) {
    std::string path(name);
    // Backslashes in the name count as separators, but the folder is used as given: "out" and
    // "a\b.edn" make "out/a/b.edn".
    std::replace(path.begin(), path.end(), '\\', '/');
    if (folder.empty()) {
        return path;
    }
    return std::string(folder) + (folder.ends_with('/') ? "" : "/") + path;
}

// Wrong characters and parts are reported before the drive: "C:a?.edn" is a bad name, while
// "C:out.edn" is an unavailable device. An empty name and a bare "C:" are bad names.
std::optional<ErrorNumber> outputNameError(std::string_view name) {
    const bool hasDrive = startsWithDriveLetter(name);
    std::string_view rest = hasDrive ? name.substr(2) : name;
    if (rest.empty()) {
        return err::kBadFileName;
    }
    for (const char byte : rest) {
        if (isForbiddenNameByte(static_cast<unsigned char>(byte))) {
            return err::kBadFileName;
        }
    }
    while (!rest.empty()) {
        const std::size_t separator = rest.find_first_of("\\/");
        // For the last part separator is npos, and substr then takes all that remains.
        if (isBadNamePart(rest.substr(0, separator))) {
            return err::kBadFileName;
        }
        rest =
            separator == std::string_view::npos ? std::string_view{} : rest.substr(separator + 1);
    }
    if (hasDrive) {
        return err::kDeviceUnavailable;  // there are no drives
    }
    return std::nullopt;
}

// ---- the register

void closeAllFiles() {
    // close() takes the file out of the register before it tries, so a failure leaves
    // the rest for the next call.
    auto& files = openFiles();
    while (!files.empty()) {
        auto* output = std::get_if<std::unique_ptr<OutputFile>>(&files.front());
        if (output != nullptr && !(*output)->temporaryPath_.empty()) {
            const std::unique_ptr<OutputFile> unfinished = std::move(*output);
            files.erase(files.begin());  // its file goes with it
            continue;
        }
        std::visit([](auto& file) { close(*file); }, files.front());
    }
}

// Counts inputs and outputs together; it is zero once closeAllFiles has returned without a
// failure.
std::size_t openFileCount() {
    return openFiles().size();
}

}  // namespace coefgen::files
