// The atomic file save on Linux and other POSIX systems.
#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/ending_signals.hpp"
#include "platform/runtime_folder.hpp"
#include "platform/system_cause.hpp"
#include "worksheet/generation_files.hpp"

namespace tovimo {

namespace {

Status failed(std::string_view what, int error) {
    return Status::failure(std::string(what) + "：" + errno_cause(error));
}

constexpr std::string_view kReadOnly = "文件是只读的，没有替换它";

// The content file is the writer's own until it is put in place: readable and
// writable by its owner, whatever the umask.
constexpr mode_t kWhileWritten = 0600;

std::string folder_of(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : target.substr(0, slash);
}

std::string file_name_of(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? target : target.substr(slash + 1);
}

// "<folder>/.<name>.": the start of every temporary name of a target.
std::string temporary_prefix(const std::string& target) {
    return folder_of(target) + "/." + file_name_of(target) + ".";
}

// The process's umask, read without changing it (setting it to read it back
// would open a moment in which other threads create files with mode 0666).
mode_t current_umask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:"))
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// ------------------------------------------------ removal when a signal ends the process
//
// A temporary file that has a name is removed when TERM, INT or HUP ends the
// process, so an interrupted save leaves nothing behind. The handler only
// reads fixed storage and calls unlink, which is async-signal-safe.

struct DoomedFile {
    enum : int { kFree, kFilling, kArmed };
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);

// A few saves may run at once (one per thread); more go without the removal.
std::array<DoomedFile, 4> g_doomed;

void remove_temporary_files() {
    for (DoomedFile& file : g_doomed) {
        if (file.state.load() == DoomedFile::kArmed) ::unlink(file.path);
    }
}

// A name of the temporary pattern that is not there yet: "<prefix>XXXXXX".
std::string fresh_temporary_name(const std::string& prefix, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long bits = static_cast<unsigned long long>(now.tv_nsec) ^
                              (static_cast<unsigned long long>(::getpid()) << 32) ^
                              (static_cast<unsigned long long>(counter++) << 20) ^ attempt;
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) {
        name += kLetters[bits % kLetters.size()];
        bits = bits / kLetters.size() * 2654435761ULL + 0x9E3779B9ULL;
    }
    return name;
}

// The mode and group of the old files this process set aside, by target: a
// new file takes them also when its old one is gone already (an old key goes
// as soon as the new workbook stands, before the new key is written).
std::mutex g_aside_mutex;
std::map<std::string, std::pair<mode_t, gid_t>> g_aside_modes;

void remember_aside_mode(const std::string& target, const struct stat& file) {
    const std::lock_guard lock(g_aside_mutex);
    g_aside_modes[target] = {file.st_mode, file.st_gid};
}

// The old file's mode and group for a target with nothing at its name.
bool aside_mode(const std::string& target, struct stat& earlier) {
    if (::lstat(aside_path(target).c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode)) return true;
    const std::lock_guard lock(g_aside_mutex);
    const auto found = g_aside_modes.find(target);
    if (found == g_aside_modes.end()) return false;
    earlier.st_mode = found->second.first;
    earlier.st_gid = found->second.second;
    g_aside_modes.erase(found);
    return true;
}

// Whether the file at `path` is closed to this save: read-only (its owner's
// write bit, as a spreadsheet program sees it), or not writable by the
// caller, as the system judges the caller's own access.
bool closed_to_us(const std::string& path, const struct stat& file) {
    if ((file.st_mode & S_IWUSR) == 0) return true;
    // EACCES only: an immutable file (EPERM) or a read-only disk is said
    // with the system's own reason when the save meets it.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// Makes the folder's entry for a rename or link durable.
Status sync_folder(const std::string& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return failed("无法打开文件夹", errno);
    const int error = ::fsync(dir) == 0 ? 0 : errno;
    ::close(dir);
    // Some file systems cannot sync a folder at all (EINVAL); nothing more can be done there.
    if (error != 0 && error != EINVAL) return failed("文件夹写入磁盘失败", error);
    return Status::success();
}

// ------------------------------------------------ the swap of a generation's files

// Sixteen hex digits that stand for a file name (FNV-1a).
std::string short_name(const std::string& name) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char c : name) hash = (hash ^ c) * 1099511628211ULL;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

bool regular_file_at(const char* path) {
    struct stat file {};
    return ::lstat(path, &file) == 0 && S_ISREG(file.st_mode);
}

// The rule of a swap ended midway (see atomic_file.hpp), in calls a signal
// handler may make: file, staged and aside name of each file, the workbook's
// first. `drop` takes an earlier file that something newer replaces.
template <class Drop>
void settle_swap(const char* const* file, const char* const* staged, const char* const* aside,
                 std::size_t count, bool* back, Drop drop) {
    if (count == 0) return;
    const bool stands = !regular_file_at(staged[0]) && regular_file_at(file[0]);
    for (std::size_t i = 0; i < count; ++i) {
        if (stands && regular_file_at(staged[i])) ::rename(staged[i], file[i]);
        if (!stands) ::unlink(staged[i]);
    }
    // The workbook's earlier file is the last to go: while it waits, the
    // others are known to be of the same swap.
    for (std::size_t i = count; i-- > 0;) {
        if (!regular_file_at(aside[i])) continue;
        if (stands || regular_file_at(file[i])) {
            drop(aside[i]);
        } else if (::rename(aside[i], file[i]) == 0 && back != nullptr) {
            back[i] = true;
        }
    }
}

constexpr std::size_t kSwapFiles = 4;

// The swap under way, for the handler: filled while disarmed.
struct SwapTable {
    std::atomic<int> armed{0};
    std::size_t count = 0;
    char file[kSwapFiles][PATH_MAX];
    char staged[kSwapFiles][PATH_MAX];
    char aside[kSwapFiles][PATH_MAX];
};
SwapTable g_swap;

void settle_swap_on_signal() {
    if (g_swap.armed.load() == 0) return;
    const char* file[kSwapFiles];
    const char* staged[kSwapFiles];
    const char* aside[kSwapFiles];
    for (std::size_t i = 0; i < g_swap.count; ++i) {
        file[i] = g_swap.file[i];
        staged[i] = g_swap.staged[i];
        aside[i] = g_swap.aside[i];
    }
    settle_swap(file, staged, aside, g_swap.count, nullptr, [](const char* p) { ::unlink(p); });
}

// The files whose commits go to their staged names.
std::mutex g_staging_mutex;
std::vector<std::string> g_staging;

// The name a commit to `target` writes: its staged name while it is staged.
std::string committed_name(const std::string& target) {
    const std::lock_guard lock(g_staging_mutex);
    for (const std::string& path : g_staging) {
        if (path == target) return staged_path(target);
    }
    return target;
}

// A key or PDF new beside a workbook takes the workbook's mode: the staged
// workbook's, which has its earlier file's or a new file's.
bool workbook_mode(const std::string& target, struct stat& workbook) {
    std::string staged;
    {
        const std::lock_guard lock(g_staging_mutex);
        if (g_staging.size() < 2 || g_staging.front() == target) return false;
        staged = staged_path(g_staging.front());
    }
    return ::lstat(staged.c_str(), &workbook) == 0 && S_ISREG(workbook.st_mode);
}

}  // namespace

