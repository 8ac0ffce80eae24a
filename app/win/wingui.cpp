#include "app/win/wingui.hpp"

#include <algorithm>

namespace tovimo::wingui {

namespace {

void draw_coloured_button(const DRAWITEMSTRUCT& item, const Colours& colours) {
    RECT rect = item.rcItem;
    const HDC dc = item.hDC;
    const HBRUSH fill = CreateSolidBrush(colours.background);
    FillRect(dc, &rect, fill);
    DeleteObject(fill);
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    DrawEdge(dc, &rect, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);

    wchar_t text[256];
    const int length = GetWindowTextW(item.hwndItem, text, static_cast<int>(std::size(text)));
    // The item's DC comes with the system font; the button's own is wanted.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
    const HGDIOBJ old_font = font != nullptr ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    // Greyed: the text halfway into the background.
    const auto halfway = [&](int shift) {
        return ((colours.background >> shift & 0xFF) + (colours.text >> shift & 0xFF)) / 2;
    };
    SetTextColor(dc, (item.itemState & ODS_DISABLED) != 0
                         ? RGB(halfway(0), halfway(8), halfway(16))
                         : colours.text);
    RECT text_rect = rect;
    if (pressed) OffsetRect(&text_rect, 1, 1);
    DrawTextW(dc, text, length, &text_rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (old_font != nullptr) SelectObject(dc, old_font);

    if ((item.itemState & ODS_FOCUS) != 0) {
        RECT focus = rect;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(dc, &focus);
    }
}

}  // namespace

Controls::~Controls() {
    for (Entry& entry : entries_) {
        if (entry.brush != nullptr) DeleteObject(entry.brush);
    }
}

HWND Controls::add(const wchar_t* window_class, std::wstring_view text, DWORD style, DWORD ex_style,
                   const Place& place, HFONT font, Entry entry) {
    const std::wstring title(text);
    entry.id = next_id_++;
    entry.hwnd = CreateWindowExW(
        ex_style, window_class, title.c_str(), WS_CHILD | WS_VISIBLE | style, place.x, place.y,
        place.width, place.height, parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.id)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent_, GWLP_HINSTANCE)), nullptr);
    if (entry.hwnd == nullptr) return nullptr;
    if (font != nullptr) set_font(entry.hwnd, font);
    if (entry.colours.set) entry.brush = CreateSolidBrush(entry.colours.background);
    entries_.push_back(std::move(entry));
    return entries_.back().hwnd;
}

HWND Controls::label(const LabelArgs& args) {
    // Centred on one line: a label is sized to its text, so nothing wraps.
    return add(L"STATIC", args.text, SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX, 0, args.place,
               args.font, Entry{.colours = args.colours, .on_click = {}});
}

HWND Controls::edit(const EditArgs& args) {
    const HWND hwnd = add(L"EDIT", L"",
                          ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | ES_NOHIDESEL |
                              WS_TABSTOP | (args.vertical_scroll_bar ? WS_VSCROLL : 0),
                          WS_EX_CLIENTEDGE, args.place, args.font, Entry{});
    if (hwnd == nullptr) return nullptr;
    SendMessageW(hwnd, EM_SETLIMITTEXT, 0, 0);  // as much as memory holds
    SendMessageW(hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                 MAKELPARAM(args.side_margin, args.side_margin));
    return hwnd;
}

SIZE edit_chrome(HWND parent, const EditArgs& args) {
    Controls scratch(parent);
    EditArgs probe = args;
    probe.place = {0, 0, 400, 300};
    probe.vertical_scroll_bar = false;
    const HWND hwnd = scratch.edit(probe);
    if (hwnd == nullptr) return {0, 0};
    ShowWindow(hwnd, SW_HIDE);
    RECT format{};
    SendMessageW(hwnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    RECT client{};
    GetClientRect(hwnd, &client);
    DestroyWindow(hwnd);
    // Below the text a box may keep part of a line unused; count only the top.
    return {probe.place.width - (format.right - format.left),
            probe.place.height - client.bottom + 2 * format.top};
}

HWND Controls::button(const ButtonArgs& args) {
    DWORD style = WS_TABSTOP;
    switch (args.kind) {
        case ButtonKind::push:
            style |= args.colours.set ? BS_OWNERDRAW : BS_PUSHBUTTON;
            style |= WS_GROUP;
            break;
        case ButtonKind::radio:
            style |= BS_AUTORADIOBUTTON;
            if (args.starts_group) style |= WS_GROUP;
            break;
        case ButtonKind::check:
            style |= BS_AUTOCHECKBOX | WS_GROUP;
            break;
    }
    return add(L"BUTTON", args.text, style, 0, args.place, args.font,
               Entry{.colours = args.colours, .on_click = args.on_click});
}

const Controls::Entry* Controls::find(HWND hwnd) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [hwnd](const Entry& e) { return e.hwnd == hwnd; });
    return it == entries_.end() ? nullptr : &*it;
}

