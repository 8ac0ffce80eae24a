// Reads the Tovimo window from outside, as a Windows program, for the window
// test. Usage:
//   ui_probe dump TITLE      every control of the window as JSON on stdout
//   ui_probe close TITLE     asks the window to close
//   ui_probe minimize TITLE  minimises the window, as its title bar's button does
//   ui_probe count TITLE     how many visible top-level windows have that title
// Exit code 2 when no window has that title.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/win/dpi.hpp"
#include "platform/win/win_text.hpp"
namespace {

std::string json_string(std::wstring_view text) {
    std::string out = "\"";
    for (const char c : tovimo::win::narrow(text)) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::wstring window_text(HWND hwnd) {
    // WM_GETTEXT, not GetWindowText: the latter does not read other processes' controls.
    const auto length = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto got =
        SendMessageW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

std::wstring object_name(HWND hwnd) {
    const auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(hwnd, L"tovimo.name")));
    if (atom == 0) return {};
    wchar_t name[256];
    const UINT n = GlobalGetAtomNameW(atom, name, 256);
    return std::wstring(name, n);
}

// The text's extent in the control's own font, on one line, and the width of
// "0" (what a check box keeps between its box and its text).
// A font belongs to the process that made it: the control names its font in a
// window property, and the same font is made here from that.
HFONT control_font(HWND hwnd) {
    const auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(hwnd, L"tovimo.font")));
    wchar_t text[256];
    const UINT n = atom != 0 ? GlobalGetAtomNameW(atom, text, 256) : 0;
    std::vector<std::wstring> parts;
    const std::wstring_view fields(text, n);
    for (std::size_t start = 0; n > 0;) {
        const std::size_t end = fields.find(L';', start);
        parts.emplace_back(fields.substr(start, end - start));
        if (end == std::wstring_view::npos) break;
        start = end + 1;
    }
    if (parts.size() != 4) return nullptr;
    LOGFONTW lf{};
    lstrcpynW(lf.lfFaceName, parts[0].c_str(), LF_FACESIZE);
    lf.lfHeight = std::stoi(parts[1]);
    lf.lfWeight = std::stoi(parts[2]);
    lf.lfCharSet = static_cast<BYTE>(std::stoi(parts[3]));
    return CreateFontIndirectW(&lf);
}

std::string text_metrics_json(HWND hwnd, std::wstring_view text) {
    const HFONT font = control_font(hwnd);
    if (font == nullptr) return {};
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{0, 0};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &extent);
    SIZE zero{0, 0};
    GetTextExtentPoint32W(dc, L"0", 1, &zero);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    LOGFONTW lf{};
    GetObjectW(font, sizeof lf, &lf);
    DeleteObject(font);
    return ", \"font_px\": " + std::to_string(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight) +
           ", \"extent\": [" + std::to_string(extent.cx) + ", " + std::to_string(extent.cy) +
           "], \"zero_width\": " + std::to_string(zero.cx) +
           ", \"font_height\": " + std::to_string(tm.tmHeight);
}

std::string rect_json(const RECT& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "[%ld, %ld, %ld, %ld]", r.left, r.top, r.right - r.left,
                  r.bottom - r.top);
    return buf;
}

struct Probe {
    HWND top;
    std::string out;

    void control(HWND hwnd) {
        wchar_t cls[64];
        GetClassNameW(hwnd, cls, 64);
        RECT r{};
        GetWindowRect(hwnd, &r);
        RECT screen = r;
        MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT*>(&r), 2);
        const auto style = static_cast<unsigned long>(GetWindowLongPtrW(hwnd, GWL_STYLE));
        const auto ex_style = static_cast<unsigned long>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
        const std::wstring text = window_text(hwnd);
        if (out.back() != '[') out += ",\n";
        out += "{\"name\": " + json_string(object_name(hwnd)) + ", \"class\": " + json_string(cls) +
               ", \"text\": " + json_string(text) + ", \"rect\": " + rect_json(r) +
               ", \"screen\": " + rect_json(screen) + ", \"style\": " + std::to_string(style) +
               ", \"ex_style\": " + std::to_string(ex_style) +
               ", \"id\": " + std::to_string(GetDlgCtrlID(hwnd)) +
               ", \"visible\": " + (IsWindowVisible(hwnd) ? "true" : "false") +
               ", \"enabled\": " + (IsWindowEnabled(hwnd) ? "true" : "false");
        RECT own{};
        GetClientRect(hwnd, &own);
        out += ", \"own_client\": " + rect_json(own);
        if (lstrcmpiW(cls, L"Edit") != 0) out += text_metrics_json(hwnd, text);
        if (lstrcmpiW(cls, L"Button") == 0) {
            out += ", \"checked\": " + std::to_string(SendMessageW(hwnd, BM_GETCHECK, 0, 0));
        }
        if (lstrcmpiW(cls, L"Edit") == 0) {
            RECT format{};
            SendMessageW(hwnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
            RECT client{};
            GetClientRect(hwnd, &client);
            out += ", \"format\": " + rect_json(format) + ", \"client\": " + rect_json(client);
            // Where each character stands: the box's font, measured as drawn.
            out += ", \"positions\": [";
            const std::size_t count = std::min<std::size_t>(text.size(), 400);
            for (std::size_t i = 0; i < count; ++i) {
                const auto pos = SendMessageW(hwnd, EM_POSFROMCHAR, i, 0);
                char point[32];
                std::snprintf(point, sizeof point, "%s[%d, %d]", i > 0 ? ", " : "",
                              static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos)));
                out += point;
            }
            out += "], \"first_visible_line\": " +
                   std::to_string(SendMessageW(hwnd, EM_GETFIRSTVISIBLELINE, 0, 0)) +
                   ", \"line_count\": " + std::to_string(SendMessageW(hwnd, EM_GETLINECOUNT, 0, 0));
            SCROLLINFO scroll{};
            scroll.cbSize = sizeof scroll;
            scroll.fMask = SIF_ALL;
            if (GetScrollInfo(hwnd, SB_VERT, &scroll) != FALSE) {
                out += ", \"scroll\": [" + std::to_string(scroll.nMin) + ", " +
                       std::to_string(scroll.nMax) + ", " + std::to_string(scroll.nPage) + ", " +
                       std::to_string(scroll.nPos) + "]";
            }
        }
        out += "}";
    }
};

