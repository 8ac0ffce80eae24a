// The widget table both windows are built from: one button per problem type
// in catalogue order with the text its title calls for, and each control's
// command reaching the right code.

#include "core/window_layout.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "command_rig.hpp"
#include "fakes.hpp"
#include "type_buttons.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {
namespace {

using ::testing::ElementsAreArray;

// A button's text is its type's sheet title with "-" after "以内", and the
// digit counts in full-width brackets.
std::string button_text_for(const std::string& sheet_title) {
    const std::string within = "以内";
    const std::size_t cut = sheet_title.find(within) + within.size();
    std::string title = sheet_title.substr(0, cut) + "-" + sheet_title.substr(cut);
    for (const char* digits : {"1位数", "2位数"}) {
        const std::string ascii = std::string("(") + digits + ")";
        if (auto at = title.find(ascii); at != std::string::npos)
            title.replace(at, ascii.size(), std::string("（") + digits + "）");
    }
    return title;
}

TEST(WindowLayout, OneButtonPerProblemTypeInCatalogueOrderWithItsTitleAsText) {
    std::vector<std::string> keys;
    for (const WidgetEntry& w : window_widgets()) {
        if (w.command != Command::generate_workbook) continue;
        const ProblemType* type = catalogue::find_type(w.type_key);
        ASSERT_NE(type, nullptr) << w.name;
        EXPECT_EQ(w.name, "b_" + std::string(type->key));
        EXPECT_EQ(w.page, type->page) << w.name;
        // The second page's buttons show their titles as they are.
        EXPECT_EQ(w.text, type->page == 1 ? button_text_for(std::string(type->sheet_title))
                                          : std::string(type->sheet_title))
            << w.name;
        const bool fill_in = type->key.find("tiankong") != std::string_view::npos;
        EXPECT_EQ(w.background, fill_in ? "gray" : "") << w.name;
        keys.emplace_back(type->key);
    }
    std::vector<std::string> catalogue_keys;
    for (const ProblemType* type : catalogue::all_types()) catalogue_keys.emplace_back(type->key);
    EXPECT_THAT(keys, ElementsAreArray(catalogue_keys));
    EXPECT_EQ(keys.size(), 57U);
}

// The first page is the window as it always was: its 34 buttons fill the grid
// down each column, the third column ending above the print button.
TEST(WindowLayout, TheFirstPageFillsTheGridAndThePrintButtonShowsOnEveryPage) {
    int place = 0;
    for (const WidgetEntry& w : window_widgets()) {
        if (w.page != 1) continue;
        SCOPED_TRACE(std::string(w.name));
        EXPECT_EQ(w.command, Command::generate_workbook);
        EXPECT_EQ(w.x, grid_place(place).x);
        EXPECT_EQ(w.y, grid_place(place).y);
        ++place;
    }
    EXPECT_EQ(place, kGridPlaces);
    const WidgetEntry& print = *find_widget("b_daying");
    EXPECT_EQ(print.page, 0);
    EXPECT_EQ(print.y, grid_place(10).y + 1);  // one pixel below the grid row at 490
    for (int page : {1, 2, 3}) EXPECT_TRUE(widget_place(print, page, 0).shown);
}

// The second page: the new types from the top of each column.
TEST(WindowLayout, TheSecondPageHoldsTheNewTypesInTheirColumns) {
    using Row = testing::TypeButton;
    const auto& rows = testing::kPageTwoButtons;

    std::vector<std::string> on_page;
    for (const WidgetEntry& w : window_widgets())
        if (w.page == 2) on_page.emplace_back(w.name);
    std::vector<std::string> expected;
    for (const Row& row : rows) expected.emplace_back(row.name);
    EXPECT_THAT(on_page, ElementsAreArray(expected));

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WidgetEntry& w = *find_widget(row.name);
        EXPECT_EQ(w.kind, WidgetKind::push_button);
        EXPECT_EQ(w.text, row.text);
        EXPECT_EQ(w.type_key, std::string_view(row.name).substr(2));
        EXPECT_EQ(w.command, Command::generate_workbook);
        EXPECT_EQ((std::pair{w.columns, w.lines}), (std::pair{27, 1}));
        EXPECT_EQ(w.background, row.gray ? "gray" : "");
        EXPECT_EQ(w.foreground, row.gray ? "white" : "");
        for (int page : {1, 2, 3}) {
            const WidgetPlace at = widget_place(w, page, 5);
            EXPECT_EQ(at.shown, page == 2);
            EXPECT_EQ((std::pair{at.x, at.y}), (std::pair{row.x, row.y}));
        }
    }
}

