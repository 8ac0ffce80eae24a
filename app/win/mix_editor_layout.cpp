// Where the editor's controls stand: every size measured from the font, so
// the texts fit at any scale; the panel of types takes the height left and
// scrolls.
#include <algorithm>

#include "app/win/dpi.hpp"
#include "app/win/mix_editor.hpp"
#include "app/win/wingui.hpp"
#include "platform/win/win_text.hpp"

namespace tovimo::win32 {

namespace {

int width_of(HFONT font, std::wstring_view text) {
    return static_cast<int>(wingui::text_extent(font, text).cx);
}

int width_of(HFONT font, std::string_view text) { return width_of(font, win::widen(text)); }

void place(HWND hwnd, int x, int y, int width, int height) {
    SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

std::wstring window_text(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Reasons that may stand beside the name or the total: room is kept for the
// widest, so the dialog keeps its size while the teacher types.
std::vector<std::string> name_reasons() {
    std::vector<std::string> texts;
    for (const char* sample : {"", "a|b", " a", "a\tb", "一二三四五六七八九十一二三", "10以内加法"})
        texts.push_back(mix_name_refusal(sample, {}));
    texts.push_back(mix_name_refusal("a", {"a"}));
    return texts;
}

}  // namespace

struct MixEditor::Measures {
    int line = 0;        // height of a line of text
    int control = 0;     // height of an edit box or a button
    int margin = 0;      // around the dialog
    int gap = 0;         // between controls
    int list = 0;        // width of the list of mixes
    int label = 0;       // of a type's text
    int count = 0;       // of a count box
    int row = 0;         // height of a type's row
    int heading = 0;     // height of a page's heading
    int column_gap = 0;  // between two columns of types
    int name_label = 0;
    int name = 0;
    int name_reason = 0;
    int total = 0;
    int total_reason = 0;
    int check = 0;  // "打乱顺序" with its box
    int button = 0;
    int scroll_bar = 0;
    int edge = 0;    // a sunken frame, both sides
    int notice = 0;  // height of the notice: two lines
};

MixEditor::Measures MixEditor::measures() const {
    Measures m;
    const wingui::FontMetrics font = wingui::font_metrics(font_);
    m.line = font.line_height;
    m.control = m.line + px(8);
    m.margin = px(10);
    m.gap = px(6);
    m.scroll_bar = wingui::system_metric(SM_CXVSCROLL, dpi_);
    m.edge = 2 * wingui::system_metric(SM_CXEDGE, dpi_);
    m.list = width_of(font_, std::wstring(12, L'汉')) + m.scroll_bar + m.edge + px(6);
    for (HWND label : row_labels_) m.label = std::max(m.label, width_of(font_, window_text(label)));
    for (HWND heading : headings_)
        m.label = std::max(m.label, width_of(heading_font_, window_text(heading)) / 2);
    m.label += px(4);
    m.count = width_of(font_, L"1000") + m.edge + px(8);
    m.row = m.control + px(4);
    m.heading = m.line + px(8);
    m.column_gap = px(18);
    m.name_label = width_of(font_, kMixNameLabel) + px(2);
    m.name = width_of(font_, std::wstring(13, L'汉')) + m.edge + px(6);
    for (const std::string& reason : name_reasons())
        m.name_reason = std::max(m.name_reason, width_of(font_, reason) + px(4));
    m.total = width_of(font_, "合计 100 题（特大字）") + px(4);
    for (const int total : {0, 51, 200})
        m.total_reason =
            std::max(m.total_reason, width_of(font_, mix_total_refusal(total)) + px(4));
    m.total_reason =
        std::max(m.total_reason, width_of(font_, mix_count_refusal(kMixCountTyped)) + px(4));
    m.check = wingui::system_metric(SM_CXMENUCHECK, dpi_) + width_of(font_, L"0") +
              width_of(font_, kMixShuffleText) + px(6);
    m.button = std::max(px(80), width_of(font_, kMixDeleteText) + px(24));
    m.notice = 2 * m.line;
    return m;
}

SIZE MixEditor::client_for(const Measures& m, int columns) const {
    const int panel = columns * (m.label + m.gap + m.count) + (columns - 1) * m.column_gap +
                      2 * m.gap + m.scroll_bar + m.edge;
    const int right =
        std::max({panel, m.name_label + m.gap + m.name + m.gap + m.name_reason,
                  m.total + m.gap + m.total_reason + m.gap + m.check, 3 * m.button + 2 * m.gap});
    int content = 0;
    for (const MixEditorGroup& group : model_.groups()) {
        const int rows = (static_cast<int>(group.rows.size()) + columns - 1) / columns;
        content += m.heading + rows * m.row + m.gap;
    }
    const int fixed = 2 * m.margin + 3 * m.control + m.notice + 4 * m.gap;
    return {3 * m.margin + m.list + right, fixed + content + m.edge};
}

void MixEditor::size_to_fit(const RECT* suggested) {
    const Measures m = measures();
    RECT around{};
    if (suggested != nullptr) {
        around = *suggested;
    } else {
        GetWindowRect(owner_ != nullptr ? owner_ : hwnd_, &around);
    }
    const RECT area = wingui::work_area(around);
    const auto frame_for = [&](SIZE client) {
        const RECT frame =
            wingui::window_rect_for_client({0, 0, client.cx, client.cy}, kStyle, kExStyle, dpi_);
        return SIZE{frame.right - frame.left, frame.bottom - frame.top};
    };
    // Two columns of types where the screen is wide enough, else one.
    columns_ = frame_for(client_for(m, 2)).cx <= area.right - area.left ? 2 : 1;
    SIZE frame = frame_for(client_for(m, columns_));
    frame.cx = std::min<LONG>(frame.cx, area.right - area.left);
    frame.cy = std::min<LONG>(frame.cy, area.bottom - area.top);
    int x = suggested != nullptr ? suggested->left : (around.left + around.right - frame.cx) / 2;
    int y = suggested != nullptr ? suggested->top : (around.top + around.bottom - frame.cy) / 2;
    x = std::clamp<int>(x, area.left, area.right - frame.cx);
    y = std::clamp<int>(y, area.top, area.bottom - frame.cy);
    SetWindowPos(hwnd_, nullptr, x, y, frame.cx, frame.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(hwnd_, &client);
    lay_out(client.right, client.bottom);
}

void MixEditor::limit_size(MINMAXINFO& limits) const {
    const Measures m = measures();
    const SIZE client = client_for(m, columns_);
    const RECT frame =
        wingui::window_rect_for_client({0, 0, client.cx, client.cy}, kStyle, kExStyle, dpi_);
    limits.ptMinTrackSize.x = frame.right - frame.left;
    limits.ptMinTrackSize.y = std::min<LONG>(frame.bottom - frame.top, px(360));
}

void MixEditor::lay_out(int width, int height) {
    if (panel_ == nullptr || font_ == nullptr) return;
    const Measures m = measures();
    const int right_x = 2 * m.margin + m.list;
    const int right_w = std::max(0, width - right_x - m.margin);
    const int text_dy = (m.control - m.line) / 2;

    place(list_label_, m.margin, m.margin + text_dy, m.list, m.line);
    const int list_y = m.margin + m.control + m.gap;
    place(list_, m.margin, list_y, m.list, std::max(m.control, height - list_y - m.margin));

    int y = m.margin;
    place(name_label_, right_x, y + text_dy, m.name_label, m.line);
    const int name_x = right_x + m.name_label + m.gap;
    place(name_, name_x, y, m.name, m.control);
    const int reason_x = name_x + m.name + m.gap;
    place(name_refusal_, reason_x, y + text_dy, std::max(0, right_x + right_w - reason_x), m.line);
    y += m.control + m.gap;
    place(notice_, right_x, y, right_w, m.notice);
    y += m.notice + m.gap;

    const int below = m.gap + 2 * m.control + m.gap + m.margin;
    const int panel_h = std::max(m.row + m.edge, height - y - below);
    place(panel_, right_x, y, right_w, panel_h);
    y += panel_h + m.gap;

    place(total_, right_x, y + text_dy, m.total, m.line);
    place(total_refusal_, right_x + m.total + m.gap, y + text_dy, m.total_reason, m.line);
    place(shuffled_, right_x + right_w - m.check, y, m.check, m.control);
    y += m.control + m.gap;
    int x = right_x + right_w - 3 * m.button - 2 * m.gap;
    for (HWND button : {save_, delete_, cancel_}) {
        place(button, x, y, m.button, m.control);
        x += m.button + m.gap;
    }

    // The rows of types, down each column in the order of the buttons.
    RECT inside{};
    GetClientRect(panel_, &inside);
    int row_y = m.gap;
    std::size_t index = 0;
    const auto& groups = model_.groups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        place(headings_[g], m.gap, row_y - scroll_position_,
              std::max(0, static_cast<int>(inside.right) - 2 * m.gap), m.line);
        row_y += m.heading;
        const int count = static_cast<int>(groups[g].rows.size());
        const int per_column = (count + columns_ - 1) / columns_;
        for (int i = 0; i < count; ++i, ++index) {
            const int cell_x =
                m.gap + (i / per_column) * (m.label + m.gap + m.count + m.column_gap);
            const int cell_y = row_y + (i % per_column) * m.row - scroll_position_;
            place(row_labels_[index], cell_x, cell_y + text_dy, m.label, m.line);
            place(counts_[index], cell_x + m.label + m.gap, cell_y, m.count, m.control);
        }
        row_y += per_column * m.row + m.gap;
    }
    panel_content_height_ = row_y;
    scroll_to(scroll_position_);
}

void MixEditor::scroll_to(int position) {
    RECT inside{};
    GetClientRect(panel_, &inside);
    const int page = inside.bottom;
    position = std::clamp(position, 0, std::max(0, panel_content_height_ - page));
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    info.nMax = std::max(0, panel_content_height_ - 1);
    info.nPage = static_cast<UINT>(std::max(0, page));
    info.nPos = position;
    SetScrollInfo(panel_, SB_VERT, &info, TRUE);
    if (position == scroll_position_) return;
    ScrollWindowEx(panel_, 0, scroll_position_ - position, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    scroll_position_ = position;
}

// A count box reached with Tab is scrolled into view, with its row.
void MixEditor::show_focused(HWND control) {
    RECT box{};
    GetWindowRect(control, &box);
    MapWindowPoints(HWND_DESKTOP, panel_, reinterpret_cast<POINT*>(&box), 2);
    RECT inside{};
    GetClientRect(panel_, &inside);
    const int slack = px(4);
    if (box.top - slack < 0) {
        scroll_to(scroll_position_ + box.top - slack);
    } else if (box.bottom + slack > inside.bottom) {
        scroll_to(scroll_position_ + box.bottom + slack - inside.bottom);
    }
}

}  // namespace tovimo::win32
