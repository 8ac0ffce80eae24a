// The window moved to a monitor of another scale: Windows sends WM_DPICHANGED
// with the new scale and a suggested place, and every place, size and font of
// the table follows. Wine has one scale for all monitors and never sends it,
// so the test sends it, in the window's own process.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/win/main_window.hpp"
#include "core/window_layout.hpp"
#include "fakes.hpp"
#include "platform/win/win_text.hpp"

namespace tovimo {
namespace {

// Sends a window the message of a new scale and compares what Win32 then reports of its controls
// with the layout table. Names and fonts come from window properties holding atoms, whose global
// names are the texts; a missing property reads as empty. The tests create the window hidden, send
// the message, take a fresh snapshot with controls_of and walk the table beside it. SendMessageW
// to a window of the same thread runs its procedure directly, so the new layout can be read as
// soon as the call returns.
std::wstring text_property(HWND hwnd, const wchar_t* property) {
    const auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(hwnd, property)));
    wchar_t text[256];
    const UINT n = atom != 0 ? GlobalGetAtomNameW(atom, text, 256) : 0;
    return std::wstring(text, n);
}

struct Control {
    RECT rect;  // inside the window's client area
    int font_px;
    bool shown;  // the window itself may be hidden
    std::string text;
};

// Every control of the window by name.
std::map<std::string, Control> controls_of(HWND window) {
    // Walks the direct children along the sibling chain. Controls without a name would share the
    // empty key, and a repeated name would replace the earlier entry.
    std::map<std::string, Control> found;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&r), 2);
        // The face comes first and the height second, with semicolons between: from
        // "SimSun;-16;400;1" stoi reads -16, stops at the next semicolon, and 16 is kept. Without
        // the property the height is 0.
        const std::wstring font = text_property(child, L"tovimo.font");
        const auto first = font.find(L';');
        const int height = first == std::wstring::npos ? 0 : std::stoi(font.substr(first + 1));
        wchar_t text[256];
        const int n = GetWindowTextW(child, text, 256);
        // WS_VISIBLE is read from the control's own style because IsWindowVisible also asks the
        // parents, and would answer false for every child of a hidden window.
        found[win::narrow(text_property(child, L"tovimo.name"))] = {
            r, height < 0 ? -height : height,
            (GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE) != 0,
            win::narrow(std::wstring_view(text, static_cast<std::size_t>(std::max(n, 0))))};
    }
    return found;
}

