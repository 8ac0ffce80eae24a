// The widget table both windows are built from: one button per problem type
// in catalogue order with the text its title calls for, and each control's
// command reaching the right code.

#include "core/window_layout.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "fakes.hpp"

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
        EXPECT_EQ(w.text, button_text_for(std::string(type->sheet_title))) << w.name;
        const bool fill_in = type->key.find("tiankongti") != std::string_view::npos;
        EXPECT_EQ(w.background, fill_in ? "gray" : "") << w.name;
        keys.emplace_back(type->key);
    }
    std::vector<std::string> catalogue_keys;
    for (const ProblemType* type : catalogue::all_types()) catalogue_keys.emplace_back(type->key);
    EXPECT_THAT(keys, ElementsAreArray(catalogue_keys));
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

TEST(WindowLayout, CommandsReachTheirCode) {
    ProgramState state;
    testing::FakeTextBox t1, t2;
    testing::RefusingSpreadsheet spreadsheet;
    testing::ScriptedRandom random;
    testing::RefusingPrinter printer;
    GenerateContext generate{state, t1, t2, spreadsheet, random};
    CommandContext context{generate, printer};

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
    EXPECT_FALSE(is_long_command(Command::timu));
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
