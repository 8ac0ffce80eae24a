// The main window: made from the widget table, its controls bound to the
// program state, and its commands run (the long ones on a worker thread).
#include "app/win/main_window.hpp"

#include "app/win/dpi.hpp"
#include "app/win/main_window_parts.hpp"
#include "app/win/open_folder_win.hpp"
#include "platform/win/win_text.hpp"
#include "worksheet/generation_files.hpp"

namespace tovimo::win32 {

using namespace parts;

namespace {

constexpr UINT kCommandDoneMessage = WM_APP + 2;
constexpr int kIconResource = 1;

}  // namespace

MainWindow::MainWindow(ProgramState& state, Collaborators collaborators)
    : state_(state), collaborators_(collaborators) {}

MainWindow::~MainWindow() {
    if (worker_.joinable()) worker_.join();
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
    controls_.reset();
    drop_name_fonts();
    if (ui_font_ != nullptr) DeleteObject(ui_font_);
    if (box_font_ != nullptr) DeleteObject(box_font_);
}

bool MainWindow::create(HINSTANCE instance, int show) {
    const auto icon = [instance](int metric_x, int metric_y) {
        return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                             GetSystemMetrics(metric_x), GetSystemMetrics(metric_y),
                                             LR_DEFAULTCOLOR));
    };
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &MainWindow::window_proc;
    wc.hInstance = instance;
    wc.hIcon = icon(SM_CXICON, SM_CYICON);
    wc.hIconSm = icon(SM_CXSMICON, SM_CYSMICON);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kWindowClass;
    // Registered by the first window of the process; a later one (a test's) uses it.
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;

    // Made at its size for the scale of the monitor it opens on (the
    // primary one), then laid out at the scale of the monitor it stands on.
    const RECT primary{0, 0, 1, 1};
    dpi_ = wingui::monitor_dpi(primary);
    scale_ = layout_dpi(dpi_, primary);
    const SIZE planned = frame_size();
    const std::wstring title = win::widen(kWindowTitle);
    hwnd_ =
        CreateWindowExW(0, kWindowClass, title.c_str(), kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                        planned.cx, planned.cy, nullptr, nullptr, instance, this);
    if (hwnd_ == nullptr) return false;
    wingui::set_object_name(hwnd_, win::widen(kWindowName));
    // Also as the window's own icons, which the taskbar and Alt+Tab ask for.
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(wc.hIcon));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(wc.hIconSm));
    RECT at{};
    GetWindowRect(hwnd_, &at);
    dpi_ = wingui::window_dpi(hwnd_);
    scale_ = layout_dpi(dpi_, at);

    create_fonts();
    create_widgets();
    lay_out();

    // Whole on its monitor's work area.
    const SIZE frame = frame_size();
    const RECT area = wingui::work_area(at);
    const int x = std::max<int>(area.left, std::min<int>(at.left, area.right - frame.cx));
    const int y = std::max<int>(area.top, std::min<int>(at.top, area.bottom - frame.cy));
    if (x != at.left || y != at.top || frame.cx != at.right - at.left ||
        frame.cy != at.bottom - at.top)
        SetWindowPos(hwnd_, nullptr, x, y, frame.cx, frame.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    fit_client_area();
    ShowWindow(hwnd_, show);
    UpdateWindow(hwnd_);
    return true;
}

void MainWindow::create_widgets() {
    controls_ = std::make_unique<wingui::Controls>(hwnd_);
    for (const WidgetEntry& entry : window_widgets()) {
        const HWND hwnd = create_widget(entry);
        if (hwnd == nullptr) continue;
        wingui::set_object_name(hwnd, win::widen(entry.name));
        by_name_[entry.name] = hwnd;
        widgets_.emplace_back(&entry, hwnd);
        bind(entry, hwnd);
    }
    generate_context_ = std::make_unique<GenerateContext>(
        GenerateContext{state_, *t1_, *t2_, collaborators_.spreadsheet, collaborators_.random,
                        collaborators_.pdf, collaborators_.clock});
    command_context_ = std::make_unique<CommandContext>(
        CommandContext{*generate_context_, collaborators_.printer});
    if (collaborators_.settings != nullptr)
        settings_keeper_ = std::make_unique<SettingsKeeper>(state_, *collaborators_.settings, *t1_);
    state_.var_yemian.observe([this](int) {
        if (hwnd_ != nullptr) show_page();
    });
    // Greyed controls follow the variables their rules read.
    for (const auto& [entry, hwnd] : widgets_) {
        for (const GreyRule& rule : entry->greyed) {
            if (rule.variable != Binding::none)
                bound_variable(state_, rule.variable).observe([this](int) { show_greyed(); });
        }
    }
    show_greyed();
}