bool Controls::dispatch(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    switch (message) {
        case WM_COMMAND: {
            const Entry* entry = find(reinterpret_cast<HWND>(lparam));
            if (entry == nullptr || !entry->on_click) return false;
            const WORD code = HIWORD(wparam);
            // A quick second press of a drawn button reads as a double click.
            if (code != BN_CLICKED && code != BN_DOUBLECLICKED) return false;
            entry->on_click(entry->hwnd);
            result = 0;
            return true;
        }
        case WM_CTLCOLORSTATIC: {
            const Entry* entry = find(reinterpret_cast<HWND>(lparam));
            if (entry == nullptr || !entry->colours.set) return false;
            const HDC dc = reinterpret_cast<HDC>(wparam);
            SetTextColor(dc, entry->colours.text);
            SetBkColor(dc, entry->colours.background);
            result = reinterpret_cast<LRESULT>(entry->brush);
            return true;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
            if (item == nullptr || item->CtlType != ODT_BUTTON) return false;
            const Entry* entry = find(item->hwndItem);
            if (entry == nullptr || !entry->colours.set) return false;
            draw_coloured_button(*item, entry->colours);
            result = TRUE;
            return true;
        }
        default:
            return false;
    }
}

namespace {

void clear_text_property(HWND hwnd, const wchar_t* property) {
    const auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(RemovePropW(hwnd, property)));
    if (atom != 0) GlobalDeleteAtom(atom);
}

void set_text_property(HWND hwnd, const wchar_t* property, std::wstring_view value) {
    clear_text_property(hwnd, property);
    const std::wstring text(value);
    const ATOM atom = GlobalAddAtomW(text.c_str());
    if (atom != 0) SetPropW(hwnd, property, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(atom)));
}

}  // namespace

void set_object_name(HWND hwnd, std::wstring_view name) {
    set_text_property(hwnd, kNameProperty, name);
}

void clear_object_name(HWND hwnd) {
    clear_text_property(hwnd, kNameProperty);
    clear_text_property(hwnd, kFontProperty);
}

void set_font(HWND hwnd, HFONT font) {
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    LOGFONTW lf{};
    if (GetObjectW(font, sizeof lf, &lf) == 0) return;
    set_text_property(hwnd, kFontProperty,
                      std::wstring(lf.lfFaceName) + L";" + std::to_wstring(lf.lfHeight) + L";" +
                          std::to_wstring(lf.lfWeight) + L";" + std::to_wstring(lf.lfCharSet));
}

SIZE text_extent(HFONT font, std::wstring_view text) {
    SIZE size{0, 0};
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

FontMetrics font_metrics(HFONT font) {
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // Ten digits measured together: the advance of one, to a fraction of a pixel.
    SIZE ten{0, 0};
    GetTextExtentPoint32W(dc, L"0000000000", 10, &ten);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return {ten.cx / 10.0, static_cast<int>(tm.tmHeight)};
}

bool has_glyphs(HFONT font, std::wstring_view text) {
    std::vector<WORD> glyphs(text.size());
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    const DWORD done = GetGlyphIndicesW(dc, text.data(), static_cast<int>(text.size()),
                                        glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return done == text.size() &&
           std::none_of(glyphs.begin(), glyphs.end(), [](WORD g) { return g == 0xFFFF; });
}

COLORREF web_colour(int rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace tovimo::wingui
