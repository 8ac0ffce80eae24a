// The main window's fonts, places and sizes at the scale it is drawn at: the
// monitor's, or less where the window would not fit its work area.
#include <array>
#include <cmath>
#include <cstdlib>

#include "app/win/dpi.hpp"
#include "app/win/main_window.hpp"
#include "app/win/main_window_parts.hpp"
#include "platform/win/win_text.hpp"

namespace tovimo::win32 {

using namespace parts;

namespace {

// The smallest text-box font tried before giving up on fitting the window.
constexpr int kSmallestBoxFontPx = 6;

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
    drop_name_fonts();
    if (old_ui != nullptr) DeleteObject(old_ui);
    if (old_box != nullptr) DeleteObject(old_box);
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
        if (entry->command == Command::generate_mix) {
            const std::wstring name = win::widen(shown_text(*entry, state_.mixes));
            SetWindowTextW(hwnd, name.c_str());
            wingui::set_font(hwnd, name_font(name, place_of(*entry).width));
        }
        const wingui::Place p = place_of(*entry);
        SetWindowPos(hwnd, nullptr, p.x, p.y, p.width, p.height,
                     SWP_NOZORDER | SWP_NOACTIVATE |
                         (widget_place(*entry, page, state_.mixes.size()).shown ? SWP_SHOWWINDOW
                                                                                : SWP_HIDEWINDOW));
    }
}

// A mix's name wider than its button is set smaller, down to two thirds of
// the usual size, so that the whole name shows (a name is at most 24 columns).
HFONT MainWindow::name_font(const std::wstring& name, int button_width) {
    const int room =
        button_width - 2 * (wingui::system_metric(SM_CXEDGE, dpi_) + scaled(kButtonPadX));
    if (wingui::text_extent(ui_font_, name).cx <= room) return ui_font_;
    LOGFONTW usual{};
    GetObjectW(ui_font_, sizeof usual, &usual);
    const int usual_px = std::abs(usual.lfHeight);
    HFONT font = ui_font_;
    for (int px = usual_px - 1; px >= (2 * usual_px + 2) / 3; --px) {
        HFONT& smaller = name_fonts_[px];
        if (smaller == nullptr) {
            LOGFONTW lf = usual;
            lf.lfHeight = -px;
            lf.lfWidth = 0;
            smaller = CreateFontIndirectW(&lf);
        }
        if (smaller == nullptr) break;
        font = smaller;
        if (wingui::text_extent(font, name).cx <= room) break;
    }
    return font;
}

void MainWindow::drop_name_fonts() {
    for (const auto& [px, font] : name_fonts_)
        if (font != nullptr) DeleteObject(font);
    name_fonts_.clear();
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

}  // namespace tovimo::win32
