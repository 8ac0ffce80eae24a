// The name lock on Linux and other POSIX systems.
#include "platform/name_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_cause.hpp"

namespace tovimo {

Status NameLock::hold(const std::string& file) {
    release();
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : file.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // A folder we may write but not list still takes a save; it goes unlocked.
        if (errno == EACCES) return Status::success();
        return Status::failure("无法打开文件夹：" + errno_cause(errno));
    }
    int result = 0;
    while ((result = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        // A file system without locks (some network shares): nothing to hold.
        ::close(fd);
        return Status::success();
    }
    handle_ = fd;
    return Status::success();
}

void NameLock::release() {
    if (handle_ < 0) return;
    // Closing the only descriptor lets go of the lock.
    ::close(static_cast<int>(handle_));
    handle_ = -1;
}

}  // namespace tovimo
