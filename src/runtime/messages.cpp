/*
 * Turns an error number into fixed text through a single switch. The views refer to string
 * literals, so they stay valid for the whole run, and the lookup allocates nothing.
 */
#include "runtime/messages.h"

namespace coefgen {

std::string_view standardMessage(ErrorNumber number) noexcept {
    switch (number) {
        case err::kIllegalFunctionCall:
            return "Illegal function call";
        case err::kOutOfStringSpace:
            return "Out of string space";
        case err::kDeviceTimeout:
            return "Device timeout";
        case err::kDeviceFault:
            return "Device fault";
        case err::kOutOfPaper:
            return "Out of paper";
        case err::kFileNotFound:
            return "File not found";
        case err::kDeviceIoError:
            return "Device I/O error";
        case err::kDiskFull:
            return "Disk full";
        case err::kInputPastEnd:
            return "Input past end of file";
        case err::kBadFileName:
            return "Bad file name";
        case err::kTooManyFiles:
            return "Too many files";
        case err::kDeviceUnavailable:
            return "Device unavailable";
        case err::kPermissionDenied:
            return "Permission denied";
        case err::kDiskNotReady:
            return "Disk not ready";
        case err::kDiskMediaError:
            return "Disk-media error";
        case err::kPathFileAccessError:
            return "Path/File access error";
        case err::kPathNotFound:
            return "Path not found";
        // Takes every number without a case, negative ones included, so callers always get text.
        // ErrorNumber is a plain integer, so the compiler does not warn when a constant added to
        // err has no case here.
        default:
            return "Unprintable error";
    }
}

}  // namespace coefgen
