// A file that a command line names (coefgen's batch file, edncheck's netlist), read
// whole before any work starts.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <limits>
#include <string>

namespace coefgen::options {

struct NamedFile {
    std::string text;
    int error = 0;         // the errno that stopped the reading; 0 when all was read
    bool tooLong = false;  // longer than the limit: the reading stopped there
    dev_t device = 0;      // which file was read
    ino_t inode = 0;
};

// The file's text, or why it could not be read whole: a host error (a folder is one,
// EISDIR) or a text longer than `limit` bytes. Never fails otherwise.
NamedFile readNamedFile(const std::string& path,
                        std::size_t limit = std::numeric_limits<std::size_t>::max());

}  // namespace coefgen::options
