#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "core/mix_editor_model.hpp"
#include "mixes/mix.hpp"
#include "mixes/mix_store.hpp"

namespace tovimo::win32 {

// The editor "自选组合" with native controls: a list of the saved mixes, the
// name with its reason beside it, a count box for every type under its
// page's name in a panel that scrolls, the total, "打乱顺序", and 保存 / 删除 /
// 取消. The dialog manager gives Tab, Enter (saves) and Escape (cancels).
// Drawn in the window's font, measured from it, at the monitor's scale; it
// follows a move to a monitor of another scale.
class MixEditor {
  public:
    // `font`: the window's font; the editor makes its own copies of it.
    MixEditor(std::vector<Mix>& mixes, MixStore& store, HFONT font);
    ~MixEditor();
    MixEditor(const MixEditor&) = delete;
    MixEditor& operator=(const MixEditor&) = delete;

    // Modal over `owner` until saved or cancelled; true when the saved mixes
    // changed.
    bool run(HWND owner);

    // Shown without a loop of its own, for tests that drive it message by
    // message; the dialog, or null.
    HWND open(HWND owner);
    HWND hwnd() const { return hwnd_; }
    bool changed() const { return changed_; }
    // IDOK once saved, IDCANCEL once cancelled, 0 while open.
    int result() const { return result_; }

  private:
    // A frame the teacher may pull larger; the types scroll.
    static constexpr DWORD kStyle =
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | DS_SETFOREGROUND;
    static constexpr DWORD kExStyle = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;

    static INT_PTR CALLBACK dialog_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK panel_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    INT_PTR handle(UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle_panel(UINT message, WPARAM wparam, LPARAM lparam);

    // Sizes measured from the font at the current scale.
    struct Measures;
    Measures measures() const;
    SIZE client_for(const Measures& m, int columns) const;

    void create_controls();
    void make_fonts(UINT dpi);
    // Every control placed for a client area of this size.
    void lay_out(int width, int height);
    void size_to_fit(const RECT* suggested);
    // Never so narrow that a text is cut; the types scroll below a few rows.
    void limit_size(MINMAXINFO& limits) const;
    void scroll_to(int position);
    void show_focused(HWND control);

    void fill_list();
    void show_model();
    void show_checks();
    void say(const std::string& text);
    void on_command(int id, int code, HWND control);
    void save();
    void remove();
    void end(int result);
    int px(int pixels) const { return MulDiv(pixels, static_cast<int>(dpi_), 96); }

    MixEditorModel model_;
    std::vector<Mix>& mixes_;
    MixStore& store_;
    LOGFONTW base_font_{};  // the window's font at base_dpi_
    UINT base_dpi_ = 96;

    HWND hwnd_ = nullptr;
    HWND owner_ = nullptr;
    bool modal_ = false;
    UINT dpi_ = 96;
    HFONT font_ = nullptr;
    HFONT heading_font_ = nullptr;
    int columns_ = 2;  // of types side by side in the panel

    HWND list_label_ = nullptr;
    HWND list_ = nullptr;
    HWND name_label_ = nullptr;
    HWND name_ = nullptr;
    HWND name_refusal_ = nullptr;
    HWND notice_ = nullptr;
    HWND panel_ = nullptr;
    std::vector<HWND> headings_;
    std::vector<HWND> row_labels_;
    std::vector<HWND> counts_;
    HWND total_ = nullptr;
    HWND total_refusal_ = nullptr;
    HWND shuffled_ = nullptr;
    HWND save_ = nullptr;
    HWND delete_ = nullptr;
    HWND cancel_ = nullptr;
    int panel_content_height_ = 0;
    int scroll_position_ = 0;

    bool showing_ = false;  // fields being filled from the model
    bool changed_ = false;
    int result_ = 0;
};

// Opens the editor over `owner` in the window's font; true when the saved
// mixes changed.
bool edit_mixes(HWND owner, HFONT font, std::vector<Mix>& mixes, MixStore& store);

}  // namespace tovimo::win32
