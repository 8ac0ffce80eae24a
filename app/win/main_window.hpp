#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/win/edit_text_box.hpp"
#include "app/win/wingui.hpp"
#include "core/daying.hpp"
#include "core/settings.hpp"
#include "core/window_layout.hpp"
#include "mixes/mix_store.hpp"
#include "worksheet/generate.hpp"
#include "worksheet/program_state.hpp"

namespace tovimo::win32 {

// What the commands drive besides the program state.
struct Collaborators {
    SpreadsheetAutomation& spreadsheet;
    WorkbookPrinter& printer;
    RandomSource& random;
    PdfWriter* pdf = nullptr;       // none: no PDFs beside the workbooks
    MixStore* mix_store = nullptr;  // where the mixes are read from and saved; none: not kept
    SettingsStore* settings = nullptr;  // where the choices are saved at every change; none: not kept
    // Stamps each generation's pages; none: their feet hold the numbers only.
    const Clock* clock = nullptr;
};

// The window property that is set while a command runs (tests wait on it).
inline constexpr const wchar_t* kBusyProperty = L"tovimo.busy";

// The program's one window, built from the widget table. Generating and
// printing run on a worker thread: the window keeps painting, shows the busy
// cursor, and input made meanwhile is dropped by the message loop.
class MainWindow {
  public:
    MainWindow(ProgramState& state, Collaborators collaborators);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The window with its title, client size, icon and every widget; false
    // when Windows refuses to create it.
    bool create(HINSTANCE instance, int show);

    // Runs the message loop until the window is closed; the exit code.
    int run();

    // Puts `text` in t1 in place of what it holds (start-up's warnings).
    void show_status(std::string_view text);

    // Shows the third page's buttons anew after the saved mixes have changed
    // (their number, names or order).
    void refresh_mixes();

    // What "编辑组合…" opens; without one the button does nothing.
    using MixEditor = std::function<void(MainWindow&)>;
    void set_mix_editor(MixEditor editor) { mix_editor_ = std::move(editor); }

    // The window, as the owner of a dialog; null before create().
    HWND hwnd() const { return hwnd_; }
    // The controls' font at the window's scale, for a dialog drawn like them.
    HFONT ui_font() const { return ui_font_; }

  private:
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

    // The factor the table is drawn at for a monitor of `dpi`: the monitor's
    // own, or less where the window would not fit its work area.
    int layout_dpi(UINT dpi, const RECT& where) const;
    SIZE frame_size() const;
    void fit_client_area();
    void create_fonts();
    void create_widgets();
    HWND create_widget(const WidgetEntry& entry);
    // Every widget's font, place and size at the current factor.
    void lay_out();
    wingui::Place place_of(const WidgetEntry& entry) const;
    // The font a mix's button shows its name in: the usual one, or smaller to fit.
    HFONT name_font(const std::wstring& name, int button_width);
    void drop_name_fonts();
    // The page of type buttons var_yemian names, with the mixes as they are.
    void show_page();
    void show_greyed();  // by the widgets' grey rules
    void on_dpi_changed(UINT dpi, const RECT& suggested);
    void bind(const WidgetEntry& entry, HWND hwnd);
    void on_click(const WidgetEntry& entry, HWND hwnd);
    void start_long_command(const WidgetEntry& entry);
    void finish_long_command();
    void centre_top_banner();
    // Whether the message loop drops this message: input for the window while
    // a command runs.
    bool dropped(const MSG& msg) const;
    bool is_text_box(HWND hwnd) const;
    // WM_NEXTDLGCTL, which IsDialogMessage sends for Tab and the arrow keys.
    void next_control(WPARAM wparam, LPARAM lparam);
    int scaled(int pixels) const { return scale_pixels(pixels, scale_); }

    ProgramState& state_;
    Collaborators collaborators_;

    HWND hwnd_ = nullptr;
    UINT dpi_ = 96;   // of the monitor the window stands on
    int scale_ = 96;  // what the table's pixels are drawn at: dpi_, or less to fit
    HFONT ui_font_ = nullptr;
    HFONT box_font_ = nullptr;
    std::unordered_map<int, HFONT> name_fonts_;  // smaller ui fonts by pixel size
    int box_chrome_ = 0;
    // Width of the push buttons of each column count: all of one count alike.
    std::unordered_map<int, int> push_widths_;
    std::unique_ptr<wingui::Controls> controls_;
    std::unordered_map<std::string_view, HWND> by_name_;
    std::vector<std::pair<const WidgetEntry*, HWND>> widgets_;  // in creation order
    // Each variable's radio buttons (a group of their own): value, control.
    std::unordered_map<Binding, std::vector<std::pair<int, HWND>>> radio_groups_;
    MixEditor mix_editor_;

    std::unique_ptr<EditTextBox> t1_;
    std::unique_ptr<EditTextBox> t2_;
    std::unique_ptr<GenerateContext> generate_context_;
    std::unique_ptr<CommandContext> command_context_;
    std::unique_ptr<SettingsKeeper> settings_keeper_;  // says a failed save in t1

    bool busy_ = false;
    bool close_pending_ = false;
    std::thread worker_;
};

// The whole program: the output folder, the window and its message loop. An
// output folder that cannot be made is said in a message box; exit code 1.
// While the program runs for this user, a second start brings that window to
// the front and ends (exit code 0) without a window of its own.
int run_program(HINSTANCE instance, int show, Collaborators collaborators);

}  // namespace tovimo::win32