// Keeps one named temporary file on the list that the handler removes.
struct AtomicFile::Cleanup {
    Cleanup() { hold_ending_signals(remove_temporary_files); }
    Cleanup(const Cleanup&) = delete;
    Cleanup& operator=(const Cleanup&) = delete;
    ~Cleanup() {
        forget();
        release_ending_signals(remove_temporary_files);
    }

    void watch(const std::string& path) {
        forget();
        if (path.size() >= PATH_MAX) return;
        for (DoomedFile& file : g_doomed) {
            int expected = DoomedFile::kFree;
            if (!file.state.compare_exchange_strong(expected, DoomedFile::kFilling)) continue;
            std::memcpy(file.path, path.c_str(), path.size() + 1);
            file.state.store(DoomedFile::kArmed);
            file_ = &file;
            return;
        }
    }
    // The file is gone or has become the target: it must not be removed.
    void forget() {
        if (file_ != nullptr) file_->state.store(DoomedFile::kFree);
        file_ = nullptr;
    }

    DoomedFile* file_ = nullptr;
};

AtomicFile::AtomicFile(Way way) : way_(way) {}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    content_path_.clear();
    cleanup_.reset();
    unnamed_ = false;
}

Status AtomicFile::begin(const std::string& target) {
    discard();
    target_ = target;
    const std::string folder = folder_of(target);
    work_folder_ = folder;

    // Written aside under a shorter name, it could still never take its own.
    if (target.size() >= PATH_MAX || file_name_of(target).size() > NAME_MAX)
        return failed("无法替换为新文件", ENAMETOOLONG);
    struct stat earlier {};
    if (::stat(target.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode) &&
        closed_to_us(target, earlier)) {
        return Status::failure(std::string(kReadOnly));
    }

    if (way_ == Way::kBest) {
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kWhileWritten);
        if (fd >= 0 && ::fchmod(fd, kWhileWritten) != 0) {
            ::close(fd);
            return failed("无法写入文件夹", errno);
        }
        if (fd >= 0) {
            std::string path = "/proc/self/fd/" + std::to_string(fd);
            // Without /proc the unnamed file can neither be written by name nor linked.
            if (::access(path.c_str(), W_OK) == 0) {
                fd_ = fd;
                content_path_ = std::move(path);
                unnamed_ = true;
                return Status::success();
            }
            ::close(fd);
        }
        // No unnamed files here (EOPNOTSUPP, or EISDIR from an old kernel):
        // the temporary name below; a folder that is missing or closed to us
        // fails there too, with its reason.
    }

    // The handlers stand before the file exists.
    cleanup_ = std::make_unique<Cleanup>();
    std::string name = temporary_prefix(target) + "XXXXXX";
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) return failed("无法写入文件夹", errno);
    temporary_ = name;
    cleanup_->watch(temporary_);
    // mkstemp's 0600 is cut by the umask like any other mode.
    if (::fchmod(fd_, kWhileWritten) != 0) return failed("无法写入文件夹", errno);
    content_path_ = temporary_;
    return Status::success();
}

