// The table of page layouts: 标准's 100 and 50 as they always were, the large
// pages big, even and with room to write; every type's texts fit their slots
// on paper in every size, measured in points.
#include "layout/page_layouts.hpp"

#include <gtest/gtest.h>

#include <string>

#include "catalogue/catalogue.hpp"
#include "fakes.hpp"
#include "layout/page_faces.hpp"
#include "layout/printed_page.hpp"
#include "layout/sheet_layout.hpp"
#include "worksheet/engine.hpp"

namespace tovimo {
namespace {

constexpr double kMm = 72 / 25.4;

double printable_height(const PageLayout& page) { return kA4HeightPt - 2 * page.margin_top; }

TEST(PageLayouts, EveryCountHasOneEntryAndTheChoicesPickThem) {
    struct Row {
        int zihao;
        bool fifty;
        int problems;
    };
    for (const Row& row : {Row{0, false, 100}, Row{0, true, 50}, Row{1, false, 30},
                           Row{1, true, 30}, Row{2, false, 20}, Row{2, true, 20}}) {
        const PageLayout& page = layout_for(row.zihao, row.fifty);
        EXPECT_EQ(page.problems, row.problems);
        EXPECT_EQ(layout_of_count(row.problems), &page);
        EXPECT_EQ(kept_places(page).size(), static_cast<std::size_t>(page.problems));
        EXPECT_EQ(page.problem_starts.size(), static_cast<std::size_t>(page.columns));
        EXPECT_EQ(page.header_cells.size(), 6u);
    }
    EXPECT_EQ(layout_of_count(60), nullptr);
    EXPECT_EQ(layout_for(1, false).columns, 2);
    EXPECT_EQ(layout_for(1, false).rows, 15);
    EXPECT_EQ(layout_for(2, false).rows, 10);
}

TEST(PageLayouts, TheStandardPageKeepsItsGeometry) {
    const PageLayout& page = standard_layout();
    EXPECT_DOUBLE_EQ(column_points(page.column_width), kPageColumnPt);
    EXPECT_DOUBLE_EQ(grid_left_points(page), kPageLeftPt);
    EXPECT_DOUBLE_EQ(page.margin_top, kPageTopPt);
    EXPECT_DOUBLE_EQ(row_points(page, 0), kPageRowPt);
    EXPECT_DOUBLE_EQ(row_points(page, 50), kPageRowPt);
    EXPECT_DOUBLE_EQ(cell_size(page, 2, 0), kPageTextSize);
    EXPECT_EQ(page_text(page, "3 + (  ) = 7"), "3 + (  ) = 7");
    EXPECT_EQ(grid_rows(page), kSheetRows);
}

class LargePage : public ::testing::TestWithParam<int> {};

TEST_P(LargePage, IsBigEvenAndLeavesRoomToWrite) {
    const PageLayout& page = layout_for(GetParam(), false);
    // Text and header sizes, in the workbook's fonts as on the page.
    EXPECT_EQ(page.text_size, GetParam() == 1 ? 18.0 : 24.0);
    const LayoutCell first = page.problem_starts[0];
    EXPECT_EQ(cell_size(page, first.row, first.column), page.text_size);
    for (const LayoutCell& cell : page.header_cells)
        EXPECT_GE(cell_size(page, cell.row, cell.column), 14.0) << cell.a1;
    // Rows at least twice the text size apart, all alike.
    for (int k = 0; k < page.rows; ++k)
        EXPECT_GE(row_points(page, first.row + k), 2 * page.text_size);
    // Equal margins left and right, everything above the foot.
    const double left = grid_left_points(page);
    EXPECT_NEAR(left, kA4WidthPt - left - grid_width_points(page), 0.01);
    EXPECT_GE(left, page.margin_side);
    double height = 0;
    for (int row = 0; row < grid_rows(page); ++row) height += row_points(page, row);
    EXPECT_LE(height, printable_height(page) - 18) << "no room left at the foot";
    // The problems spread down the page: at least three quarters of it.
    EXPECT_GE(height, 0.75 * printable_height(page));
    // A blank at least 8 mm wide inside its brackets.
    const std::string blank = page_text(page, "(  )");
    EXPECT_EQ(blank.size(), static_cast<std::size_t>(page.blank_spaces) + 2);
    EXPECT_GE(text_advance(blank.substr(1, blank.size() - 2), page.text_size), 8 * kMm);
    EXPECT_EQ(page_text(page, "(  ) ÷ 6 = 5……(  )"), blank + " ÷ 6 = 5……" + blank);
    EXPECT_EQ(page_text(page, "(45 - 27) ÷ 6 = (3)"), "(45 - 27) ÷ 6 = (3)");
    // Labels with room after each to write: a label's own width and 15 mm more.
    for (std::size_t i = 0; i + 1 < 5; ++i) {
        const LayoutCell label = page.header_cells[i];
        const LayoutCell next = page.header_cells[i + 1];
        const double room = column_points(page.column_width) * (next.column - label.column);
        EXPECT_GE(room, text_advance("班级", cell_size(page, label.row, label.column)) + 15 * kMm)
            << label.a1;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargePage, ::testing::Values(1, 2));

// Every type, on every page: the longest of many texts, with the blank as
// the page writes it, and room for a three-digit answer after "=" where the
// answer is written there, within the slot.
TEST(PageLayouts, EveryTypesTextsFitTheirSlotsInEverySize) {
    for (const PageLayout& page : page_layouts()) {
        for (const ProblemType* type : catalogue::all_types()) {
            testing::SeededRandom random{11u};
            ControlVariable chu0{0};
            double widest = 0;
            std::string widest_text;
            for (int sheet = 0; sheet < 5; ++sheet) {
                for (const std::string& text : build_questions(*type, chu0, random)) {
                    const std::string shown = page_text(page, text);
                    double width = text_advance(shown, page.text_size);
                    if (shown.ends_with("= ")) width += answer_room_points(page);
                    if (width > widest) {
                        widest = width;
                        widest_text = shown;
                    }
                }
            }
            EXPECT_LE(widest, slot_points(page))
                << page.name << " " << type->sheet_title << ": " << widest_text;
        }
    }
}

TEST(PageLayouts, TheLargePagesPrintedTextsStandInTheirSlotsInTheirSizes) {
    for (const int zihao : {1, 2}) {
        const PageLayout& page = layout_for(zihao, false);
        std::vector<std::string> texts;
        for (int i = 0; i < page.problems; ++i) texts.push_back(std::to_string(i) + " + (  ) = 9");
        const PrintedPage printed = printed_page(sheet_layout(texts, "10以内加法", page));
        int problems = 0;
        double lowest = 0;
        for (const PageText& t : printed.texts) {
            if (t.text.find("= 9") == std::string::npos) continue;
            EXPECT_EQ(t.size, page.text_size);
            ++problems;
            lowest = std::max(lowest, t.baseline);
            EXPECT_GE(t.x, grid_left_points(page));
            EXPECT_LE(t.x + text_advance(t.text, t.size), kA4WidthPt - grid_left_points(page));
        }
        EXPECT_EQ(problems, page.problems) << page.name;
        EXPECT_LT(lowest, kA4HeightPt - page.margin_top);
    }
}

}  // namespace
}  // namespace tovimo
