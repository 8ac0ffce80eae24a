// The atomic file save on Windows.
//
// libxlsxwriter opens its output with the C library's fopen, which reads the
// name in the ANSI code page: a UTF-8 name such as "C:/数学题/..." would come
// out garbled. The content is therefore written under an ASCII temporary name
// in the target's folder, handed over in the ANSI code page (or as the
// folder's short name where the code page lacks a character of it), and then
// moved to the exact Unicode name with MoveFileExW.
#include <windows.h>

#include <atomic>
#include <optional>
#include <string_view>

#include "platform/atomic_file.hpp"
#include "platform/win/win_text.hpp"

namespace tovimo {

namespace {

Status failed(std::string_view what, DWORD error) {
    return Status::failure(std::string(what) + "：" + win::system_message(error));
}

std::wstring windows_path(const std::string& utf8) {
    std::wstring path = win::widen(utf8);
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    return path;
}

std::wstring folder_of(const std::wstring& path) {
    const std::size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) return L".";
    return path.substr(0, slash);
}

// The path as the ANSI code page writes it; nothing when a character of it
// has no place there.
std::optional<std::string> ansi_text(const std::wstring& path) {
    const int length = static_cast<int>(path.size());
    const bool utf8 = ::GetACP() == CP_UTF8;  // the code page allows no lossy-check there
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    const int size = ::WideCharToMultiByte(CP_ACP, flags, path.data(), length, nullptr, 0, nullptr,
                                           utf8 ? nullptr : &lossy);
    if (size <= 0 || lossy) return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, flags, path.data(), length, text.data(), size, nullptr,
                          utf8 ? nullptr : &lossy);
    if (lossy) return std::nullopt;
    return text;
}

// A name fopen opens: the path itself, or its short form (8.3 names are ASCII
// or in the OEM code page, which is the ANSI one where it matters).
std::optional<std::string> fopen_name(const std::wstring& path) {
    if (auto text = ansi_text(path)) return text;
    const DWORD size = ::GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring short_path(size, L'\0');
    const DWORD written = ::GetShortPathNameW(path.c_str(), short_path.data(), size);
    if (written == 0 || written >= size) return std::nullopt;
    short_path.resize(written);
    return ansi_text(short_path);
}

std::wstring temporary_name(const std::wstring& folder, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    wchar_t name[64];
    ::swprintf(name, 64, L"\\~tovimo-%lx-%lx-%x.tmp", ::GetCurrentProcessId(),
               static_cast<unsigned long>(::GetTickCount()), counter++ * 131u + attempt);
    return folder + name;
}

}  // namespace

// Nothing to watch here: Windows ends a process without signals to handle.
struct AtomicFile::Cleanup {};

AtomicFile::AtomicFile(Way way) : way_(way) {}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() {
    if (!temporary_.empty()) ::DeleteFileW(windows_path(temporary_).c_str());
    temporary_.clear();
    content_path_.clear();
}

Status AtomicFile::begin(const std::string& target) {
    discard();
    target_ = target;
    const std::wstring folder = folder_of(windows_path(target));

    std::wstring temporary;
    DWORD error = ERROR_FILE_EXISTS;
    for (unsigned attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
        temporary = temporary_name(folder, attempt);
        const HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            error = ::GetLastError();
        } else {
            ::CloseHandle(file);
            error = ERROR_SUCCESS;
        }
    }
    if (error != ERROR_SUCCESS) return failed("无法在文件夹中创建临时文件", error);
    temporary_ = win::narrow(temporary);

    auto name = fopen_name(temporary);
    if (!name) {
        return Status::failure("无法在文件夹中创建临时文件：文件夹的路径含有系统代码页之外的字符");
    }
    content_path_ = std::move(*name);
    return Status::success();
}

Status AtomicFile::commit() {
    if (temporary_.empty()) return Status::failure("没有要保存的内容");
    const std::wstring temporary = windows_path(temporary_);

    const HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failed("写入磁盘失败", ::GetLastError());
    const bool flushed = ::FlushFileBuffers(file) != 0;
    const DWORD flush_error = ::GetLastError();
    ::CloseHandle(file);
    if (!flushed) return failed("写入磁盘失败", flush_error);

    if (!::MoveFileExW(temporary.c_str(), windows_path(target_).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return failed("无法替换为新文件", ::GetLastError());
    }
    temporary_.clear();  // it is the target now
    content_path_.clear();
    return Status::success();
}

}  // namespace tovimo
