// Start-up of the Windows edition: one copy per user, the output folder, the
// saved mixes and choices, then the window and its message loop.
#include "app/win/main_window.hpp"

#include <commctrl.h>

#include "app/win/main_window_parts.hpp"
#include "app/win/mix_editor.hpp"
#include "core/folder_messages.hpp"
#include "platform/output_folder.hpp"
#include "platform/win/single_instance_win.hpp"
#include "platform/win/win_text.hpp"
#include "worksheet/generation_files.hpp"

namespace tovimo::win32 {

int run_program(HINSTANCE instance, int show, Collaborators collaborators) {
    // Two copies would write the same workbooks, each printing what the other
    // saved last: a second start only brings the first one's window forward.
    const win::SingleInstance single(L"Tovimo");
    if (!single.first()) {
        single.bring_forward(parts::kWindowClass);
        return 0;
    }
    const std::wstring title = win::widen(kWindowTitle);
    if (const Status folder = ensure_output_folder(); !folder) {
        MessageBoxW(nullptr, win::widen(folder.message()).c_str(), title.c_str(),
                    MB_OK | MB_ICONERROR);
        return 1;
    }
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    ProgramState state;
    state.readyfor_print.clear();
    state.tishu = 100;
    const LoadedMixes mixes =
        collaborators.mix_store != nullptr ? collaborators.mix_store->load() : LoadedMixes{};
    state.mixes = mixes.mixes;
    // The choices of the last run, before the controls show them.
    const LoadedSettings settings =
        collaborators.settings != nullptr ? collaborators.settings->load() : LoadedSettings{};
    apply_settings(state, settings.values);
    MainWindow window(state, collaborators);
    if (!window.create(instance, show)) {
        MessageBoxW(nullptr, win::widen(win::system_message(GetLastError())).c_str(), title.c_str(),
                    MB_OK | MB_ICONERROR);
        return 1;
    }
    // "编辑组合…" opens the editor; what it saves shows on the third page at once.
    if (MixStore* store = collaborators.mix_store) {
        window.set_mix_editor([&state, store](MainWindow& shown) {
            if (edit_mixes(shown.hwnd(), shown.ui_font(), state.mixes, *store))
                shown.refresh_mixes();
        });
    }
    // Read before anything is pressed; the about text would push it out of
    // the three lines the box shows, and the title bar keeps the version.
    std::string notice;
    if (output_folder_blocked())
        notice = folder_blocked_notice(shown_output_folder(), output_folder_is_link());
    // A mixes or settings file that could not be read is said once, here.
    for (const std::string* file_notice : {&mixes.notice, &settings.notice})
        if (!file_notice->empty()) notice += (notice.empty() ? "" : "\n") + *file_notice;
    // The files a generation ended midway had hidden are back: said here too.
    const std::string back = files_back_line(collaborators.spreadsheet.settle_ended_generations());
    if (!back.empty()) notice += (notice.empty() ? "" : "\n") + back;
    if (!notice.empty()) window.show_status(notice);
    return window.run();
}

}  // namespace tovimo::win32
