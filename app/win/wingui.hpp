#pragma once

// A thin layer over the Win32 controls the window uses: one args struct per
// kind of control, click handlers as std::function, colours kept with the
// control they belong to. Text is UTF-16 here; the callers convert.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tovimo::wingui {

// Where a control stands inside its parent's client area, in pixels.
struct Place {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A background and text colour of our own; unset: the system's.
struct Colours {
    bool set = false;
    COLORREF background = 0;
    COLORREF text = 0;
};

struct LabelArgs {
    std::wstring_view text;
    Place place;
    HFONT font = nullptr;
    Colours colours;
};

// A multi-line box the user may type in; it wraps long lines. Without a
// scroll bar the wheel and the caret still scroll it.
struct EditArgs {
    Place place;
    HFONT font = nullptr;
    int side_margin = 0;               // pixels between the frame and the text, left and right
    bool vertical_scroll_bar = false;  // beside the text, not over it
};

enum class ButtonKind { push, radio, check };

struct ButtonArgs {
    ButtonKind kind = ButtonKind::push;
    std::wstring_view text;
    Place place;
    HFONT font = nullptr;
    Colours colours;            // a push button with colours is drawn by us
    bool starts_group = false;  // the first of a run of radio buttons
    std::function<void(HWND)> on_click;
};

// The child controls of one window. The window hands its WM_COMMAND,
// WM_CTLCOLORSTATIC and WM_DRAWITEM messages to dispatch().
class Controls {
  public:
    explicit Controls(HWND parent) : parent_(parent) {}
    ~Controls();
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;

    HWND label(const LabelArgs& args);
    HWND edit(const EditArgs& args);
    HWND button(const ButtonArgs& args);

    // Handles the message when it concerns one of these controls.
    bool dispatch(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);

  private:
    struct Entry {
        HWND hwnd = nullptr;
        int id = 0;
        Colours colours;
        HBRUSH brush = nullptr;
        std::function<void(HWND)> on_click;
    };
    HWND add(const wchar_t* window_class, std::wstring_view text, DWORD style, DWORD ex_style,
             const Place& place, HFONT font, Entry entry);
    const Entry* find(HWND hwnd) const;

    HWND parent_;
    std::vector<Entry> entries_;
    int next_id_ = 100;
};

// What an edit box of EditArgs adds around its text area on each axis (frame,
// margins and whatever the system adds), measured on a hidden box.
SIZE edit_chrome(HWND parent, const EditArgs& args);

// The name a test or a tool finds a control by: kept as a window property
// holding a global atom, so other processes can read it too.
inline constexpr const wchar_t* kNameProperty = L"tovimo.name";
void set_object_name(HWND hwnd, std::wstring_view name);
void clear_object_name(HWND hwnd);

// The font a control draws in, named the same way ("face;height;weight;
// charset", from the font itself): a font belongs to the process that made
// it, so a test measuring texts in another process makes its own from this.
inline constexpr const wchar_t* kFontProperty = L"tovimo.font";
void set_font(HWND hwnd, HFONT font);

// Size of a text in a font, in pixels.
SIZE text_extent(HFONT font, std::wstring_view text);

// Advance of the digit '0' (the unit of "N characters" wide) and the height of
// a line, in pixels.
struct FontMetrics {
    double advance = 0;
    int line_height = 0;
};
FontMetrics font_metrics(HFONT font);

// Whether the font has its own glyphs for every character of `text`.
bool has_glyphs(HFONT font, std::wstring_view text);

COLORREF web_colour(int rgb);

}  // namespace tovimo::wingui