// EnumThreadWindows lists windows of the calling thread, so this must run on the thread that
// created the window. The result is null when none carries the name.
HWND own_window() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM out) {
            if (text_property(hwnd, L"tovimo.name") != L"windows") return TRUE;
            *reinterpret_cast<HWND*>(out) = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST(MainWindowDpi, EveryPlaceSizeAndFontFollowsANewScale) {
    ProgramState state;
    testing::RefusingSpreadsheet spreadsheet;
    testing::RefusingPrinter printer;
    testing::SeededRandom random(1);
    win32::MainWindow window(state, {spreadsheet, printer, random});
    ASSERT_TRUE(window.create(GetModuleHandleW(nullptr), SW_HIDE));
    const HWND hwnd = own_window();
    ASSERT_NE(hwnd, nullptr);

    const HDC screen = GetDC(nullptr);
    const int start_dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const auto at_start = controls_of(hwnd);
    // One missing or doubled name would leave the map short of the table. Stopping here comes
    // before the at() lookups below, which throw on an unknown name.
    ASSERT_EQ(at_start.size(), window_widgets().size());

    // To 150 %, 125 %, 200 % and back: nothing drifts on the way.
    for (const int dpi : {144, 120, 192, start_dpi}) {
        SCOPED_TRACE(dpi);
        // The suggestion is 100 by 100 pixels, far from the wanted size: the checks below expect
        // its corner for the frame but the layout's own size for the client area.
        RECT suggested{40, 30, 40 + 100, 30 + 100};
        SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        RECT client{};
        GetClientRect(hwnd, &client);
        EXPECT_EQ(client.right, scale_pixels(kWindowWidth, dpi));
        EXPECT_EQ(client.bottom, scale_pixels(kWindowHeight, dpi));
        RECT frame{};
        GetWindowRect(hwnd, &frame);
        EXPECT_EQ(frame.left, 40);
        EXPECT_EQ(frame.top, 30);

        const auto now = controls_of(hwnd);
        for (const WidgetEntry& entry : window_widgets()) {
            SCOPED_TRACE(std::string(entry.name));
            const Control& c = now.at(std::string(entry.name));
            // The expected font is worked out from the first height, not the previous one: 12
            // pixels at 96 become MulDiv(12, 120, 96) = 15 at 120, whatever scale came before.
            // Rounding that adds up from move to move would show here.
            const Control& first = at_start.at(std::string(entry.name));
            if (entry.x != kPackedAtTop) {
                EXPECT_EQ(c.rect.left, scale_pixels(entry.x, dpi));
                EXPECT_EQ(c.rect.top, scale_pixels(entry.y, dpi));
            }
            // The boxes' font is the largest that fits: at 100 % a pixel
            // smaller, for the preview's bar.
            if (entry.kind == WidgetKind::text_box)
                EXPECT_GE(c.font_px, MulDiv(first.font_px, dpi, start_dpi) - 1) << "font scaled";
            else
                EXPECT_EQ(c.font_px, MulDiv(first.font_px, dpi, start_dpi)) << "font scaled";
            EXPECT_LE(c.rect.right, client.right);
            EXPECT_LE(c.rect.bottom, client.bottom);
            // Back at the first scale, width and height must match the first snapshot to the
            // pixel.
            if (dpi == start_dpi) {
                EXPECT_EQ(c.rect.right - c.rect.left, first.rect.right - first.rect.left);
                EXPECT_EQ(c.rect.bottom - c.rect.top, first.rect.bottom - first.rect.top);
            } else if (entry.kind == WidgetKind::push_button) {
                // A 27-column button grows with its font.
                EXPECT_GT(c.rect.right - c.rect.left, first.rect.right - first.rect.left);
            }
        }
    }
}

// Each page at 100 % and 150 %: its own buttons shown in their places, the
// other pages' hidden, no two shown controls over each other.
TEST(MainWindowDpi, EachPageShowsItsButtonsInPlaceAtEveryScale) {
    ProgramState state;
    testing::RefusingSpreadsheet spreadsheet;
    testing::RefusingPrinter printer;
    testing::SeededRandom random(1);
    win32::MainWindow window(state, {spreadsheet, printer, random});
    ASSERT_TRUE(window.create(GetModuleHandleW(nullptr), SW_HIDE));
    const HWND hwnd = window.hwnd();
    ASSERT_EQ(hwnd, own_window());

    struct Row {
        int page;
        std::size_t mixes;
    };
    // 96 is sent as well, so the first round does not depend on the scale of the machine the test
    // runs on.
    for (const int dpi : {96, 144}) {
        RECT suggested{40, 30, 140, 130};
        SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        // The rows go from no mixes to three on page 3, look at the same number from page 1, then
        // go to thirty, so buttons have to appear and disappear within one window.
        for (const Row& row : {Row{2, 0}, Row{3, 0}, Row{3, 3}, Row{1, 3}, Row{3, 30}}) {
            SCOPED_TRACE(::testing::Message()
                         << dpi << " dpi, page " << row.page << ", " << row.mixes << " mixes");
            state.mixes.assign(row.mixes, Mix{});
            for (std::size_t i = 0; i < row.mixes; ++i)
                state.mixes[i].name = "复习" + std::to_string(i + 1);
            // The mixes were written straight into the state, so the window has to be told before
            // the controls are read.
            window.refresh_mixes();
            state.var_yemian.set(row.page);

            const auto now = controls_of(hwnd);
            std::vector<RECT> shown;
            for (const WidgetEntry& entry : window_widgets()) {
                SCOPED_TRACE(std::string(entry.name));
                const Control& c = now.at(std::string(entry.name));
                const WidgetPlace at = widget_place(entry, row.page, row.mixes);
                EXPECT_EQ(c.shown, at.shown);
                if (entry.x != kPackedAtTop) {
                    EXPECT_EQ(c.rect.left, scale_pixels(at.x, dpi));
                    EXPECT_EQ(c.rect.top, scale_pixels(at.y, dpi));
                }
                if (entry.command == Command::generate_mix) {
                    EXPECT_EQ(c.text, shown_text(entry, state.mixes));
                }
                // A hidden control has had its place checked by now, but it covers nothing, so it
                // stays out of the overlap test.
                if (!c.shown) continue;
                // Comparing with the controls already passed covers each pair of shown ones once.
                // IntersectRect does not count touching edges: one ending at x = 100 and one
                // starting there pass.
                for (const RECT& other : shown) {
                    RECT both{};
                    EXPECT_FALSE(IntersectRect(&both, &c.rect, &other)) << "overlaps another";
                }
                shown.push_back(c.rect);
            }
        }
    }
    state.var_yemian.set(1);
}

// A mix's button holds its whole name at every scale, the widest names a mix
// may have (24 columns) included: smaller text where needed, else the usual.
TEST(MainWindowDpi, AMixButtonHoldsItsWholeNameAtEveryScale) {
    ProgramState state;
    testing::RefusingSpreadsheet spreadsheet;
    testing::RefusingPrinter printer;
    testing::SeededRandom random(1);
    win32::MainWindow window(state, {spreadsheet, printer, random});
    ASSERT_TRUE(window.create(GetModuleHandleW(nullptr), SW_HIDE));
    const HWND hwnd = window.hwnd();
    // Twelve Chinese characters of two columns fill the same 24 columns as 24 letters, but their
    // widths in pixels differ. The last name takes 4 columns and is the short case.
    const std::vector<std::string> names = {"WWWWWWWWWWWWWWWWWWWWWWWW", "期末复习一二三四五六七八",
                                            "MMMMMMMMMMMMMMMMMMMMMMMM", "周测"};
    for (const std::string& name : names) state.mixes.push_back({.name = name, .parts = {}});
    window.refresh_mixes();
    state.var_yemian.set(3);
    for (const int dpi : {96, 120, 144, 192}) {
        SCOPED_TRACE(dpi);
        RECT suggested{40, 30, 140, 130};
        SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            HWND button = nullptr;
            for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr;
                 child = GetWindow(child, GW_HWNDNEXT))
                if (text_property(child, L"tovimo.name") == L"b_zuhe" + std::to_wstring(i + 1))
                    button = child;
            ASSERT_NE(button, nullptr);
            RECT r{};
            GetClientRect(button, &r);
            const auto font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
            const SIZE extent = wingui::text_extent(font, win::widen(names[i]));
            // A margin of 3 pixels at 100 % stays free on either side: a client width of 120 at 96
            // leaves 114 for the name.
            EXPECT_LE(extent.cx, r.right - 2 * scale_pixels(3, dpi)) << "name cut";
            if (names[i] == "周测") {
                // Compares handles, not heights: the button must use the window's own font object,
                // not another of the same size.
                EXPECT_EQ(font, window.ui_font()) << "a short name keeps the usual size";
            }
        }
    }
    state.var_yemian.set(1);
}

}  // namespace
}  // namespace tovimo