void MainWindow::show_greyed() {
    for (const auto& [entry, hwnd] : widgets_) {
        if (has_grey_rules(*entry))
            EnableWindow(hwnd, widget_greyed(*entry, state_) ? FALSE : TRUE);
    }
}

// Made at no size; lay_out() places them.
HWND MainWindow::create_widget(const WidgetEntry& entry) {
    const std::wstring text = win::widen(entry.text);
    wingui::Colours colours;
    if (!entry.background.empty()) {
        colours = {.set = true,
                   .background = wingui::web_colour(colour_rgb(entry.background)),
                   .text = wingui::web_colour(colour_rgb(entry.foreground))};
    }
    switch (entry.kind) {
        case WidgetKind::label:
            return controls_->label(
                {.text = text, .place = {}, .font = ui_font_, .colours = colours});
        case WidgetKind::text_box: {
            const HWND hwnd = controls_->edit({.place = {},
                                               .font = box_font_,
                                               .side_margin = scaled(kBoxSideMargin),
                                               .vertical_scroll_bar = entry.scrolls});
            if (hwnd == nullptr) return nullptr;
            auto box = std::make_unique<EditTextBox>(hwnd, hwnd_);
            box->append(entry.text);
            (entry.name == "t1" ? t1_ : t2_) = std::move(box);
            return hwnd;
        }
        case WidgetKind::radio_button:
        case WidgetKind::check_button: {
            const bool radio = entry.kind == WidgetKind::radio_button;
            return controls_->button(
                {.kind = radio ? wingui::ButtonKind::radio : wingui::ButtonKind::check,
                 .text = text,
                 .place = {},
                 .font = ui_font_,
                 .colours = {},
                 .starts_group = radio && radio_groups_[entry.variable].empty(),
                 .on_click = [this, &entry](HWND hwnd) { on_click(entry, hwnd); }});
        }
        case WidgetKind::push_button:
            return controls_->button(
                {.kind = wingui::ButtonKind::push,
                 .text = text,
                 .place = {},
                 .font = ui_font_,
                 .colours = colours,
                 .starts_group = false,
                 .on_click = [this, &entry](HWND hwnd) { on_click(entry, hwnd); }});
    }
    return nullptr;
}

void MainWindow::bind(const WidgetEntry& entry, HWND hwnd) {
    if (entry.variable == Binding::none) return;
    ControlVariable& variable = bound_variable(state_, entry.variable);
    if (entry.kind == WidgetKind::radio_button) {
        auto& group = radio_groups_[entry.variable];
        if (group.empty()) {
            // One observer for the whole group: exactly the button of the value is on.
            variable.observe([&group](int value) {
                for (const auto& [button_value, button] : group)
                    SendMessageW(button, BM_SETCHECK,
                                 button_value == value ? BST_CHECKED : BST_UNCHECKED, 0);
            });
        }
        group.emplace_back(entry.value, hwnd);
        SendMessageW(hwnd, BM_SETCHECK, variable.get() == entry.value ? BST_CHECKED : BST_UNCHECKED,
                     0);
        return;
    }
    // A check button is ticked exactly when its variable holds the on value.
    const int on = entry.value;
    SendMessageW(hwnd, BM_SETCHECK, variable.get() == on ? BST_CHECKED : BST_UNCHECKED, 0);
    variable.observe([hwnd, on](int value) {
        SendMessageW(hwnd, BM_SETCHECK, value == on ? BST_CHECKED : BST_UNCHECKED, 0);
    });
}

void MainWindow::on_click(const WidgetEntry& entry, HWND hwnd) {
    if (busy_) return;  // the message loop drops input meanwhile; this is the last guard
    if (entry.command == Command::edit_mixes) {
        if (mix_editor_) mix_editor_(*this);
        return;
    }
    if (entry.command == Command::open_folder) {
        if (const Status opened = open_output_folder(hwnd_); !opened) show_status(opened.message());
        return;
    }
    if (entry.variable != Binding::none) {
        const bool checked = SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
        ControlVariable& variable = bound_variable(state_, entry.variable);
        if (entry.kind == WidgetKind::radio_button) {
            if (checked) variable.set(entry.value);
        } else {
            variable.set(checked ? entry.value : 0);
        }
    }
    if (entry.command == Command::none) return;
    if (is_long_command(entry.command)) {
        start_long_command(entry);
    } else {
        run_command(entry, *command_context_);
    }
}

