#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/daying.hpp"
#include "worksheet/generate.hpp"
#include "worksheet/program_state.hpp"

namespace tovimo {

// The one window, as data: both front ends (Qt and Win32) build it from this
// table and only render it.

inline constexpr std::string_view kWindowName = "windows";
inline constexpr std::string_view kWindowTitle = "Tovimo-小学数学出题机v1.5.4";
inline constexpr int kWindowWidth = 1200;
inline constexpr int kWindowHeight = 570;

// What t1 shows from start-up until the first command empties it.
inline constexpr std::string_view kAboutText =
    "版本：v1.5.4\n"
    "作者：Tovimo 开发组\n"
    "发布时间：2024年9月1日            原帖地址:https://example.org/tovimo/v1.5.4";

enum class WidgetKind { label, text_box, radio_button, check_button, push_button };

// The control variable a radio button or check button shows and sets.
enum class Binding {
    none,
    var,
    var_chu0,
    var_chuti_50,
    var_daan,
    var_buchongfu,
    var_pdf,
    var_yemian,
    var_zihao,
    var_shushi
};

// When a control is greyed (shown, keeping its value, not read): while
// `variable` holds `value`, or with `unless`, while it holds any other.
struct GreyRule {
    Binding variable = Binding::none;  // none: no rule
    int value = 0;
    bool unless = false;
    // A type button's rule that holds only for a type without a 竖式 form.
    bool without_shushi = false;
};
// A control is greyed while any of its rules holds.
using GreyRules = std::array<GreyRule, 3>;

// What a control runs when the user acts on it. timu runs after the new value
// is stored; the other two may take seconds (printing) and are "long".
// fanye shows the page of buttons var_yemian names; generate_mix runs the
// teacher's mix in the button's place; edit_mixes opens the mix editor;
// open_folder shows the output folder in the system's file manager.
enum class Command {
    none,
    timu,
    generate_workbook,
    daying,
    fanye,
    generate_mix,
    edit_mixes,
    open_folder
};

// x of a widget packed at the top edge: centred across the window's width.
inline constexpr int kPackedAtTop = -1;

struct WidgetEntry {
    std::string_view name;  // object name, as the commands and tests know it
    WidgetKind kind;
    std::string_view text;
    int x = 0;  // top-left corner inside the window, in pixels
    int y = 0;
    // Size in characters and lines of the widget's font; 0 x 0: fits its text.
    int columns = 0;
    int lines = 0;
    bool scrolls = false;  // a text box with a vertical scroll bar beside its columns
    // Web colour keywords ("red", "white", "gray", "green"); empty: the toolkit's.
    std::string_view background{};
    std::string_view foreground{};
    bool banner_font = false;  // the labels given the font value 1 share one font
    Binding variable = Binding::none;
    int value = 0;  // a radio button's value of var; a check button's on value
    Command command = Command::none;
    std::string_view type_key{};  // the problem type a generate button runs
    int page = 0;  // the page of type buttons it belongs to (1, 2, 3); 0: always shown
    GreyRules greyed{};
};

// Every widget in creation order: where two overlap, the later one lies on top.
std::span<const WidgetEntry> window_widgets();

// The grid the buttons of every page stand in: columns at x 10, 230 and 450,
// rows 35 pixels apart from y 140, twelve rows in the first two columns and
// ten in the third, whose last rows the print button takes. Filled down each
// column in turn.
struct GridPlace {
    int x;
    int y;
};
inline constexpr int kGridRows = 12;
inline constexpr int kGridPlaces = 34;
constexpr GridPlace grid_place(int index) {
    return {10 + 220 * (index / kGridRows), 140 + 35 * (index % kGridRows)};
}

// How a widget stands while page `page` of type buttons is shown and `mixes`
// mixes are saved: a widget of another page is hidden, a mix button shows
// while its mix exists, the editor's button stands right after the last mix,
// and the hint beside it shows while there is none.
struct WidgetPlace {
    bool shown;
    int x;
    int y;
};
WidgetPlace widget_place(const WidgetEntry& widget, int page, std::size_t mixes);

// Whether the widget is greyed in this state, by its rules; whether it has any.
bool widget_greyed(const WidgetEntry& widget, ProgramState& state);
bool has_grey_rules(const WidgetEntry& widget);

// The text a widget shows: a mix button's is its mix's name.
std::string shown_text(const WidgetEntry& widget, const std::vector<Mix>& mixes);

// The widget of this object name, or nullptr.
const WidgetEntry* find_widget(std::string_view name);

// The web colour keyword as 0xRRGGBB, or -1 for an unknown or empty name.
int colour_rgb(std::string_view name);

ControlVariable& bound_variable(ProgramState& state, Binding binding);

// Generate and print take seconds at worst: front ends run them off the
// window's thread and take no input meanwhile.
constexpr bool is_long_command(Command command) {
    return command == Command::generate_workbook || command == Command::daying ||
           command == Command::generate_mix;
}

// Everything a widget's command works with.
struct CommandContext {
    GenerateContext& generate;  // state, t1, t2, spreadsheet, random source
    WorkbookPrinter& printer;
};

// Runs the command of `widget` (nothing for Command::none).
void run_command(const WidgetEntry& widget, CommandContext& context);

// The text boxes are sized in characters and lines of one fixed-width font:
// the box of `columns` x `lines` at a character advance and line height, plus
// what the box adds around its text on each axis (frame and margins).
struct BoxSize {
    int width;
    int height;
};
BoxSize text_box_pixels(double advance, int line_height, int columns, int lines, int chrome);

// A place or size of the table at a display's pixels per inch (96: as the
// table gives it), rounded to the nearest pixel.
constexpr int scale_pixels(int pixels, int dpi) {
    const long long scaled = static_cast<long long>(pixels) * dpi;
    return static_cast<int>(scaled >= 0 ? (scaled + 48) / 96 : -((-scaled + 48) / 96));
}

// The factor (as dots per inch, 96 at full size) the window is drawn at on a
// screen whose free room is `room_width` x `room_height`, with `frame_width`
// x `frame_height` around its client area: the full size where it fits, else
// the largest that fits, down to 75 % (72) and no further.
inline constexpr int kSmallestLayoutDpi = 72;
constexpr int window_fit_dpi(int room_width, int room_height, int frame_width, int frame_height) {
    for (int dpi = 96; dpi > kSmallestLayoutDpi; --dpi) {
        if (scale_pixels(kWindowWidth, dpi) + frame_width <= room_width &&
            scale_pixels(kWindowHeight, dpi) + frame_height <= room_height)
            return dpi;
    }
    return kSmallestLayoutDpi;
}

// Whether both boxes fit: the preview box inside the window and the status box
// ending left of it, with the table's places at `dpi`; a scrolling box is
// `scroll_bar` pixels wider for its bar. Front ends try pixel sizes from their
// usual one down.
bool text_boxes_fit(double advance, int line_height, int chrome, int scroll_bar = 0, int dpi = 96);

}  // namespace tovimo