Status AtomicFile::commit() {
    if (fd_ < 0) return Status::failure("没有要保存的内容");
    const int fd = fd_;
    // The earlier file's mode and group stay with its name: a private file
    // stays private. A new name gets the mode of any new file.
    struct stat earlier {};
    const bool standing = ::stat(target_.c_str(), &earlier) == 0;
    if ((standing && S_ISREG(earlier.st_mode)) || (!standing && aside_mode(target_, earlier)) ||
        (!standing && workbook_mode(target_, earlier))) {
        if (standing && closed_to_us(target_, earlier))
            return Status::failure(std::string(kReadOnly));
        // Only a member of the group (or root) may give it; otherwise ours stays.
        const bool group_given = ::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid) == 0;
        (void)group_given;
        if (::fchmod(fd, earlier.st_mode & 07777) != 0) return failed("写入磁盘失败", errno);
    } else if (::fchmod(fd, 0666 & ~current_umask()) != 0) {
        return failed("写入磁盘失败", errno);
    }
    if (::fsync(fd) != 0) return failed("写入磁盘失败", errno);
    const std::string name_given = committed_name(target_);

    if (unnamed_) {
        const std::string proc_path = content_path_;
        // Where nothing stands yet the unnamed file simply gets the name.
        if (::linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, name_given.c_str(),
                     AT_SYMLINK_FOLLOW) != 0) {
            if (errno != EEXIST) return failed("无法替换为新文件", errno);
            // A name cannot be linked over an existing one: link under a
            // temporary name, then rename that over the target in one step.
            cleanup_ = std::make_unique<Cleanup>();
            const std::string prefix = temporary_prefix(target_);
            std::string name;
            int error = EEXIST;
            for (unsigned attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
                name = fresh_temporary_name(prefix, attempt);
                error = ::linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, name.c_str(),
                                 AT_SYMLINK_FOLLOW) == 0
                            ? 0
                            : errno;
            }
            if (error != 0) return failed("无法替换为新文件", error);
            temporary_ = name;
            cleanup_->watch(temporary_);
        }
    }
    fd_ = -1;
    if (::close(fd) != 0) return failed("写入磁盘失败", errno);

    if (!temporary_.empty()) {
        if (::rename(temporary_.c_str(), name_given.c_str()) != 0) {
            return failed("无法替换为新文件", errno);
        }
        // It is the target now.
        cleanup_->forget();
        temporary_.clear();
    }
    content_path_.clear();
    cleanup_.reset();

    // The new name is on disk only once the folder is. The file is in place
    // already, though: a folder that cannot be synced (or even listed, mode
    // 0333) does not undo that, so it is no failure of the save.
    (void)sync_folder(folder_of(target_));
    return Status::success();
}