TEST(WindowLayout, PageRadioButtonsAreAGroupOfTheirOwn) {
    struct Row {
        const char* name;
        const char* text;
        int value, x;
    };
    ProgramState state;
    for (const Row& row :
         {Row{"yemian1", "100以内加减", 1, 12}, Row{"yemian2", "乘除与多位数", 2, 115},
          Row{"yemian3", "自选组合", 3, 225}}) {
        SCOPED_TRACE(row.name);
        const WidgetEntry& w = *find_widget(row.name);
        EXPECT_EQ(w.kind, WidgetKind::radio_button);
        EXPECT_EQ(w.text, row.text);
        EXPECT_EQ((std::pair{w.x, w.y}), (std::pair{row.x, 15}));
        EXPECT_EQ(w.value, row.value);
        EXPECT_EQ(w.command, Command::fanye);
        EXPECT_EQ(w.page, 0);
        EXPECT_EQ(&bound_variable(state, w.variable), &state.var_yemian);
    }
    EXPECT_EQ(state.var_yemian.get(), 1);
    // Not one of the sheet-count radios.
    EXPECT_EQ(&bound_variable(state, find_widget("rdb1")->variable), &state.var);
}

// The output folder's button: right of the banner on every page, opened by
// the front ends themselves.
TEST(WindowLayout, TheFolderButtonStandsTopRightOnEveryPage) {
    const WidgetEntry* folder = find_widget("b_dakai");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->kind, WidgetKind::push_button);
    EXPECT_EQ(folder->text, "打开文件夹");
    EXPECT_EQ((std::pair{folder->x, folder->y}), (std::pair{1030, 12}));
    EXPECT_EQ((std::pair{folder->columns, folder->lines}), (std::pair{12, 1}));
    EXPECT_EQ(folder->command, Command::open_folder);
    EXPECT_FALSE(is_long_command(Command::open_folder));
    for (int page = 1; page <= 3; ++page) EXPECT_TRUE(widget_place(*folder, page, 0).shown);
}

// "50 题" has no say over a mix, which gives its own count: greyed on the
// third page, at 标准; on the other pages only the 字号 chosen greys it.
TEST(WindowLayout, FiftyProblemsIsGreyedOnTheThirdPage) {
    ProgramState state;
    for (const WidgetEntry& w : window_widgets()) {
        for (int page = 1; page <= 3; ++page) {
            state.var_yemian.set(page);
            const bool size_group = w.variable == Binding::var_zihao;
            EXPECT_EQ(widget_greyed(w, state), (w.name == "chuti_50" || size_group) && page == 3)
                << w.name << " on page " << page;
        }
    }
}

