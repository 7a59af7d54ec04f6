// The one way a run-time failure travels: an exception carrying its error number,
// caught only by the error trap at the top of the run.
#pragma once

#include <cstdint>
#include <exception>

#include "runtime/source_location.h"

namespace coefgen {

using ErrorNumber = std::int16_t;

// The error numbers the program raises.
namespace err {
inline constexpr ErrorNumber kIllegalFunctionCall = 5;
inline constexpr ErrorNumber kOutOfStringSpace = 14;
inline constexpr ErrorNumber kDeviceTimeout = 24;
inline constexpr ErrorNumber kDeviceFault = 25;
inline constexpr ErrorNumber kOutOfPaper = 27;
inline constexpr ErrorNumber kFileNotFound = 53;
inline constexpr ErrorNumber kDeviceIoError = 57;
inline constexpr ErrorNumber kDiskFull = 61;
inline constexpr ErrorNumber kInputPastEnd = 62;
inline constexpr ErrorNumber kBadFileName = 64;
inline constexpr ErrorNumber kTooManyFiles = 67;
inline constexpr ErrorNumber kDeviceUnavailable = 68;
inline constexpr ErrorNumber kPermissionDenied = 70;
inline constexpr ErrorNumber kDiskNotReady = 71;
inline constexpr ErrorNumber kDiskMediaError = 72;
inline constexpr ErrorNumber kPathFileAccessError = 75;
inline constexpr ErrorNumber kPathNotFound = 76;
}  // namespace err

class RunError : public std::exception {
  public:
    explicit RunError(ErrorNumber number, SourceLocation where = SourceLocation::current()) noexcept
        : number_(number), where_(where) {}

    ErrorNumber number() const noexcept { return number_; }
    // Where the failure was raised: the location text of the default error report.
    const SourceLocation& where() const noexcept { return where_; }
    const char* what() const noexcept override { return "coefgen run-time error"; }

  private:
    ErrorNumber number_;
    SourceLocation where_;
};

[[noreturn]] void raiseError(ErrorNumber number, SourceLocation where = SourceLocation::current());

}  // namespace coefgen
