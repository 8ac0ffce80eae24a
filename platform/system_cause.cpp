#include "platform/system_cause.hpp"

#include <cerrno>
#include <system_error>

namespace tovimo {

namespace {

struct Cause {
    int error;
    const char* chinese;
};

// The errors a save meets on a teacher's computer, said so that the file's
// name keeps its room in the status line.
constexpr Cause kCauses[] = {
    {ENOSPC, "磁盘已满"},
    {ENOENT, "文件夹不存在"},
    {ENOTDIR, "有同名的文件挡住了文件夹"},
    {EISDIR, "有同名的文件夹挡着"},
    {ENAMETOOLONG, "路径太长"},
    {EBUSY, "文件正在被使用"},
    {ENFILE, "打开的文件太多"},
#ifdef EDQUOT
    {EDQUOT, "磁盘配额已用完"},
#endif
    {EFBIG, "文件太大"},
    {EACCES, "没有写入权限"},
    {EPERM, "系统不允许这样做"},
    {EROFS, "磁盘是只读的"},
    {EIO, "磁盘读写出错"},
    {ENOMEM, "内存不足"},
    {EMFILE, "打开的文件太多"},
};

}  // namespace

std::string errno_cause(int error) {
    for (const Cause& cause : kCauses) {
        if (cause.error == error) return cause.chinese;
    }
    return std::generic_category().message(error);
}

}  // namespace tovimo