// The third page: a button per saved mix, with its name, in the grid's
// places; the editor's button after the last, the hint only while none.
TEST(WindowLayout, TheThirdPageShowsOneButtonPerMixThenTheEditorsButton) {
    std::vector<const WidgetEntry*> mix_buttons;
    for (const WidgetEntry& w : window_widgets())
        if (w.command == Command::generate_mix) mix_buttons.push_back(&w);
    ASSERT_EQ(mix_buttons.size(), kMaxMixes);
    const WidgetEntry& editor = *find_widget("b_bianji_zuhe");
    const WidgetEntry& hint = *find_widget("l_zuhe_tishi");
    EXPECT_EQ(editor.text, "编辑组合…");
    EXPECT_EQ(editor.command, Command::edit_mixes);
    EXPECT_EQ(hint.kind, WidgetKind::label);

    struct Row {
        std::size_t mixes;
        int editor_x, editor_y;
        bool hint;
    };
    for (const Row& row : {Row{0, 10, 140, true}, Row{1, 10, 175, false}, Row{12, 230, 140, false},
                           Row{30, 450, 350, false}}) {
        SCOPED_TRACE(row.mixes);
        std::vector<Mix> mixes(row.mixes);
        for (std::size_t i = 0; i < row.mixes; ++i) mixes[i].name = "组合" + std::to_string(i + 1);
        for (std::size_t i = 0; i < mix_buttons.size(); ++i) {
            const WidgetEntry& w = *mix_buttons[i];
            EXPECT_EQ(w.value, static_cast<int>(i));
            EXPECT_EQ(w.page, 3);
            const WidgetPlace at = widget_place(w, 3, row.mixes);
            EXPECT_EQ(at.shown, i < row.mixes) << i;
            EXPECT_EQ((std::pair{at.x, at.y}), (std::pair{grid_place(static_cast<int>(i)).x,
                                                          grid_place(static_cast<int>(i)).y}));
            EXPECT_EQ(shown_text(w, mixes), i < row.mixes ? mixes[i].name : "");
            EXPECT_FALSE(widget_place(w, 1, row.mixes).shown);
        }
        const WidgetPlace at = widget_place(editor, 3, row.mixes);
        EXPECT_TRUE(at.shown);
        EXPECT_EQ((std::pair{at.x, at.y}), (std::pair{row.editor_x, row.editor_y}));
        EXPECT_EQ(widget_place(hint, 3, row.mixes).shown, row.hint);
        for (int page : {1, 2}) {
            EXPECT_FALSE(widget_place(editor, page, row.mixes).shown);
            EXPECT_FALSE(widget_place(hint, page, row.mixes).shown);
        }
    }
    // The hint stands beside the editor's button, on one line before the preview.
    EXPECT_GT(hint.x, editor.x);
    EXPECT_LE(display_columns(hint.text) * 7, find_widget("t2")->x - hint.x);
}

TEST(WindowLayout, NamesAreUniqueAndColoursAreKnownKeywords) {
    for (const WidgetEntry& w : window_widgets()) {
        EXPECT_EQ(find_widget(w.name), &w) << w.name;
        for (std::string_view c : {w.background, w.foreground}) {
            if (!c.empty()) {
                EXPECT_NE(colour_rgb(c), -1) << w.name << " " << c;
            }
        }
    }
    EXPECT_EQ(colour_rgb("red"), 0xFF0000);
    EXPECT_EQ(colour_rgb("gray"), 0x808080);
    EXPECT_EQ(colour_rgb("green"), 0x008000);
    EXPECT_EQ(colour_rgb("purple"), -1);
    EXPECT_EQ(find_widget("nothing"), nullptr);
}

using WindowCommands = testing::CommandRig;

TEST_F(WindowCommands, ReachTheirCode) {
    state.var_chuti_50.set(1);
    run_command(*find_widget("chuti_50"), context);
    EXPECT_EQ(state.tishu, 50);

    run_command(*find_widget("b_daying"), context);
    EXPECT_EQ(t1.text, "请先点击题目按钮，待文件生成后再点打印按钮!!!");

    run_command(*find_widget("b_in10_jia"), context);
    EXPECT_EQ(spreadsheet.starts, 1);
    EXPECT_THAT(t1.text, ::testing::StartsWith("生成失败："));

    for (const char* name : {"chu_0", "daan", "buchongfu", "rdb5", "l", "t2"})
        run_command(*find_widget(name), context);
    EXPECT_EQ(spreadsheet.starts, 1);
    EXPECT_TRUE(is_long_command(Command::daying));
    EXPECT_TRUE(is_long_command(Command::generate_workbook));
    EXPECT_TRUE(is_long_command(Command::generate_mix));
    EXPECT_FALSE(is_long_command(Command::timu));
    EXPECT_FALSE(is_long_command(Command::fanye));
    EXPECT_FALSE(is_long_command(Command::edit_mixes));

    // Choosing a page or opening the editor writes nothing and changes no value.
    t1.text = "kept";
    for (const char* name : {"yemian2", "b_bianji_zuhe"}) run_command(*find_widget(name), context);
    EXPECT_EQ(t1.text, "kept");
    EXPECT_EQ(state.var_yemian.get(), 1);
}