std::string AtomicFile::work_folder(std::size_t bytes) const {
    // Never the target's folder, where a killed save would leave a part in
    // sight; the folder of the content itself only when no folder of the
    // program's own can be had.
    std::string own = parts_folder(bytes);
    return own.empty() ? work_folder_ : own;
}

Status AtomicFile::check_room(std::size_t bytes) const {
    const std::string folder = folder_of(target_);
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kWhileWritten);
    if (fd < 0) {
        std::string name = temporary_prefix(target_) + "XXXXXX";
        fd = ::mkstemp(name.data());
        if (fd < 0) return Status::failure(errno_cause(errno));
        ::unlink(name.c_str());
    }
    const std::vector<char> block(64 * 1024, '\0');
    int error = 0;
    for (std::size_t written = 0; written < bytes && error == 0;) {
        const ssize_t n = ::write(fd, block.data(), std::min(block.size(), bytes - written));
        if (n < 0 && errno != EINTR) error = errno;
        if (n > 0) written += static_cast<std::size_t>(n);
    }
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    ::close(fd);
    return error == 0 ? Status::success() : Status::failure(errno_cause(error));
}

std::string aside_path(const std::string& path) {
    return folder_of(path) + "/.~" + file_name_of(path);
}

Status check_replaceable_file(const std::string& path, std::string_view shown) {
    struct stat file {};
    if (::lstat(path.c_str(), &file) != 0) {
        // No file can stand at a name too long for the system.
        if (errno == ENOENT || errno == ENAMETOOLONG) return Status::success();
        return Status::failure("无法查看 " + std::string(shown) + "：" + errno_cause(errno),
                               std::string(shown));
    }
    if (S_ISLNK(file.st_mode)) return Status::failure(foreign_file_reason(shown, "链接"), file_part(shown));
    if (S_ISDIR(file.st_mode)) return Status::failure(foreign_file_reason(shown, "文件夹"), file_part(shown));
    if (!S_ISREG(file.st_mode)) return Status::failure(foreign_file_reason(shown, "特殊文件"), file_part(shown));
    if ((file.st_mode & S_IWUSR) == 0) return Status::failure(read_only_file_reason(shown), file_part(shown));
    if (closed_to_us(path, file)) return Status::failure(not_yours_file_reason(shown), file_part(shown));
    return Status::success();
}

Status move_aside(const std::string& path, std::string_view shown, bool& there) {
    there = false;
    const std::string aside = aside_path(path);
    struct stat file {};
    if (::lstat(path.c_str(), &file) != 0) {
        if (errno == ENAMETOOLONG) return Status::success();
        if (errno != ENOENT) {
            return Status::failure("无法替换 " + std::string(shown) + "：" + errno_cause(errno),
                                   std::string(shown));
        }
        // Left by a generation that was ended before its workbook stood.
        there = ::lstat(aside.c_str(), &file) == 0 && S_ISREG(file.st_mode);
        return Status::success();
    }
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        return Status::failure("无法替换 " + std::string(shown) + "：" + errno_cause(errno),
                               std::string(shown));
    }
    remember_aside_mode(path, file);
    there = true;
    return Status::success();
}

