// The file layer: the program's two files, opened, buffered and closed here, and the
// register of open files that the end of the run closes after any failure.
//
// Every failure raises a RunError with the program's error number; nothing returns a
// failure code. A file stays in the register, buffered output and all, until it is
// closed explicitly or by closeAllFiles: stack unwinding never closes it.
//
// An output is written in place (created or emptied, then written: a failure leaves what
// was written) or whole: into a new file beside it, ".NAME.EDN." and six random letters
// or digits, which close() puts on the disk and renames over the name. A reader or a
// second writer then sees the older file or the whole new one, and a failure leaves the
// older file as it was and removes the new one. A name that leads to a pipe or a device
// is written in place all the same, and so is an existing file in a folder that takes no
// new file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/run_error.h"

struct stat;

namespace coefgen::files {

// Bytes read ahead from the template, and held back for the output, at a time.
inline constexpr std::size_t kBufferSize = 64 * 1024;

// The operations on the program's two files. Emptying an existing output counts as
// creating it; closing a file as reading or writing it.
enum class FileOperation { kOpenTemplate, kCreateOutput, kRead, kWrite };

// Every failure the file layer raises: the error number and the operation that failed,
// so that a report can say which file it concerns.
class FileFailure : public RunError {
  public:
    FileFailure(FileOperation operation, ErrorNumber number, SourceLocation where) noexcept
        : RunError(number, where), operation_(operation) {}
    FileOperation operation() const noexcept { return operation_; }

  private:
    FileOperation operation_;
};

// How the outputs created from now on are written; in place until it is set.
enum class OutputWriting { kInPlace, kWhole };
void setOutputWriting(OutputWriting writing);

class OutputFile;

class InputFile {
  public:
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The bytes read ahead and not yet consumed; refilled when empty. Empty only at the
    // physical end of the file.
    std::string_view buffered();
    void consume(std::size_t count);

    // The path it was opened by.
    const std::string& path() const { return path_; }

  private:
    friend InputFile& openTemplateFile(std::string_view, std::string_view);
    friend OutputFile& createOutputFile(std::string_view, std::string_view);
    friend void close(InputFile&);
    friend void closeAllFiles();
    friend bool isOpenTemplate(const struct stat&);
    explicit InputFile(int fd);

    int fd_;
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool atPhysicalEnd_ = false;
    // Which file it is, so that the output is never this very file.
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    std::string path_;
};

class OutputFile {
  public:
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Buffered; the output goes out kBufferSize bytes at a time, and a failure to write
    // raises (61 disk full, 57 device error, 75 refused, 70 write-protected).
    void write(std::string_view bytes) {
        if (used_ + bytes.size() <= kBufferSize) {  // the common case, kept inline
            std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
            used_ += bytes.size();
            return;
        }
        writeThroughBuffer(bytes);
    }

    // Room for `count` bytes, at most kBufferSize, that the caller fills at once: a line
    // put in this way is never split. The buffer has room for a block and such a piece
    // beyond it, so the output still goes out in whole blocks.
    char* appendRoom(std::size_t count) {
        if (used_ >= kBufferSize) {
            writeOut(kBufferSize);
        }
        char* const room = buffer_.get() + used_;
        used_ += count;
        return room;
    }

  private:
    friend OutputFile& createOutputFile(std::string_view, std::string_view);
    friend void close(OutputFile&);
    friend void closeAllFiles();
    explicit OutputFile(int fd);
    // Writes the first `count` bytes of the buffer; the rest moves to its front.
    void writeOut(std::size_t count);
    void writeThroughBuffer(std::string_view bytes);
    void removeTemporary() noexcept;

    int fd_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    // Written whole: the file written, removed unless it is renamed over the path.
    std::string temporaryPath_;
    std::string path_;
};

// Looks for the template file by its plain name in the current directory, then in the
// folder that holds the executable, then in the data folder of the prefix the program is
// installed in, then in the configured data folder; in `onlyFolder` alone when that is
// given. Raises 53 when none holds it, 75 when it is a directory or cannot be read.
InputFile& openTemplateFile(std::string_view plainName, std::string_view onlyFolder = {});

// Creates the output file, or empties it when it exists; written whole, creates the file
// beside it and leaves an existing one as it is. "\" and "/" both separate directories.
// The name is taken relative to `folder` (the current folder when empty), and only the
// name must keep the file name rules. Raises 64 for a name that breaks them, 68 for a
// drive letter, 76 for a missing directory, 75 for a refusal (an existing file that may
// not be written included), 70 for a read-only file system or a program running from
// the file, 67 when no entry or descriptor is free.
OutputFile& createOutputFile(std::string_view name, std::string_view folder = {});

// The path that createOutputFile opens for the name within the folder: the name's
// backslashes turned into slashes, after the folder and a slash unless it is empty.
std::string pathInFolder(std::string_view folder, std::string_view name);

// The error number that the file name rules give a name, or none when it keeps them.
std::optional<ErrorNumber> outputNameError(std::string_view name);

// The error number of a failure that the host reports for one of the file operations.
ErrorNumber hostFailureNumber(FileOperation operation, int hostError);

// Close and drop from the register. Closing an output file writes out its buffer first;
// the file leaves the register before that, so a failure never closes it twice. One
// written whole then goes to the disk and is renamed over its name; a failure to rename
// it raises as creating the output does.
void close(InputFile& file);
void close(OutputFile& file);

// Closes every file still in the register, oldest first; an output written whole is
// dropped unfinished, its file removed. The first failure raises once that file has
// been dropped; calling again goes on with the rest.
void closeAllFiles();
std::size_t openFileCount();

}  // namespace coefgen::files
