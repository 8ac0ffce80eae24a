#include "core/window_layout.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "catalogue/catalogue.hpp"

namespace tovimo {

namespace {

using K = WidgetKind;

// A problem-type button: 27 characters by 1 line, running generate_workbook.
constexpr WidgetEntry type_button(std::string_view key, std::string_view text, int x, int y,
                                  bool fill_in = false) {
    WidgetEntry w{.name = key, .kind = K::push_button, .text = text, .x = x, .y = y};
    w.columns = 27;
    w.lines = 1;
    if (fill_in) {
        w.background = "gray";
        w.foreground = "white";
    }
    w.command = Command::generate_workbook;
    w.type_key = key.substr(2);  // "b_" + key
    return w;
}

constexpr WidgetEntry radio(std::string_view name, std::string_view text, int value, int x) {
    return {.name = name,
            .kind = K::radio_button,
            .text = text,
            .x = x,
            .y = 50,
            .variable = Binding::var,
            .value = value};
}

constexpr std::array kWidgets = {
    WidgetEntry{.name = "l",
                .kind = K::label,
                .text = "电脑必须已经安装了wps或office",
                .x = kPackedAtTop,
                .y = 0,
                .background = "red",
                .foreground = "white",
                .banner_font = true},
    WidgetEntry{.name = "l2",
                .kind = K::label,
                .text = "            1.选择张数        2.选择题型        3.开始打印            ",
                .x = 320,
                .y = 25,
                .background = "red",
                .foreground = "white",
                .banner_font = true},
    WidgetEntry{.name = "l3", .kind = K::label, .text = "|", .x = 500, .y = 50},
    WidgetEntry{.name = "l5",
                .kind = K::label,
                .text = "--- 打 印 预 览 ---",
                .x = 845,
                .y = 58,
                .banner_font = true},
    WidgetEntry{.name = "t1",
                .kind = K::text_box,
                .text = kAboutText,
                .x = 12,
                .y = 85,
                .columns = 90,
                .lines = 3},
    WidgetEntry{.name = "t2",
                .kind = K::text_box,
                .text = "",
                .x = 660,
                .y = 84,
                .columns = 75,
                .lines = 36,
                .scrolls = true},
    radio("rdb1", "1张", 1, 27),
    radio("rdb2", "2张", 2, 83),
    radio("rdb3", "3张", 3, 139),
    radio("rdb5", "5张", 5, 196),
    radio("rdb10", "10张", 10, 256),
    radio("rdb20", "20张", 20, 316),
    radio("rdb30", "30张", 30, 376),
    radio("rdb40", "40张", 40, 441),
    WidgetEntry{.name = "chu_0",
                .kind = K::check_button,
                .text = "除 '0'",
                .x = 515,
                .y = 50,
                .variable = Binding::var_chu0,
                .value = 1},
    WidgetEntry{.name = "chuti_50",
                .kind = K::check_button,
                .text = "50 题",
                .x = 571,
                .y = 50,
                .variable = Binding::var_chuti_50,
                .value = 1,
                .command = Command::timu},
    // The answer key box: like "除 '0'", it only sets its variable.
    WidgetEntry{.name = "daan",
                .kind = K::check_button,
                .text = "附答案",
                .x = 640,
                .y = 50,
                .variable = Binding::var_daan,
                .value = 1},
    // Sheets without repeated problems: read by the next generation only.
    WidgetEntry{.name = "buchongfu",
                .kind = K::check_button,
                .text = "不重复",
                .x = 710,
                .y = 50,
                .variable = Binding::var_buchongfu,
                .value = 1},
    // A PDF beside every workbook (and key): read by the next generation only.
    WidgetEntry{.name = "pdf",
                .kind = K::check_button,
                .text = "附PDF",
                .x = 775,
                .y = 50,
                .variable = Binding::var_pdf,
                .value = 1},
    type_button("b_in10_jia", "10以内-加法", 10, 140),
    type_button("b_in10_jian", "10以内-减法", 10, 175),
    type_button("b_in10_jia_and_jian", "10以内-加法减法混合", 10, 210),
    type_button("b_in10_lianjia", "10以内-连续加法", 10, 245),
    type_button("b_in10_lianjian", "10以内-连续减法", 10, 280),
    type_button("b_in10_lianjia_and_lianjian", "10以内-连续加法连续减法混合", 10, 315),
    type_button("b_in10_lianjia_and_lianjian_ronghe", "10以内-连续加法连续减法融合", 10, 350),
    type_button("b_in20_bujinweijia", "20以内-不进位加法", 10, 385),
    type_button("b_in20_butuiweijian", "20以内-不退位减法", 10, 420),
    type_button("b_in20_bujinweijia_and_butuiweijian", "20以内-不进位加法不退位减法混合", 10, 455),
    type_button("b_in20_jinweijia", "20以内-进位加法", 10, 490),
    type_button("b_in20_tuiweijian", "20以内-退位减法", 10, 525),
    type_button("b_in20_jinweijia_and_tuiweijian", "20以内-进位加法退位减法混合", 230, 140),
    type_button("b_in20_jia", "20以内-加法", 230, 175),
    type_button("b_in20_jian", "20以内-减法", 230, 210),
    type_button("b_in20_jia_and_jian", "20以内-加法减法混合", 230, 245),
    type_button("b_in20_lianjia", "20以内-连续加法", 230, 280),
    type_button("b_in20_lianjian", "20以内-连续减法", 230, 315),
    type_button("b_in20_lianjia_and_lianjian", "20以内-连续加法连续减法混合", 230, 350),
    type_button("b_in20_lianjia_and_lianjian_ronghe", "20以内-连续加法连续减法融合", 230, 385),
    type_button("b_in100_jinweijia_1w", "100以内-进位加法（1位数）", 230, 420),
    type_button("b_in100_jinweijia_2w", "100以内-进位加法（2位数）", 230, 455),
    type_button("b_in100_tuiweijian_1w", "100以内-退位减法（1位数）", 230, 490),
    type_button("b_in100_tuiweijian_2w", "100以内-退位减法（2位数）", 230, 525),
    type_button("b_in100_lianjia", "100以内-连续加法", 450, 140),
    type_button("b_in100_lianjian", "100以内-连续减法", 450, 175),
    type_button("b_in100_lianjia_and_lianjian", "100以内-连续加法连续减法混合", 450, 210),
    type_button("b_in100_lianjia_and_lianjian_ronghe", "100以内-连续加法连续减法融合", 450, 245),
    type_button("b_in10_tiankongti", "10以内-填空题", 450, 280, true),
    type_button("b_in10_tiankongti_2", "10以内-填空题(2)", 450, 315, true),
    type_button("b_in20_tiankongti", "20以内-填空题", 450, 350, true),
    type_button("b_in20_tiankongti_2", "20以内-填空题(2)", 450, 385, true),
    type_button("b_in100_tiankongti", "100以内-填空题", 450, 420, true),
    type_button("b_in100_tiankongti_2", "100以内-填空题(2)", 450, 455, true),
    WidgetEntry{.name = "b_daying",
                .kind = K::push_button,
                .text = "开 始 打 印",
                .x = 450,
                .y = 491,
                .columns = 27,
                .lines = 3,
                .background = "green",
                .foreground = "white",
                .command = Command::daying},
};

struct NamedColour {
    std::string_view name;
    int rgb;
};
constexpr std::array<NamedColour, 4> kColours = {
    {{"red", 0xFF0000}, {"white", 0xFFFFFF}, {"gray", 0x808080}, {"green", 0x008000}}};

}  // namespace

std::span<const WidgetEntry> window_widgets() { return kWidgets; }

const WidgetEntry* find_widget(std::string_view name) {
    const auto* it = std::find_if(kWidgets.begin(), kWidgets.end(),
                                  [name](const WidgetEntry& w) { return w.name == name; });
    return it == kWidgets.end() ? nullptr : &*it;
}

int colour_rgb(std::string_view name) {
    for (const NamedColour& c : kColours)
        if (c.name == name) return c.rgb;
    return -1;
}

ControlVariable& bound_variable(ProgramState& state, Binding binding) {
    switch (binding) {
        case Binding::var_chu0:
            return state.var_chu0;
        case Binding::var_chuti_50:
            return state.var_chuti_50;
        case Binding::var_daan:
            return state.var_daan;
        case Binding::var_buchongfu:
            return state.var_buchongfu;
        case Binding::var_pdf:
            return state.var_pdf;
        case Binding::var_yemian:
            return state.var_yemian;
        case Binding::var:
        case Binding::none:
            break;
    }
    return state.var;
}

void run_command(const WidgetEntry& widget, CommandContext& context) {
    switch (widget.command) {
        case Command::none:
            return;
        case Command::timu:
            timu(context.generate.state);
            return;
        case Command::generate_workbook:
            if (const ProblemType* type = catalogue::find_type(widget.type_key))
                generate_workbook(*type, context.generate);
            return;
        case Command::daying:
            daying(context.generate.state, context.generate.t1, context.printer);
            return;
        case Command::fanye:
        case Command::generate_mix:
        case Command::edit_mixes:
            return;  // the front ends show pages and open the editor themselves
    }
}

BoxSize text_box_pixels(double advance, int line_height, int columns, int lines, int chrome) {
    // A box lays its lines out on whole pixels and keeps one pixel spare below
    // the last line before it scrolls.
    return {static_cast<int>(std::ceil(columns * advance)) + chrome,
            lines * line_height + chrome + 1};
}

bool text_boxes_fit(double advance, int line_height, int chrome, int scroll_bar, int dpi) {
    const auto px = [dpi](int pixels) { return scale_pixels(pixels, dpi); };
    const auto width = [&](const WidgetEntry& box) {
        return text_box_pixels(advance, line_height, box.columns, box.lines, chrome).width +
               (box.scrolls ? scroll_bar : 0);
    };
    const WidgetEntry& t1 = *find_widget("t1");
    const WidgetEntry& t2 = *find_widget("t2");
    const int t2_height =
        text_box_pixels(advance, line_height, t2.columns, t2.lines, chrome).height;
    return px(t2.x) + width(t2) <= px(kWindowWidth) && px(t2.y) + t2_height <= px(kWindowHeight) &&
           px(t1.x) + width(t1) <= px(t2.x);
}

}  // namespace tovimo