TEST(WindowLayout, CheckButtonsAreBoundToTheirOwnVariables) {
    struct Row {
        const char* name;
        const char* text;
        int x;
        ControlVariable ProgramState::*variable;
        Command command;
    };
    const Row rows[] = {
        {"chu_0", "除 '0'", 515, &ProgramState::var_chu0, Command::none},
        {"chuti_50", "50 题", 571, &ProgramState::var_chuti_50, Command::timu},
        {"daan", "附答案", 640, &ProgramState::var_daan, Command::none},
        {"buchongfu", "不重复", 710, &ProgramState::var_buchongfu, Command::none},
    };
    ProgramState state;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WidgetEntry* w = find_widget(row.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->kind, WidgetKind::check_button);
        EXPECT_EQ(w->text, row.text);
        EXPECT_EQ(w->x, row.x);
        EXPECT_EQ(w->y, 50);
        EXPECT_EQ(w->value, 1);
        EXPECT_EQ(w->command, row.command);
        EXPECT_EQ(&bound_variable(state, w->variable), &(state.*row.variable));
    }
}

TEST(WindowLayout, TextBoxesFitOnlyWhenThePreviewStaysInsideTheWindow) {
    // 75 columns from x 660 leave 540 pixels: 7 per character fits, 7.2 does not.
    EXPECT_TRUE(text_boxes_fit(7.0, 12, 6));
    EXPECT_FALSE(text_boxes_fit(7.3, 12, 6));
    // 36 lines from y 84 leave 486 pixels.
    EXPECT_FALSE(text_boxes_fit(6.0, 14, 6));
    EXPECT_EQ(text_box_pixels(7.5, 13, 90, 3, 6).width, 681);
    EXPECT_EQ(text_box_pixels(7.5, 13, 90, 3, 6).height, 3 * 13 + 6 + 1);
}

TEST(WindowLayout, ThePreviewBoxKeepsItsColumnsBesideItsScrollBar) {
    EXPECT_TRUE(find_widget("t2")->scrolls);
    EXPECT_FALSE(find_widget("t1")->scrolls);
    // 75 x 7 + 6 = 531 from x 660: 9 pixels to spare, not 10.
    EXPECT_TRUE(text_boxes_fit(7.0, 12, 6, 9));
    EXPECT_FALSE(text_boxes_fit(7.0, 12, 6, 10));
    // The status box has no bar: 90 x 7 + 6 = 636 from x 12 ends at 648 either way.
    EXPECT_TRUE(text_boxes_fit(6.0, 12, 6, 60));
}

TEST(WindowLayout, PlacesScaleWithTheDisplay) {
    struct Row {
        int pixels, dpi, expected;
    };
    for (const Row& r :
         {Row{1200, 96, 1200}, Row{1200, 120, 1500}, Row{570, 120, 713}, Row{35, 144, 53},
          Row{491, 168, 859}, Row{570, 192, 1140}, Row{-1, 120, -1}, Row{0, 144, 0}})
        EXPECT_EQ(scale_pixels(r.pixels, r.dpi), r.expected) << r.pixels << " at " << r.dpi;
    // At 150 % the window is 1800 x 855: 75 columns of 10.5 pixels and a bar
    // of 13 fit from x 990, of 14 they don't.
    EXPECT_TRUE(text_boxes_fit(10.5, 18, 9, 13, 144));
    EXPECT_FALSE(text_boxes_fit(10.5, 18, 9, 14, 144));
    EXPECT_FALSE(text_boxes_fit(10.5, 18, 9, 13, 96));
}

}  // namespace
}  // namespace tovimo

