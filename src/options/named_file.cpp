#include "options/named_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace coefgen::options {

NamedFile readNamedFile(const std::string& path, std::size_t limit) {
    NamedFile file;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    struct stat status {};
    if (::fstat(fd, &status) == 0) {
        file.device = status.st_dev;
        file.inode = status.st_ino;
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0 && file.text.size() + static_cast<std::size_t>(count) > limit) {
            file.tooLong = true;
            break;
        }
        if (count > 0) {
            file.text.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            file.error = errno;
            break;
        }
    }
    ::close(fd);
    return file;
}

}  // namespace coefgen::options
