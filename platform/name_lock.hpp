#pragma once

#include <string>

#include "worksheet/status.hpp"

namespace tovimo {

// One generation at a time for the files of a name: hold() waits while
// another holder (in this or another process) has them, and they are free
// again on release(), on destruction, or when the holding process ends in
// any way, KILL included.
//
// Linux: an exclusive flock on the file's folder, so nothing is ever left in
// the folder; generations of other names in the same folder take turns too,
// which costs them no more than the moment a save takes. Windows: LockFileEx
// on a hidden "~<file name>.lock" beside the file, which the system deletes
// when its last handle closes.
class NameLock {
  public:
    NameLock() = default;
    NameLock(const NameLock&) = delete;
    NameLock& operator=(const NameLock&) = delete;
    ~NameLock() { release(); }

    // `file`: the workbook's path (UTF-8; on Windows "C:/..." as written).
    // Failures say why, e.g. "无法打开文件夹：No such file or directory".
    Status hold(const std::string& file);
    void release();

  private:
    long long handle_ = -1;  // a file descriptor or a HANDLE, -1 when free
};

}  // namespace tovimo
