// The name lock on Windows.
#include <windows.h>

#include "platform/name_lock.hpp"
#include "platform/win/win_text.hpp"

namespace tovimo {

namespace {

std::wstring lock_path(const std::string& file) {
    std::wstring path = win::widen(file);
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    const std::size_t slash = path.rfind(L'\\');
    const std::size_t name = slash == std::wstring::npos ? 0 : slash + 1;
    return path.substr(0, name) + L"~" + path.substr(name) + L".lock";
}

}  // namespace

Status NameLock::hold(const std::string& file) {
    release();
    const std::wstring path = lock_path(file);
    HANDLE lock = INVALID_HANDLE_VALUE;
    // A lock file whose last holder has just closed it is on its way out and
    // cannot be opened for a moment: try again until it is gone.
    for (int attempt = 0; attempt < 200; ++attempt) {
        lock =
            ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (lock != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_ACCESS_DENIED) break;
        ::Sleep(10);
    }
    if (lock == INVALID_HANDLE_VALUE) {
        return Status::failure("无法写入文件夹：" + win::system_message(::GetLastError()));
    }
    // Tried again and again rather than waited on, so that a holder that
    // never lets go holds up this save for wait_ at most.
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(wait_.count());
    for (;;) {
        OVERLAPPED whole{};
        if (::LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                         &whole))
            break;
        const DWORD error = ::GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            ::CloseHandle(lock);
            return Status::failure("无法写入文件夹：" + win::system_message(error));
        }
        if (::GetTickCount64() >= deadline) {
            ::CloseHandle(lock);
            return Status::failure(std::string(kNameLockBusy));
        }
        ::Sleep(20);
    }
    handle_ = reinterpret_cast<long long>(lock);
    return Status::success();
}

void NameLock::release() {
    if (handle_ == -1) return;
    const auto lock = reinterpret_cast<HANDLE>(handle_);
    OVERLAPPED whole{};
    ::UnlockFileEx(lock, 0, 1, 0, &whole);
    ::CloseHandle(lock);
    handle_ = -1;
}

}  // namespace tovimo