namespace tovimo {
namespace {

// 字号: three radio buttons right of the steps banner; "50 题" greys while a
// large size is chosen, the group while page 3 (the mixes) is shown, and
// tishu follows the page's count.
TEST(WindowLayout, TheSizeGroupGreysFiftyAndFollowsThePage) {
    struct Row {
        const char* name;
        const char* text;
        int value;
        int x;
    };
    for (const Row& row : {Row{"zihao0", "标准", 0, 715}, Row{"zihao1", "大字", 1, 785},
                           Row{"zihao2", "特大字", 2, 855}}) {
        const WidgetEntry* entry = find_widget(row.name);
        ASSERT_NE(entry, nullptr) << row.name;
        EXPECT_EQ(entry->text, row.text);
        EXPECT_EQ(entry->kind, WidgetKind::radio_button);
        EXPECT_EQ(entry->variable, Binding::var_zihao);
        EXPECT_EQ(entry->value, row.value);
        EXPECT_EQ(entry->x, row.x);
        EXPECT_EQ(entry->y, 15);
    }
    ProgramState state;
    const WidgetEntry& fifty = *find_widget("chuti_50");
    const WidgetEntry& large = *find_widget("zihao1");
    EXPECT_FALSE(widget_greyed(fifty, state));
    state.var_chuti_50.set(1);
    struct Step {
        int zihao;
        int tishu;
        bool fifty_greyed;
    };
    for (const Step& step : {Step{1, 30, true}, Step{2, 20, true}, Step{0, 50, false}}) {
        state.var_zihao.set(step.zihao);
        timu(state);
        EXPECT_EQ(state.tishu, step.tishu);
        EXPECT_EQ(widget_greyed(fifty, state), step.fifty_greyed);
        EXPECT_EQ(state.var_chuti_50.get(), 1) << "the tick stays";
    }
    for (const int page : {1, 2, 3}) {
        state.var_yemian.set(page);
        EXPECT_EQ(widget_greyed(large, state), page == 3);
    }
}

// 竖式 at the top right: while ticked it greys the types without a 竖式 form,
// every mix, the 字号 group and "50 题", and nothing else; the variables each
// widget's rules read are the ones its window follows.
TEST(WindowLayout, ShushiGreysWhatHasNoWrittenForm) {
    const WidgetEntry* box = find_widget("shushi");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->kind, WidgetKind::check_button);
    EXPECT_EQ(box->text, "竖式");
    EXPECT_EQ(box->x, 945);
    EXPECT_EQ(box->y, 15);
    EXPECT_EQ(box->value, 1);
    ProgramState state;
    EXPECT_EQ(&bound_variable(state, box->variable), &state.var_shushi);
    EXPECT_EQ(state.var_shushi.get(), 0);

    auto greyed_by_shushi = [](const WidgetEntry& w) {
        if (w.command == Command::generate_workbook)
            return catalogue::find_type(w.type_key)->shushi == 0;
        return w.command == Command::generate_mix || w.variable == Binding::var_zihao ||
               w.name == "chuti_50";
    };
    for (const WidgetEntry& w : window_widgets()) {
        SCOPED_TRACE(w.name);
        state.var_shushi.set(0);
        const bool before = widget_greyed(w, state);
        EXPECT_FALSE(before);
        state.var_shushi.set(1);
        EXPECT_EQ(widget_greyed(w, state), greyed_by_shushi(w));
        const auto reads_shushi = std::count_if(
            w.greyed.begin(), w.greyed.end(),
            [](const GreyRule& rule) { return rule.variable == Binding::var_shushi; });
        EXPECT_EQ(reads_shushi == 1, w.command == Command::generate_workbook || greyed_by_shushi(w));
        EXPECT_EQ(has_grey_rules(w), reads_shushi > 0 || w.variable == Binding::var_zihao);
    }
    // Exactly the twelve types the classes work in vertical form.
    int written = 0;
    for (const ProblemType* type : catalogue::all_types()) written += type->shushi > 0;
    EXPECT_EQ(written, 12);
}

}  // namespace
}  // namespace tovimo
