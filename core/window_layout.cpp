#include "core/window_layout.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "catalogue/catalogue.hpp"
#include "mixes/mix_generate.hpp"

namespace tovimo {

namespace {

using K = WidgetKind;

// A problem-type button: 27 characters by 1 line, running generate_workbook.
constexpr WidgetEntry type_button(std::string_view key, std::string_view text, int x, int y,
                                  bool fill_in = false, int page = 1) {
    WidgetEntry w{.name = key, .kind = K::push_button, .text = text, .x = x, .y = y};
    w.page = page;
    w.columns = 27;
    w.lines = 1;
    if (fill_in) {
        w.background = "gray";
        w.foreground = "white";
    }
    w.command = Command::generate_workbook;
    w.type_key = key.substr(2);  // "b_" + key
    // A type without a 竖式 form has nothing to write while 竖式 is ticked.
    w.greyed = {GreyRule{.variable = Binding::var_shushi, .value = 1, .without_shushi = true}};
    return w;
}

// A type button of the second page, at its place in the grid.
constexpr WidgetEntry grade_button(std::string_view key, std::string_view text, int place,
                                   bool fill_in = false) {
    const GridPlace at = grid_place(place);
    return type_button(key, text, at.x, at.y, fill_in, 2);
}

// The button of the teacher's mix number `index` (from 0), on the third page.
constexpr WidgetEntry mix_button(std::string_view name, int index) {
    const GridPlace at = grid_place(index);
    WidgetEntry w{.name = name, .kind = K::push_button, .text = "", .x = at.x, .y = at.y};
    w.columns = 27;
    w.lines = 1;
    w.value = index;
    w.command = Command::generate_mix;
    w.page = 3;
    // A mix has no 竖式 page.
    w.greyed = {GreyRule{.variable = Binding::var_shushi, .value = 1}};
    return w;
}

// A radio button choosing the page of type buttons shown.
constexpr WidgetEntry page_radio(std::string_view name, std::string_view text, int value, int x) {
    return {.name = name,
            .kind = K::radio_button,
            .text = text,
            .x = x,
            .y = 15,
            .variable = Binding::var_yemian,
            .value = value,
            .command = Command::fanye};
}

// A radio button of the 字号 group: the size of the sheets' problems, read
// by a type's button; a mix's total decides its own, so page 3 greys them.
constexpr WidgetEntry size_radio(std::string_view name, std::string_view text, int value, int x) {
    return {.name = name,
            .kind = K::radio_button,
            .text = text,
            .x = x,
            .y = 15,
            .variable = Binding::var_zihao,
            .value = value,
            .command = Command::timu,
            // 竖式 has its own size.
            .greyed = {GreyRule{.variable = Binding::var_yemian, .value = 3},
                       GreyRule{.variable = Binding::var_shushi, .value = 1}}};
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
    // The pages of type buttons, left of the steps banner: a group of their own.
    page_radio("yemian1", "100以内加减", 1, 12),
    page_radio("yemian2", "乘除与多位数", 2, 115),
    page_radio("yemian3", "自选组合", 3, 225),
    // 字号, right of the steps banner.
    size_radio("zihao0", "标准", 0, 715),
    size_radio("zihao1", "大字", 1, 785),
    size_radio("zihao2", "特大字", 2, 855),
    // 竖式: a type with a written form writes it on squares; read by its button.
    WidgetEntry{.name = "shushi",
                .kind = K::check_button,
                .text = "竖式",
                .x = 945,
                .y = 15,
                .variable = Binding::var_shushi,
                .value = 1},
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
                .command = Command::timu,
                // A large size has a count of its own: the tick stays, unread;
                // so has a mix, on the third page, and 竖式: its pages hold 20, 12 or 9.
                .greyed = {GreyRule{.variable = Binding::var_zihao, .value = 0, .unless = true},
                           GreyRule{.variable = Binding::var_yemian, .value = 3},
                           GreyRule{.variable = Binding::var_shushi, .value = 1}}},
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
    // The output folder in the file manager, right of the banner.
    WidgetEntry{.name = "b_dakai",
                .kind = K::push_button,
                .text = "打开文件夹",
                .x = 1030,
                .y = 12,
                .columns = 12,
                .lines = 1,
                .command = Command::open_folder},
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
    // Page 2: the multiplication table and division; mixed operations and
    // numbers to 10 000; multiplying and dividing with tens and hundreds.
    grade_button("b_cheng_16", "表内乘法(1~6)", 0),
    grade_button("b_cheng_19", "表内乘法(1~9)", 1),
    grade_button("b_chu_16", "表内除法(1~6)", 2),
    grade_button("b_chu_19", "表内除法(1~9)", 3),
    grade_button("b_chengchu", "表内乘除法混合", 4),
    grade_button("b_chengchu_tiankong", "表内乘除法填空题", 5, true),
    grade_button("b_chengjia_chengjian", "乘加乘减", 6),
    grade_button("b_yushu_chu", "有余数的除法", 7),
    grade_button("b_yushu_tiankong", "有余数的除法填空题", 8, true),
    grade_button("b_liangji_hunhe", "两级混合运算", kGridRows),
    grade_button("b_kuohao_hunhe", "带小括号的混合运算", kGridRows + 1),
    grade_button("b_zhengbai_jiajian", "整百、整千数加减", kGridRows + 2),
    grade_button("b_jibaijishi_jiajian", "几百几十加减几百几十", kGridRows + 3),
    grade_button("b_sanwei_jiajian", "三位数加减法", kGridRows + 4),
    grade_button("b_zhengshi_cheng_yi", "整十、整百数乘一位数", 2 * kGridRows),
    grade_button("b_liangwei_cheng_yi", "两位数乘一位数", 2 * kGridRows + 1),
    grade_button("b_zhengshi_chu_yi", "整十、整百数除以一位数", 2 * kGridRows + 2),
    grade_button("b_liangwei_chu_yi", "两位数除以一位数", 2 * kGridRows + 3),
    grade_button("b_cheng_zhengshi", "两位数乘整十数", 2 * kGridRows + 4),
    grade_button("b_chu_zhengshi", "除数是整十数的除法", 2 * kGridRows + 5),
    grade_button("b_sanwei_cheng_yi", "三位数乘一位数", 2 * kGridRows + 6),
    grade_button("b_liangwei_cheng_liangwei", "两位数乘两位数", 2 * kGridRows + 7),
    grade_button("b_sanwei_chu_yi", "三位数除以一位数", 2 * kGridRows + 8),
    // Page 3: the teacher's mixes in the order saved, then the editor's button.
    mix_button("b_zuhe1", 0),
    mix_button("b_zuhe2", 1),
    mix_button("b_zuhe3", 2),
    mix_button("b_zuhe4", 3),
    mix_button("b_zuhe5", 4),
    mix_button("b_zuhe6", 5),
    mix_button("b_zuhe7", 6),
    mix_button("b_zuhe8", 7),
    mix_button("b_zuhe9", 8),
    mix_button("b_zuhe10", 9),
    mix_button("b_zuhe11", 10),
    mix_button("b_zuhe12", 11),
    mix_button("b_zuhe13", 12),
    mix_button("b_zuhe14", 13),
    mix_button("b_zuhe15", 14),
    mix_button("b_zuhe16", 15),
    mix_button("b_zuhe17", 16),
    mix_button("b_zuhe18", 17),
    mix_button("b_zuhe19", 18),
    mix_button("b_zuhe20", 19),
    mix_button("b_zuhe21", 20),
    mix_button("b_zuhe22", 21),
    mix_button("b_zuhe23", 22),
    mix_button("b_zuhe24", 23),
    mix_button("b_zuhe25", 24),
    mix_button("b_zuhe26", 25),
    mix_button("b_zuhe27", 26),
    mix_button("b_zuhe28", 27),
    mix_button("b_zuhe29", 28),
    mix_button("b_zuhe30", 29),
    WidgetEntry{.name = "b_bianji_zuhe",
                .kind = K::push_button,
                .text = "编辑组合…",
                .x = grid_place(0).x,
                .y = grid_place(0).y,
                .columns = 27,
                .lines = 1,
                .command = Command::edit_mixes,
                .page = 3},
    // Beside the editor's button while no mix is saved.
    WidgetEntry{.name = "l_zuhe_tishi",
                .kind = K::label,
                .text = "还没有组合：点“编辑组合…”，选好题型和题数，起名保存",
                .x = grid_place(kGridRows).x,
                .y = grid_place(0).y + 5,
                .page = 3},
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

// Every mix has its place, and the editor's button one after the last.
static_assert(kMaxMixes < static_cast<std::size_t>(kGridPlaces));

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

WidgetPlace widget_place(const WidgetEntry& widget, int page, std::size_t mixes) {
    WidgetPlace at{.shown = widget.page == 0 || widget.page == page, .x = widget.x, .y = widget.y};
    if (widget.page == 0 || !at.shown) return at;
    switch (widget.command) {
        case Command::generate_mix:
            at.shown = static_cast<std::size_t>(widget.value) < mixes;
            break;
        case Command::edit_mixes: {
            const GridPlace after = grid_place(static_cast<int>(std::min(mixes, kMaxMixes)));
            at.x = after.x;
            at.y = after.y;
            break;
        }
        default:
            // The hint on how to make a mix, while there is none.
            if (widget.kind == WidgetKind::label && widget.page == 3) at.shown = mixes == 0;
            break;
    }
    return at;
}

namespace {

bool rule_holds(const GreyRule& rule, const WidgetEntry& widget, ProgramState& state) {
    if (rule.variable == Binding::none) return false;
    if (rule.without_shushi) {
        const ProblemType* type = catalogue::find_type(widget.type_key);
        if (type != nullptr && type->shushi > 0) return false;
    }
    const bool holds = bound_variable(state, rule.variable).get() == rule.value;
    return rule.unless ? !holds : holds;
}

}  // namespace

bool widget_greyed(const WidgetEntry& widget, ProgramState& state) {
    return std::any_of(widget.greyed.begin(), widget.greyed.end(),
                       [&](const GreyRule& rule) { return rule_holds(rule, widget, state); });
}

bool has_grey_rules(const WidgetEntry& widget) {
    return std::any_of(widget.greyed.begin(), widget.greyed.end(),
                       [](const GreyRule& rule) { return rule.variable != Binding::none; });
}

std::string shown_text(const WidgetEntry& widget, const std::vector<Mix>& mixes) {
    if (widget.command == Command::generate_mix) {
        const auto index = static_cast<std::size_t>(widget.value);
        return index < mixes.size() ? mixes[index].name : std::string();
    }
    return std::string(widget.text);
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
        case Binding::var_zihao:
            return state.var_zihao;
        case Binding::var_shushi:
            return state.var_shushi;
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
        case Command::generate_mix: {
            // A copy: the mix stands as it was when pressed, whatever the list does.
            const std::vector<Mix>& mixes = context.generate.state.mixes;
            const auto index = static_cast<std::size_t>(widget.value);
            if (widget.value >= 0 && index < mixes.size()) {
                const Mix mix = mixes[index];
                generate_mix(mix, context.generate);
            }
            return;
        }
        case Command::fanye:
        case Command::edit_mixes:
        case Command::open_folder:
            return;  // the front ends show pages, the editor and the folder themselves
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