void MainWindow::start_long_command(const WidgetEntry& entry) {
    busy_ = true;
    SetPropW(hwnd_, kBusyProperty, reinterpret_cast<HANDLE>(1));
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    worker_ = std::thread([this, &entry] {
        run_command(entry, *command_context_);
        // Posted after every change the command made to the boxes.
        PostMessageW(hwnd_, kCommandDoneMessage, 0, 0);
    });
}

void MainWindow::finish_long_command() {
    if (worker_.joinable()) worker_.join();
    busy_ = false;
    RemovePropW(hwnd_, kBusyProperty);
    // Let the cursor take the shape of whatever it stands on again.
    POINT at{};
    if (GetCursorPos(&at)) SetCursorPos(at.x, at.y);
    if (close_pending_) DestroyWindow(hwnd_);
}

bool MainWindow::dropped(const MSG& msg) const {
    if (!busy_) return false;
    const bool key = msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
    const bool mouse = msg.message > WM_MOUSEMOVE && msg.message <= WM_MOUSELAST;
    if (!key && !mouse) return false;
    return msg.hwnd == hwnd_ || IsChild(hwnd_, msg.hwnd);
}

int MainWindow::run() {
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (dropped(msg)) continue;
        // Tab leaves a text box too: they hold nothing the teacher types.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && is_text_box(msg.hwnd)) {
            SendMessageW(hwnd_, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0, FALSE);
            continue;
        }
        // Tab and the arrow keys move between the controls, as in a dialog.
        if (IsDialogMessageW(hwnd_, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

bool MainWindow::is_text_box(HWND hwnd) const {
    for (const auto& [entry, control] : widgets_)
        if (control == hwnd) return entry->kind == WidgetKind::text_box;
    return false;
}

// What a dialog does for IsDialogMessage, which asks the window to move the
// focus: to the next or previous control (Tab), or to the one it names (an
// arrow key within a group), where a radio button is chosen as it is reached.
void MainWindow::next_control(WPARAM wparam, LPARAM lparam) {
    const HWND next = LOWORD(lparam) != 0
                          ? reinterpret_cast<HWND>(wparam)
                          : GetNextDlgTabItem(hwnd_, GetFocus(), wparam != 0 ? TRUE : FALSE);
    if (next == nullptr) return;
    SetFocus(next);
    const LONG_PTR style = GetWindowLongPtrW(next, GWL_STYLE);
    if (LOWORD(lparam) != 0 && (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
        SendMessageW(next, BM_GETCHECK, 0, 0) != BST_CHECKED)
        SendMessageW(next, BM_CLICK, 0, 0);
}

LRESULT CALLBACK MainWindow::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        auto* self = static_cast<MainWindow*>(create->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
    return self->handle(message, wparam, lparam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND && busy_) return 0;
    if (controls_) {
        LRESULT result = 0;
        if (controls_->dispatch(message, wparam, lparam, result)) return result;
    }
    switch (message) {
        case EditTextBox::kChangeMessage:
            EditTextBox::apply_posted(wparam, lparam);
            return 0;
        case kCommandDoneMessage:
            finish_long_command();
            return 0;
        case WM_NEXTDLGCTL:
            next_control(wparam, lparam);
            return 0;
        case WM_SETCURSOR:
            if (busy_) {
                SetCursor(LoadCursorW(nullptr, IDC_WAIT));
                return TRUE;
            }
            break;
        case WM_SIZE:
            centre_top_banner();
            return 0;
        case WM_DPICHANGED:
            on_dpi_changed(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
            return 0;
        case WM_CLOSE:
            // A running command ends first; the window closes right after.
            if (busy_) {
                close_pending_ = true;
                return 0;
            }
            DestroyWindow(hwnd_);
            return 0;
        case WM_DESTROY:
            for (const auto& entry : by_name_) wingui::clear_object_name(entry.second);
            wingui::clear_object_name(hwnd_);
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY: {
            const HWND hwnd = hwnd_;
            hwnd_ = nullptr;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            return DefWindowProcW(hwnd, message, wparam, lparam);
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd_, message, wparam, lparam);
}

void MainWindow::show_status(std::string_view text) {
    t1_->empty();
    t1_->append(text);
}

}  // namespace tovimo::win32
