// The atomic file save on Windows.
//
// libxlsxwriter opens its output with the C library's fopen, which reads the
// name in the ANSI code page: a UTF-8 name such as "C:/数学题/..." would come
// out garbled. The content is therefore written under an ASCII temporary name
// in the target's folder, handed over in the ANSI code page (or as the
// folder's short name where the code page lacks a character of it), and then
// moved to the exact Unicode name with MoveFileExW.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/atomic_file.hpp"
#include "platform/win/win_text.hpp"
#include "worksheet/generation_files.hpp"

namespace tovimo {

namespace {

constexpr std::string_view kReadOnly = "文件是只读的，没有替换它";

bool read_only_file(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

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

// Removes the temporary files of our own saves that a process ended from
// outside (TerminateProcess, a power cut) left in the folder: those no living
// save holds open. A running save's holds its file, whatever its process's
// id, so it does not open for exclusive access and stays.
void remove_stale_temporaries(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((folder + L"\\~tovimo-*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        const std::wstring path = folder + L"\\" + found.cFileName;
        const HANDLE stale = ::CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (stale != INVALID_HANDLE_VALUE) ::CloseHandle(stale);  // and it is gone
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

bool busy(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

bool regular_file_at(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// The files whose commits go to their staged names.
std::mutex g_staging_mutex;
std::vector<std::string> g_staging;

std::string committed_name(const std::string& target) {
    const std::lock_guard lock(g_staging_mutex);
    for (const std::string& path : g_staging) {
        if (path == target) return staged_path(target);
    }
    return target;
}

}  // namespace

// Windows ends a process without signals to handle. The temporary file is
// held open by its save (sharing everything, so that the writer, the move and
// a reader work on it), and the system lets go of it however the process
// ends: a temporary nobody holds is stale.
struct AtomicFile::Cleanup {
    HANDLE held = INVALID_HANDLE_VALUE;
    Cleanup() = default;
    Cleanup(const Cleanup&) = delete;
    Cleanup& operator=(const Cleanup&) = delete;
    ~Cleanup() {
        if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
    }
};

AtomicFile::AtomicFile(Way way) : way_(way) {}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() {
    cleanup_.reset();
    if (!temporary_.empty()) ::DeleteFileW(windows_path(temporary_).c_str());
    temporary_.clear();
    content_path_.clear();
}

Status AtomicFile::begin(const std::string& target) {
    discard();
    target_ = target;
    const std::wstring folder = folder_of(windows_path(target));
    if (read_only_file(windows_path(target))) return Status::failure(std::string(kReadOnly));
    remove_stale_temporaries(folder);

    std::wstring temporary;
    DWORD error = ERROR_FILE_EXISTS;
    for (unsigned attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
        temporary = temporary_name(folder, attempt);
        const HANDLE file = ::CreateFileW(
            temporary.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            error = ::GetLastError();
        } else {
            cleanup_ = std::make_unique<Cleanup>();
            cleanup_->held = file;
            error = ERROR_SUCCESS;
        }
    }
    if (error != ERROR_SUCCESS) return failed("无法写入文件夹", error);
    temporary_ = win::narrow(temporary);

    auto name = fopen_name(temporary);
    if (!name) {
        return Status::failure("无法写入文件夹：文件夹的路径含有系统代码页之外的字符");
    }
    content_path_ = std::move(*name);
    // libxlsxwriter's own temporary files go beside the content, on the same
    // disk, under a name the ANSI fopen takes; left to itself it would try
    // TMP, TEMP and the working folder, which the code page may not say.
    auto folder_name = fopen_name(folder);
    if (!folder_name) {
        return Status::failure("无法写入文件夹：文件夹的路径含有系统代码页之外的字符");
    }
    work_folder_ = std::move(*folder_name);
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

    if (read_only_file(windows_path(target_))) return Status::failure(std::string(kReadOnly));
    if (!::MoveFileExW(temporary.c_str(), windows_path(committed_name(target_)).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return failed("无法替换为新文件", ::GetLastError());
    }
    temporary_.clear();  // it is the target now
    content_path_.clear();
    cleanup_.reset();  // a held target would stay busy for others
    return Status::success();
}

std::string AtomicFile::work_folder(std::size_t) const { return work_folder_; }

Status AtomicFile::check_room(std::size_t bytes) const {
    const std::wstring folder = folder_of(windows_path(target_));
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_FILE_EXISTS;
    for (unsigned attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
        file = ::CreateFileW(temporary_name(folder, attempt).c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                             nullptr);
        error = file == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
    }
    if (error != ERROR_SUCCESS) return Status::failure(win::system_message(error));
    const std::vector<char> block(64 * 1024, '\0');
    for (std::size_t written = 0; written < bytes && error == ERROR_SUCCESS;) {
        const auto chunk = static_cast<DWORD>(std::min(block.size(), bytes - written));
        DWORD done = 0;
        if (!::WriteFile(file, block.data(), chunk, &done, nullptr)) {
            error = ::GetLastError();
        }
        written += done;
    }
    if (error == ERROR_SUCCESS && !::FlushFileBuffers(file)) error = ::GetLastError();
    ::CloseHandle(file);  // and the file is gone
    return error == ERROR_SUCCESS ? Status::success() : Status::failure(win::system_message(error));
}

std::string aside_path(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".~" + path;
    return path.substr(0, slash + 1) + ".~" + path.substr(slash + 1);
}

Status check_replaceable_file(const std::string& path, std::string_view shown) {
    const std::wstring file = windows_path(path);
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return Status::success();
        }
        return Status::failure("无法查看 " + std::string(shown) + "：" + win::system_message(error),
                               std::string(shown));
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return Status::failure(foreign_file_reason(shown, "链接"), file_part(shown));
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Status::failure(foreign_file_reason(shown, "文件夹"), file_part(shown));
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return Status::failure(read_only_file_reason(shown), file_part(shown));
    }
    // As Windows judges it: a file that a spreadsheet program has open
    // (sharing reading at most) does not open for exclusive access.
    const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (busy(error)) return Status::failure(busy_file_reason(shown), file_part(shown));
        if (error == ERROR_FILE_NOT_FOUND) return Status::success();
        return Status::failure("无法替换 " + std::string(shown) + "：" + win::system_message(error),
                               std::string(shown));
    }
    ::CloseHandle(handle);
    return Status::success();
}

Status move_aside(const std::string& path, std::string_view shown, bool& there) {
    there = false;
    const std::wstring file = windows_path(path);
    const std::wstring aside = windows_path(aside_path(path));
    if (::GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // Left by a generation that was ended before its workbook stood.
        const DWORD attributes = ::GetFileAttributesW(aside.c_str());
        there = attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        return Status::success();
    }
    if (!::MoveFileExW(file.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = ::GetLastError();
        if (busy(error)) return Status::failure(busy_file_reason(shown), file_part(shown));
        return Status::failure("无法替换 " + std::string(shown) + "：" + win::system_message(error),
                               std::string(shown));
    }
    there = true;
    return Status::success();
}

Status move_back(const std::string& path, std::string_view shown) {
    const std::wstring aside = windows_path(aside_path(path));
    if (!::MoveFileExW(aside.c_str(), windows_path(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return Status::success();
        return Status::failure("旧文件 " + std::string(shown) + " 没能放回原处：" +
                                   win::system_message(error),
                               std::string(shown));
    }
    return Status::success();
}

Status remove_aside(const std::string& path, std::string_view shown) {
    return drop_earlier(aside_path(path), shown);
}

std::string staged_path(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".~new~" + path;
    return path.substr(0, slash + 1) + ".~new~" + path.substr(slash + 1);
}

// Windows ends a process without signals to handle: the next generation or
// start settles a swap ended midway.
void begin_staging(const std::vector<std::string>& paths) {
    end_staging();
    const std::lock_guard lock(g_staging_mutex);
    g_staging = paths;
}

Status place_staged(const std::string& path, std::string_view shown, bool& placed) {
    placed = false;
    const std::wstring staged = windows_path(staged_path(path));
    if (!regular_file_at(staged)) return Status::success();
    if (!::MoveFileExW(staged.c_str(), windows_path(path).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        if (busy(error)) return Status::failure(busy_file_reason(shown), file_part(shown));
        return Status::failure("无法替换 " + std::string(shown) + "：" + win::system_message(error),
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
    for (const std::string& path : paths) ::DeleteFileW(windows_path(staged_path(path)).c_str());
}

// The rule of atomic_file.hpp: the swap stands once the workbook has left its staged name.
void settle_ended_swap(const std::vector<std::string>& paths, std::vector<std::size_t>& back) {
    if (paths.empty()) return;
    const bool stands = !regular_file_at(windows_path(staged_path(paths[0]))) &&
                        regular_file_at(windows_path(paths[0]));
    for (const std::string& path : paths) {
        const std::wstring staged = windows_path(staged_path(path));
        if (!regular_file_at(staged)) continue;
        if (stands) {
            ::MoveFileExW(staged.c_str(), windows_path(path).c_str(), MOVEFILE_REPLACE_EXISTING);
        } else {
            ::DeleteFileW(staged.c_str());
        }
    }
    for (std::size_t i = paths.size(); i-- > 0;) {
        const std::string aside = aside_path(paths[i]);
        if (!regular_file_at(windows_path(aside))) continue;
        if (stands || regular_file_at(windows_path(paths[i]))) {
            (void)drop_earlier(aside, aside);
        } else if (::MoveFileExW(windows_path(aside).c_str(), windows_path(paths[i]).c_str(), 0)) {
            back.push_back(i);
        }
    }
}

Status drop_earlier(const std::string& path, std::string_view shown) {
    if (!::DeleteFileW(windows_path(path).c_str())) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return Status::success();
        return Status::failure("无法删除旧文件 " + std::string(shown) + "：" +
                                   win::system_message(error),
                               std::string(shown));
    }
    return Status::success();
}

// Windows keeps no mode to carry over.
void forget_aside_modes() {}

Status remove_regular_file(const std::string& path) {
    const std::wstring file = windows_path(path);
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return Status::success();
        }
        return Status::failure(win::system_message(error));
    }
    // A folder or a link (a reparse point) is not ours to remove.
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        return Status::success();
    }
    if (!::DeleteFileW(file.c_str())) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) return Status::failure(win::system_message(error));
    }
    return Status::success();
}

}  // namespace tovimo
