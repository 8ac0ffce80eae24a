#include "app/win/open_folder_win.hpp"

#include <shellapi.h>

#include <string>

#include "core/folder_messages.hpp"
#include "platform/output_folder.hpp"
#include "platform/win/win_text.hpp"

namespace tovimo::win32 {

Status open_output_folder(HWND owner) {
    const std::string shown = shown_output_folder();
    if (Status ready = prepare_output_folder(); !ready)
        return Status::failure(folder_not_opened(shown, ready.message()));
    std::wstring folder = win::widen(kOutputFolderText);
    for (wchar_t& c : folder)
        if (c == L'/') c = L'\\';
    // What the shell does with a folder: Explorer, or whatever the user set.
    SHELLEXECUTEINFOW run{};
    run.cbSize = sizeof run;
    run.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    run.hwnd = owner;
    run.lpVerb = L"open";
    run.lpFile = folder.c_str();
    run.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&run)) {
        const DWORD error = GetLastError();
        return Status::failure(folder_not_opened(
            shown, error == ERROR_NO_ASSOCIATION || error == ERROR_FILE_NOT_FOUND
                       ? std::string(kNoFileManager)
                       : win::system_message(error)));
    }
    return Status::success();
}

}  // namespace tovimo::win32