Status move_back(const std::string& path, std::string_view shown) {
    if (::rename(aside_path(path).c_str(), path.c_str()) != 0 && errno != ENOENT) {
        return Status::failure("旧文件 " + std::string(shown) + " 没能放回原处：" +
                                   errno_cause(errno),
                               std::string(shown));
    }
    return Status::success();
}

Status drop_earlier(const std::string& path, std::string_view shown) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return Status::failure("无法删除旧文件 " + std::string(shown) + "：" + errno_cause(errno),
                               std::string(shown));
    }
    return Status::success();
}

Status remove_aside(const std::string& path, std::string_view shown) {
    return drop_earlier(aside_path(path), shown);
}

std::string staged_path(const std::string& path) {
    const std::string name = file_name_of(path);
    // A name that only just fits gets a short staged name of its own.
    if (name.size() + 6 > NAME_MAX || path.size() + 6 >= PATH_MAX)
        return folder_of(path) + "/.~new~" + short_name(name);
    return folder_of(path) + "/.~new~" + name;
}

void begin_staging(const std::vector<std::string>& paths) {
    end_staging();
    {
        const std::lock_guard lock(g_staging_mutex);
        g_staging = paths;
    }
    hold_ending_signals(settle_swap_on_signal);
    std::size_t count = 0;
    for (const std::string& path : paths) {
        const std::string staged = staged_path(path);
        const std::string aside = aside_path(path);
        if (count == kSwapFiles || staged.size() >= PATH_MAX || aside.size() >= PATH_MAX) break;
        std::memcpy(g_swap.file[count], path.c_str(), path.size() + 1);
        std::memcpy(g_swap.staged[count], staged.c_str(), staged.size() + 1);
        std::memcpy(g_swap.aside[count], aside.c_str(), aside.size() + 1);
        ++count;
    }
    g_swap.count = count;
    // Only a whole table is settled: a name too long for it leaves the
    // handler out, as the next start settles them all the same.
    g_swap.armed.store(count == paths.size() ? 1 : 0);
}

Status place_staged(const std::string& path, std::string_view shown, bool& placed) {
    placed = false;
    const std::string staged = staged_path(path);
    if (!regular_file_at(staged.c_str())) return Status::success();
    if (::rename(staged.c_str(), path.c_str()) != 0) {
        return Status::failure("无法替换 " + std::string(shown) + "：" + errno_cause(errno),
                               std::string(shown));
    }
    placed = true;
    return Status::success();
}

void end_staging() {
    std::vector<std::string> paths;
    {
        const std::lock_guard lock(g_staging_mutex);
        paths.swap(g_staging);
    }
    if (paths.empty()) return;
    g_swap.armed.store(0);
    for (const std::string& path : paths) ::unlink(staged_path(path).c_str());
    release_ending_signals(settle_swap_on_signal);
}

void settle_ended_swap(const std::vector<std::string>& paths, std::vector<std::size_t>& back) {
    std::vector<std::string> staged;
    std::vector<std::string> aside;
    std::vector<const char*> file_names;
    std::vector<const char*> staged_names;
    std::vector<const char*> aside_names;
    for (const std::string& path : paths) {
        staged.push_back(staged_path(path));
        aside.push_back(aside_path(path));
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        file_names.push_back(paths[i].c_str());
        staged_names.push_back(staged[i].c_str());
        aside_names.push_back(aside[i].c_str());
    }
    std::unique_ptr<bool[]> came_back(new bool[paths.size()]());
    settle_swap(file_names.data(), staged_names.data(), aside_names.data(), paths.size(),
                came_back.get(), [](const char* p) { (void)drop_earlier(p, p); });
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (came_back[i]) back.push_back(i);
    }
}

void forget_aside_modes() {
    const std::lock_guard lock(g_aside_mutex);
    g_aside_modes.clear();
}

Status remove_regular_file(const std::string& path) {
    struct stat file {};
    if (::lstat(path.c_str(), &file) != 0) {
        return errno == ENOENT ? Status::success() : Status::failure(errno_cause(errno));
    }
    if (!S_ISREG(file.st_mode)) return Status::success();
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Status::failure(errno_cause(errno));
    return Status::success();
}

}  // namespace tovimo
