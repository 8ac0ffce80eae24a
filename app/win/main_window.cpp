#include "app/win/main_window.hpp"

#include <commctrl.h>

#include <array>
#include <cmath>

#include "app/win/dpi.hpp"
#include "app/win/mix_editor.hpp"
#include "core/folder_messages.hpp"
#include "platform/output_folder.hpp"
#include "platform/win/single_instance_win.hpp"
#include "platform/win/win_text.hpp"

namespace tovimo::win32 {

namespace {

constexpr const wchar_t* kWindowClass = L"TovimoMainWindow";
constexpr UINT kCommandDoneMessage = WM_APP + 2;
constexpr int kIconResource = 1;

// Red around the white text of a banner label.
constexpr int kBannerMargin = 2;
// A push button is its characters wide and its lines high plus this much
// on each side, like the Linux window.
constexpr int kButtonPadX = 1;
constexpr int kButtonPadY = 4;
// Between a text box's frame and its text, left and right.
constexpr int kBoxSideMargin = 1;
// The smallest text-box font tried before giving up on fitting the window.
constexpr int kSmallestBoxFontPx = 6;
// The smallest factor the window shrinks to on a small work area (75 %).
constexpr int kSmallestLayoutDpi = 72;
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

// Text that decides whether a font can show the window's Chinese.
constexpr std::wstring_view kChineseSample = L"数学题张打印预览";

// Faces for the controls when the system's message font has no Chinese (Wine
// without Windows fonts); on a Chinese Windows the message font has it.
constexpr std::array<const wchar_t*, 6> kChineseFaces = {
    L"Microsoft YaHei UI",  L"Microsoft YaHei", L"SimSun", L"宋体",
    L"WenQuanYi Micro Hei", L"Noto Sans CJK SC"};

// Fixed-width faces with Chinese, best first: Windows' own, then what a
// Linux machine running Wine offers through fontconfig.
constexpr std::array<const wchar_t*, 8> kFixedFaces = {L"NSimSun",
                                                       L"新宋体",
                                                       L"SimSun",
                                                       L"宋体",
                                                       L"WenQuanYi Micro Hei Mono",
                                                       L"文泉驿等宽微米黑",
                                                       L"Noto Sans Mono CJK SC",
                                                       L"Sarasa Mono SC"};

HFONT make_font(LOGFONTW lf, const wchar_t* face) {
    if (face != nullptr) {
        lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
    }
    return CreateFontIndirectW(&lf);
}

// ASCII all of one advance, a Chinese character at most two: a box of N
// characters then holds N digits or N/2 Chinese characters. (NSimSun's are
// exactly two; WenQuanYi's mono face draws ASCII a little wider than half.)
bool fixed_width_with_chinese(HFONT font) {
    if (!wingui::has_glyphs(font, kChineseSample)) return false;
    const LONG zero = wingui::text_extent(font, L"0").cx;
    return zero > 0 && wingui::text_extent(font, L"i").cx == zero &&
           wingui::text_extent(font, L"W").cx == zero &&
           wingui::text_extent(font, L"数").cx <= 2 * zero;
}

LOGFONTW fixed_font_at(int pixels) {
    LOGFONTW lf{};
    lf.lfHeight = -pixels;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = GB2312_CHARSET;
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    lf.lfQuality = DEFAULT_QUALITY;
    return lf;
}

}  // namespace

MainWindow::MainWindow(ProgramState& state, Collaborators collaborators)
    : state_(state), collaborators_(collaborators) {}

MainWindow::~MainWindow() {
    if (worker_.joinable()) worker_.join();
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
    controls_.reset();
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

int MainWindow::layout_dpi(UINT dpi, const RECT& where) const {
    const RECT area = wingui::work_area(where);
    const int room_x = area.right - area.left;
    const int room_y = area.bottom - area.top;
    for (int scale = static_cast<int>(dpi); scale > kSmallestLayoutDpi; --scale) {
        const RECT frame = wingui::window_rect_for_client(
            {0, 0, scale_pixels(kWindowWidth, scale), scale_pixels(kWindowHeight, scale)},
            kWindowStyle, 0, dpi);
        if (frame.right - frame.left <= room_x && frame.bottom - frame.top <= room_y) return scale;
    }
    return kSmallestLayoutDpi;
}

// The frame as drawn may differ from the one computed for the scale (a system
// that draws frames at one scale for all monitors): the client area decides.
void MainWindow::fit_client_area() {
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int dx = scaled(kWindowWidth) - client.right;
    const int dy = scaled(kWindowHeight) - client.bottom;
    if (dx == 0 && dy == 0) return;
    RECT frame{};
    GetWindowRect(hwnd_, &frame);
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left + dx, frame.bottom - frame.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE MainWindow::frame_size() const {
    const RECT frame = wingui::window_rect_for_client(
        {0, 0, scaled(kWindowWidth), scaled(kWindowHeight)}, kWindowStyle, 0, dpi_);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

void MainWindow::create_fonts() {
    HFONT old_ui = ui_font_;
    HFONT old_box = box_font_;
    box_font_ = nullptr;

    // The system's message font as at 100 %, scaled by the window's factor:
    // the system's own sizes at other scales are rounded to whole points and
    // grow less than the places do.
    LOGFONTW message_font = wingui::message_font(96);
    const int usual_px_at_96 = message_font.lfHeight < 0 ? -message_font.lfHeight
                                                         : std::max<int>(message_font.lfHeight, 12);
    message_font.lfHeight = -scaled(usual_px_at_96);
    message_font.lfWidth = 0;

    ui_font_ = make_font(message_font, nullptr);
    for (const wchar_t* face : kChineseFaces) {
        if (wingui::has_glyphs(ui_font_, kChineseSample)) break;
        DeleteObject(ui_font_);
        LOGFONTW lf = message_font;
        lf.lfCharSet = DEFAULT_CHARSET;
        ui_font_ = make_font(lf, face);
    }

    // The boxes: the first fixed-width face with Chinese, at the largest
    // size not above the message font's at which both boxes fit the window,
    // the preview's columns beside its scroll bar.
    const SIZE chrome = wingui::edit_chrome(
        hwnd_, {.place = {}, .font = nullptr, .side_margin = scaled(kBoxSideMargin)});
    box_chrome_ = std::max(chrome.cx, chrome.cy);
    const int scroll_bar = wingui::system_metric(SM_CXVSCROLL, dpi_);
    const int usual_px = scaled(usual_px_at_96);
    const wchar_t* chosen_face = nullptr;
    for (const wchar_t* face : kFixedFaces) {
        const HFONT candidate = make_font(fixed_font_at(usual_px), face);
        const bool fits = fixed_width_with_chinese(candidate);
        DeleteObject(candidate);
        if (fits) {
            chosen_face = face;
            break;
        }
    }
    // Without any, the font mapper's pick for a fixed-width Chinese font.
    if (chosen_face == nullptr) chosen_face = L"";

    for (int px = usual_px; px >= scaled(kSmallestBoxFontPx); --px) {
        if (box_font_ != nullptr) DeleteObject(box_font_);
        box_font_ = make_font(fixed_font_at(px), chosen_face);
        const wingui::FontMetrics m = wingui::font_metrics(box_font_);
        if (text_boxes_fit(m.advance, m.line_height, box_chrome_, scroll_bar, scale_)) break;
    }

    // Controls made with the old fonts take the new ones in lay_out().
    for (const auto& [entry, hwnd] : widgets_)
        wingui::set_font(hwnd, entry->kind == WidgetKind::text_box ? box_font_ : ui_font_);
    if (old_ui != nullptr) DeleteObject(old_ui);
    if (old_box != nullptr) DeleteObject(old_box);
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
    generate_context_ = std::make_unique<GenerateContext>(GenerateContext{
        state_, *t1_, *t2_, collaborators_.spreadsheet, collaborators_.random, collaborators_.pdf});
    command_context_ = std::make_unique<CommandContext>(
        CommandContext{*generate_context_, collaborators_.printer});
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

void MainWindow::lay_out() {
    // Push buttons of one column count share one width, wide enough for the
    // longest of their texts however the font rounds at this scale.
    const wingui::FontMetrics ui = wingui::font_metrics(ui_font_);
    const int text_inset = wingui::system_metric(SM_CXEDGE, dpi_) + scaled(kButtonPadX);
    push_widths_.clear();
    for (const auto& [entry, hwnd] : widgets_) {
        if (entry->kind != WidgetKind::push_button) continue;
        int& width = push_widths_[entry->columns];
        const int columns = static_cast<int>(std::ceil(entry->columns * ui.advance));
        const int text = wingui::text_extent(ui_font_, win::widen(entry->text)).cx;
        width = std::max({width, columns + 2 * scaled(kButtonPadX), text + 2 * text_inset});
    }
    for (const auto& [entry, hwnd] : widgets_) {
        const wingui::Place p = place_of(*entry);
        SetWindowPos(hwnd, nullptr, p.x, p.y, p.width, p.height, SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    centre_top_banner();
    show_page();
}

void MainWindow::refresh_mixes() { show_page(); }

void MainWindow::show_page() {
    const int page = state_.var_yemian.get();
    for (const auto& [entry, hwnd] : widgets_) {
        if (entry->page == 0) continue;
        if (entry->command == Command::generate_mix)
            SetWindowTextW(hwnd, win::widen(shown_text(*entry, state_.mixes)).c_str());
        const wingui::Place p = place_of(*entry);
        SetWindowPos(hwnd, nullptr, p.x, p.y, p.width, p.height,
                     SWP_NOZORDER | SWP_NOACTIVATE |
                         (widget_place(*entry, page, state_.mixes.size()).shown ? SWP_SHOWWINDOW
                                                                                : SWP_HIDEWINDOW));
    }
}

wingui::Place MainWindow::place_of(const WidgetEntry& entry) const {
    const std::wstring text = win::widen(entry.text);
    const WidgetPlace at = widget_place(entry, state_.var_yemian.get(), state_.mixes.size());
    const int x = scaled(std::max(at.x, 0));
    const int y = scaled(at.y);
    switch (entry.kind) {
        case WidgetKind::label: {
            const SIZE extent = wingui::text_extent(ui_font_, text);
            const int margin = entry.background.empty() ? 0 : scaled(kBannerMargin);
            return {x, y, extent.cx + 2 * margin, extent.cy + 2 * margin};
        }
        case WidgetKind::text_box: {
            const wingui::FontMetrics m = wingui::font_metrics(box_font_);
            const BoxSize size =
                text_box_pixels(m.advance, m.line_height, entry.columns, entry.lines, box_chrome_);
            const int bar = entry.scrolls ? wingui::system_metric(SM_CXVSCROLL, dpi_) : 0;
            return {x, y, size.width + bar, size.height};
        }
        case WidgetKind::radio_button:
        case WidgetKind::check_button: {
            // The system draws the indicator at the monitor's scale, and keeps
            // up to a digit's width between it and the text.
            const SIZE extent = wingui::text_extent(ui_font_, text);
            const int box = wingui::system_metric(SM_CXMENUCHECK, dpi_);
            const int text_offset = wingui::text_extent(ui_font_, L"0").cx;
            const int edge = wingui::system_metric(SM_CXEDGE, dpi_);
            return {x, y, box + text_offset + extent.cx + edge,
                    std::max<int>(extent.cy, box) + 2 * edge};
        }
        case WidgetKind::push_button: {
            const wingui::FontMetrics m = wingui::font_metrics(ui_font_);
            const auto width = push_widths_.find(entry.columns);
            return {x, y, width == push_widths_.end() ? 0 : width->second,
                    entry.lines * m.line_height + 2 * scaled(kButtonPadY)};
        }
    }
    return {};
}

void MainWindow::on_dpi_changed(UINT dpi, const RECT& suggested) {
    dpi_ = dpi;
    scale_ = layout_dpi(dpi, suggested);
    create_fonts();
    lay_out();
    // Where Windows suggests, at the size the factor gives (the suggested one
    // unless the work area is too small for it).
    const SIZE frame = frame_size();
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, frame.cx, frame.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    fit_client_area();
    centre_top_banner();
    InvalidateRect(hwnd_, nullptr, TRUE);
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

void MainWindow::centre_top_banner() {
    const auto it = by_name_.find("l");
    if (it == by_name_.end()) return;
    RECT client{};
    RECT banner{};
    GetClientRect(hwnd_, &client);
    GetWindowRect(it->second, &banner);
    const int width = banner.right - banner.left;
    SetWindowPos(it->second, nullptr, (client.right - width) / 2, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int MainWindow::run() {
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (dropped(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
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

int run_program(HINSTANCE instance, int show, Collaborators collaborators) {
    // Two copies would write the same workbooks, each printing what the other
    // saved last: a second start only brings the first one's window forward.
    const win::SingleInstance single(L"Tovimo");
    if (!single.first()) {
        single.bring_forward(kWindowClass);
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
    // A mixes file that could not be read is said once, here.
    if (!mixes.notice.empty()) notice += (notice.empty() ? "" : "\n") + mixes.notice;
    if (!notice.empty()) window.show_status(notice);
    return window.run();
}

}  // namespace tovimo::win32
