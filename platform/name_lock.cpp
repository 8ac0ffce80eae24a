// The name lock on Linux and other POSIX systems.
#include "platform/name_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/output_folder.hpp"
#include "platform/runtime_folder.hpp"
#include "platform/system_cause.hpp"

namespace tovimo {

namespace {

std::string folder_of(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : file.substr(0, slash);
    // One lock for a folder however it is reached (through a link, "~/").
    if (char* real = ::realpath(folder.c_str(), nullptr)) {
        folder = real;
        std::free(real);
    }
    return folder;
}

// The lock file's name for a folder: the same in every process of the user.
std::string lock_name(const std::string& folder) {
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    for (const unsigned char c : folder) {
        hash = (hash ^ c) * 1099511628211ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("tovimo-save-") + text + ".lock";
}

// The lock file, opened without following a link or waiting on a FIFO; what
// is not a regular file of the user's own is removed and made again. -1 when
// there is no lock file to be had.
int open_lock(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            return fd;
        const int error = fd >= 0 ? EPERM : errno;
        if (fd >= 0) ::close(fd);
        if (::unlink(path.c_str()) != 0 && ::rmdir(path.c_str()) != 0) {
            errno = error;  // why it could not be opened, not why it could not go
            return -1;
        }
    }
    return -1;
}

}  // namespace

std::string lock_unavailable(std::string_view why) {
    // The home folder as "~": the line has to fit the status box.
    const std::string home = home_folder().string();
    const bool in_home =
        home.size() > 1 && why.starts_with(home) && why.substr(home.size()).starts_with("/");
    std::string line = "无法给保存加锁（";
    if (in_home) line += "~";
    line += in_home ? why.substr(home.size()) : why;
    line += "）：请确认这个文件夹属于你本人、磁盘未满，然后再点一次";
    return line;
}

Status NameLock::hold(const std::string& file) {
    release();
    std::string why;
    const std::string state = user_state_folder(&why);
    // Unlocked, two generations of a name could mix their files: no save.
    if (state.empty()) return Status::failure(lock_unavailable(why));
    const std::string path = state + "/" + lock_name(folder_of(file));

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + wait_;
    for (;;) {
        const int fd = open_lock(path);
        if (fd < 0) return Status::failure(lock_unavailable(path + "：" + errno_cause(errno)));
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder before removes the file as it lets go: held is only
            // the file that still stands at the name.
            struct stat held {};
            struct stat standing {};
            if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &standing) == 0 &&
                held.st_dev == standing.st_dev && held.st_ino == standing.st_ino) {
                handle_ = fd;
                path_ = path;
                return Status::success();
            }
            ::close(fd);
            continue;
        }
        const int error = errno;
        ::close(fd);
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK)
            return Status::failure(lock_unavailable(path + "：" + errno_cause(error)));
        if (Clock::now() >= deadline) return Status::failure(std::string(kNameLockBusy));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void NameLock::release() {
    if (handle_ < 0) return;
    // Removed while still held, so nothing stays in the runtime folder; a
    // waiter that opened it meanwhile finds it gone and opens the next one.
    ::unlink(path_.c_str());
    ::close(static_cast<int>(handle_));
    handle_ = -1;
    path_.clear();
}

}  // namespace tovimo
