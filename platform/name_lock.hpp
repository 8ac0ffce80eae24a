#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "worksheet/status.hpp"

namespace tovimo {

// How long a save waits for another one that holds the lock.
inline constexpr std::chrono::milliseconds kNameLockWait{10000};

// The line a save gives when another one has held the lock for the whole wait.
inline constexpr std::string_view kNameLockBusy =
    "另一个窗口或程序正在保存题目，等了 10 秒仍未结束，请稍后再点一次";

// The line a save gives when no lock can be had (the state folder is another
// user's, full or closed): `why` is the system's reason. Nothing is saved then.
std::string lock_unavailable(std::string_view why);

// One generation at a time for the files of a name: hold() waits while
// another holder (in this or another process) has them, and they are free
// again on release(), on destruction, or when the holding process ends in
// any way, KILL included. A holder that never lets go (stopped, hung) holds
// up the others for `wait` at most: then hold() fails and nothing is saved.
//
// Linux: an exclusive flock on a lock file in the user's own state folder
// (user_state_folder), the same for every process of the user whatever its
// session, named for the file's folder, so no other user can open it; nothing
// is left in the output folder, nor in the state folder once released (a
// killed holder leaves its empty file, which the next save takes). No lock
// to be had: hold() fails, and the generation changes nothing. Generations of
// other names in the same folder take turns too, which costs them no more
// than the moment a save takes. Windows: LockFileEx on a hidden
// "~<file name>.lock" beside the file, which the system deletes when its last
// handle closes.
class NameLock {
  public:
    explicit NameLock(std::chrono::milliseconds wait = kNameLockWait) : wait_(wait) {}
    NameLock(const NameLock&) = delete;
    NameLock& operator=(const NameLock&) = delete;
    ~NameLock() { release(); }

    // `file`: the workbook's path (UTF-8; on Windows "C:/..." as written).
    // Failures say why, e.g. kNameLockBusy.
    Status hold(const std::string& file);
    void release();

  private:
    std::chrono::milliseconds wait_;
    long long handle_ = -1;  // a file descriptor or a HANDLE, -1 when free
    std::string path_;       // the lock file held (Linux), removed on release
};

}  // namespace tovimo
