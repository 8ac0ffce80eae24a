// The output folder on Windows: "C:/数学题" is the real path, as written. Paths
// go to the system as UTF-16 through the wide-character API, so the Chinese
// name lands exactly whatever the ANSI code page (936 on a Chinese Windows).
#include "platform/win/output_folder_win.hpp"

#include <windows.h>

#include "core/folder_messages.hpp"
#include "platform/output_folder.hpp"
#include "platform/win/win_text.hpp"

namespace tovimo {

namespace {

bool anything_at(const std::wstring& path) {
    // Reparse points (links) count as something standing there, dangling or not.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES ||
           GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_SHARING_VIOLATION;
}

// Creates the folder and its missing parents, outermost first; 0 or the error
// of the first folder that could not be made.
DWORD create_with_parents(const std::wstring& path) {
    std::size_t end = path.find_first_of(L"/\\", path.size() >= 3 && path[1] == L':' ? 3 : 1);
    while (true) {
        const std::wstring prefix = path.substr(0, end);
        if (!anything_at(prefix) && !CreateDirectoryW(prefix.c_str(), nullptr)) {
            const DWORD error = GetLastError();
            if (error != ERROR_ALREADY_EXISTS) return error;
        }
        if (end == std::wstring::npos) return 0;
        end = path.find_first_of(L"/\\", end + 1);
    }
}

}  // namespace

std::filesystem::path real_path(std::string_view text) { return win::widen(text); }

std::filesystem::path workbook_file(std::string_view path_stem) {
    return win::widen(std::string(path_stem) + ".xlsx");
}

namespace win {

Status ensure_folder(std::string_view utf8_path) {
    const std::wstring folder = widen(utf8_path);
    if (anything_at(folder)) return Status::success();
    if (const DWORD error = create_with_parents(folder); error != 0) {
        return Status::failure("无法创建输出文件夹 " + std::string(utf8_path) + "：" +
                               system_message(error));
    }
    return Status::success();
}

}  // namespace win

Status ensure_output_folder() { return win::ensure_folder(kOutputFolderText); }

std::string shown_output_folder() { return std::string(kOutputFolderText); }

bool output_folder_blocked() {
    // A folder, or a link to one, has the directory attribute; so has a
    // dangling folder link, which the save then reports in its own words.
    const DWORD attributes = GetFileAttributesW(win::widen(kOutputFolderText).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool output_folder_is_link() {
    const DWORD attributes = GetFileAttributesW(win::widen(kOutputFolderText).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

Status prepare_output_folder() {
    if (output_folder_blocked())
        return Status::failure(folder_blocked_reason(shown_output_folder(), output_folder_is_link()));
    return ensure_output_folder();
}

}  // namespace tovimo
