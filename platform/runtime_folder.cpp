#include "platform/runtime_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/output_folder.hpp"
#include "platform/system_cause.hpp"

namespace tovimo {

namespace {

void say(std::string* why, std::string text) {
    if (why != nullptr) *why = std::move(text);
}

// Makes `folder` 0700 when nothing stands there; what stands there must then
// be the user's alone. A folder of ours that others may enter (an old umask)
// is closed first: nobody else can have made it.
bool own_folder(const std::string& folder, std::string* why) {
    if (::mkdir(folder.c_str(), 0700) == 0) return private_folder(folder, why);
    if (errno != EEXIST) {
        say(why, folder + "：" + errno_cause(errno));
        return false;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0) {
        ::chmod(folder.c_str(), 0700);
    }
    return private_folder(folder, why);
}

std::string temporary_folder() {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && tmp[0] == '/') return tmp;
    return "/tmp";
}

}  // namespace

std::string parts_folder(std::size_t bytes) {
    const std::string memory = memory_runtime_folder(bytes);
    std::string folder;
    if (!memory.empty()) {
        folder = memory + "/tovimo-parts";
    } else {
        const std::string state = user_state_folder();
        if (state.empty()) return {};
        folder = state + "/parts";
    }
    if (!own_folder(folder, nullptr)) return {};
    // The writer names a part only for the moment between making and
    // unlinking it: a name still here is a killed save's.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
        ::closedir(dir);
    }
    return folder;
}

bool private_folder(const std::string& folder, std::string* why) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        say(why, folder + "：" + errno_cause(errno));
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        say(why, folder + " 是一个链接");
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        say(why, folder + " 不是文件夹");
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        say(why, folder + " 属于另一个用户");
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        say(why, folder + " 其他用户也能进入");
        return false;
    }
    return true;
}

std::string user_runtime_folder(std::string* why) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && private_folder(runtime, why)) return runtime;
    const std::string tmp = temporary_folder() + "/tovimo-" + std::to_string(::geteuid());
    if (own_folder(tmp, why)) return tmp;
    // Another user has taken the name under the shared temporary folder:
    // the home folder is the user's own.
    const std::string home = home_folder().string();
    if (home.empty() || home.front() != '/') return {};
    const std::string cache = home + "/.cache";
    ::mkdir(cache.c_str(), 0700);
    const std::string own = cache + "/tovimo";
    if (own_folder(own, why)) return own;
    return {};
}

std::string user_state_folder(std::string* why) {
    std::string base;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else {
        const std::string home = home_folder().string();
        if (home.empty() || home == "/") {
            say(why, "找不到本用户的主文件夹");
            return {};
        }
        base = home + "/.local/state";
    }
    const std::string own = base + "/tovimo";
    // Usually there already: one look.
    if (private_folder(own, why)) return own;
    // The parents the program makes are the user's alone as well.
    for (std::size_t slash = base.find('/', 1);; slash = base.find('/', slash + 1)) {
        const std::string parent = base.substr(0, slash);
        if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
            say(why, parent + "：" + errno_cause(errno));
            return {};
        }
        if (slash == std::string::npos) break;
    }
    if (own_folder(own, why)) return own;
    return {};
}

std::string memory_runtime_folder(std::size_t bytes) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/' || !private_folder(runtime)) return {};
    const std::string folder = runtime;
    struct statfs kind {};
    struct statvfs room {};
    if (::statfs(folder.c_str(), &kind) != 0 || kind.f_type != TMPFS_MAGIC) return {};
    if (::statvfs(folder.c_str(), &room) != 0 ||
        static_cast<unsigned long long>(room.f_bavail) * room.f_frsize < bytes)
        return {};
    return folder;
}

}  // namespace tovimo