BOOL CALLBACK each_child(HWND hwnd, LPARAM lparam) {
    auto* probe = reinterpret_cast<Probe*>(lparam);
    if (GetParent(hwnd) == probe->top) probe->control(hwnd);
    return TRUE;
}

void write_out(const std::string& text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

// The window's scale and what the system draws at it: the check box and the
// scroll bar widths, the edge of a control; and the work area.
std::string dpi_json(HWND top) {
    // Wine tells no true scale of another process's window: the metrics are
    // taken at the system's, which under Wine is its one monitor's.
    const UINT dpi = tovimo::wingui::system_dpi();
    RECT window{};
    GetWindowRect(top, &window);
    const RECT area = tovimo::wingui::work_area(window);
    return ", \"system_dpi\": " + std::to_string(dpi) + ", \"check_box\": " +
           std::to_string(tovimo::wingui::system_metric(SM_CXMENUCHECK, dpi)) +
           ", \"scroll_bar\": " + std::to_string(tovimo::wingui::system_metric(SM_CXVSCROLL, dpi)) +
           ", \"edge\": " + std::to_string(tovimo::wingui::system_metric(SM_CXEDGE, dpi)) +
           ", \"work_area\": " + rect_json(area) + ", \"window\": " + rect_json(window);
}

int dump(HWND top) {
    RECT client{};
    GetClientRect(top, &client);
    POINT origin{0, 0};
    ClientToScreen(top, &origin);
    const bool icon =
        SendMessageW(top, WM_GETICON, ICON_BIG, 0) != 0 || GetClassLongPtrW(top, GCLP_HICON) != 0;
    const bool small_icon = SendMessageW(top, WM_GETICON, ICON_SMALL, 0) != 0 ||
                            GetClassLongPtrW(top, GCLP_HICONSM) != 0;
    // The control with the keyboard focus, as the window's own thread has it.
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    const HWND focus = GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &gui)
                           ? gui.hwndFocus
                           : nullptr;
    Probe probe{top, {}};
    probe.out = "{\"title\": " + json_string(window_text(top)) +
                ", \"focus\": " + json_string(focus != nullptr ? object_name(focus) : L"") +
                ", \"name\": " + json_string(object_name(top)) + ", \"client\": [" +
                std::to_string(origin.x) + ", " + std::to_string(origin.y) + ", " +
                std::to_string(client.right) + ", " + std::to_string(client.bottom) + "]" +
                ", \"busy\": " + (GetPropW(top, L"tovimo.busy") != nullptr ? "true" : "false") +
                ", \"icon\": " + (icon ? "true" : "false") +
                ", \"small_icon\": " + (small_icon ? "true" : "false") + dpi_json(top) +
                ", \"iconic\": " + (IsIconic(top) ? "true" : "false") +
                ", \"foreground\": " + (GetForegroundWindow() == top ? "true" : "false") +
                ", \"controls\": [";
    EnumChildWindows(top, each_child, reinterpret_cast<LPARAM>(&probe));
    probe.out += "]}\n";
    write_out(probe.out);
    return 0;
}

struct Count {
    std::wstring_view title;
    int windows = 0;
};

BOOL CALLBACK each_top(HWND hwnd, LPARAM lparam) {
    auto* count = reinterpret_cast<Count*>(lparam);
    wchar_t text[256];
    const int n = GetWindowTextW(hwnd, text, 256);
    if (IsWindowVisible(hwnd) &&
        std::wstring_view(text, static_cast<std::size_t>(n)) == count->title)
        ++count->windows;
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        write_out("usage: ui_probe dump|close|minimize|count TITLE\n");
        return 64;
    }
    // Real pixels, not those of a program unaware of the display's scale.
    tovimo::wingui::become_dpi_aware();
    const std::wstring_view command = argv[1];
    if (command == L"count") {
        Count count{argv[2]};
        EnumWindows(each_top, reinterpret_cast<LPARAM>(&count));
        write_out(std::to_string(count.windows) + "\n");
        return 0;
    }
    const HWND top = FindWindowW(nullptr, argv[2]);
    if (top == nullptr) return 2;
    if (command == L"dump") return dump(top);
    if (command == L"close") return PostMessageW(top, WM_CLOSE, 0, 0) ? 0 : 1;
    if (command == L"minimize") {
        ShowWindow(top, SW_MINIMIZE);
        return IsIconic(top) ? 0 : 1;
    }
    return 64;
}
