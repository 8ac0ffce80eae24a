// A 竖式 page on paper: every text fits its square or its block's width, and
// every line of the page lies where a border of the workbook's cells prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "fakes.hpp"
#include "layout/page_faces.hpp"
#include "layout/printed_page.hpp"
#include "layout/sheet_layout.hpp"
#include "worksheet/answer_key.hpp"
#include "worksheet/engine.hpp"
#include "worksheet/written_sheet.hpp"

namespace tovimo {
namespace {

constexpr double kSquare = 22.5;  // points: 30 pixels of the spreadsheet

// A key sheet of the type on its 竖式 page: the most a page holds.
SheetLayout key_sheet(const ProblemType& type, unsigned seed) {
    testing::SeededRandom random{seed};
    ControlVariable chu0{1};
    const PageLayout& page = *written_layout(type.shushi);
    const std::vector<Problem> problems =
        build_problems(type, chu0, random, Repeats::allowed, {}, place_count(page));
    SheetLayout layout = sheet_layout(answer_texts(problems), "题", page);
    add_written_forms(layout, problems, true);
    return layout;
}

std::vector<const ProblemType*> written_types() {
    std::vector<const ProblemType*> types;
    for (const ProblemType* type : catalogue::all_types())
        if (type->shushi > 0) types.push_back(type);
    return types;
}

TEST(WrittenPage, TheTableHoldsThePagesOfTwentyTwelveAndNine) {
    for (const int count : {20, 12, 9}) {
        const PageLayout* page = written_layout(count);
        ASSERT_NE(page, nullptr) << count;
        EXPECT_EQ(page->name, "竖式");
        EXPECT_EQ(page->problems, count);
        EXPECT_EQ(place_count(*page), count);
        EXPECT_DOUBLE_EQ(column_points(page->column_width), kSquare);
        for (const RowSpan& rows : page->row_heights) EXPECT_DOUBLE_EQ(rows.height, kSquare);
        // Within the page's margins: sides of its own, the application's top and bottom.
        EXPECT_GE(grid_left_points(*page), page->margin_side);
        EXPECT_LE(page->margin_top + grid_rows(*page) * kSquare, kA4HeightPt - 54.0);
        // The labels each span at least four squares, their text and room to write.
        for (std::size_t i = 0; i + 1 < 5; ++i) {
            const int span = page->header_cells[i + 1].column - page->header_cells[i].column;
            EXPECT_GE(span, 4) << i;
            EXPECT_LE(text_advance("班级", 12) + 2 * kSquare, span * kSquare) << i;
        }
        EXPECT_GE(page->grid_columns - page->header_cells[4].column, 4);
        // A block's squares end before the next block's start.
        EXPECT_LT(page->written.square_columns, page->slot_columns);
        EXPECT_LT(page->written.square_rows, page->row_step);
    }
    EXPECT_EQ(written_layout(100), nullptr);
    // A mix's count of 20 is 特大字's, never the 竖式 page's.
    EXPECT_EQ(layout_of_count(20)->name, "特大字");
}

TEST(WrittenPage, EveryTextFitsItsSquareOrItsBlock) {
    for (const ProblemType* type : written_types()) {
        SCOPED_TRACE(type->key);
        for (unsigned seed = 1; seed <= 5; ++seed) {
            const SheetLayout layout = key_sheet(*type, seed);
            const PageLayout& page = *layout.page;
            const PrintedPage printed = printed_page(layout);
            const double left = grid_left_points(page);
            int digits = 0;
            for (const PageText& text : printed.texts) {
                const double width = text_advance(text.text, text.size);
                const int column = static_cast<int>(std::floor((text.x - left) / kSquare));
                const int row = static_cast<int>(
                    std::floor((text.baseline - page.margin_top) / kSquare));
                const double cell_left = left + column * kSquare;
                const double cell_top = page.margin_top + row * kSquare;
                if (text.size == page.written.digit_size) {
                    // A digit or sign: inside its square, its height too.
                    ++digits;
                    EXPECT_GE(text.x, cell_left) << text.text;
                    EXPECT_LE(text.x + width, cell_left + kSquare) << text.text;
                    EXPECT_GE(text.baseline - 0.75 * text.size, cell_top) << text.text;
                    continue;
                }
                // A line, a label or the title: before the next block or the grid's end.
                const int block_end =
                    row >= page.problem_starts[0].row
                        ? (column / page.slot_columns + 1) * page.slot_columns
                        : page.grid_columns;
                EXPECT_LE(text.x + width, left + std::min(block_end, page.grid_columns) * kSquare)
                    << text.text;
            }
            EXPECT_GT(digits, 2 * page.problems);
        }
    }
}

TEST(WrittenPage, EveryLineLiesOnABorderOfTheWorkbooksCells) {
    for (const ProblemType* type : written_types()) {
        SCOPED_TRACE(type->key);
        const SheetLayout layout = key_sheet(*type, 3);
        const PageLayout& page = *layout.page;
        const PrintedPage printed = printed_page(layout);
        const double left = (kA4WidthPt - page.grid_columns * kSquare) / 2;  // centred
        const double top = page.margin_top;
        const auto near = [](double a, double b) { return std::abs(a - b) < 1e-6; };
        // Each border of a cell is a line of the page, in the border's weight.
        auto has_line = [&](double x1, double y1, double x2, double y2, EdgeWeight weight) {
            for (const PageLine& line : printed.lines)
                if (near(line.x1, x1) && near(line.y1, y1) && near(line.x2, x2) &&
                    near(line.y2, y2))
                    return weight == EdgeWeight::firm ? line.width == kFirmLineWidth &&
                                                            line.grey == 0
                                                      : line.width == kLightLineWidth &&
                                                            line.grey == kLightLineGrey;
            return false;
        };
        const std::vector<CellBorders> cells = cell_borders(layout);
        int firm = 0;
        for (const CellBorders& c : cells) {
            const double x = left + c.column * kSquare;
            const double y = top + c.row * kSquare;
            EXPECT_LT(c.row, grid_rows(page));
            EXPECT_LT(c.column, page.grid_columns);
            if (c.top != EdgeWeight::none) {
                EXPECT_TRUE(has_line(x, y, x + kSquare, y, c.top)) << c.row << "," << c.column;
            }
            if (c.bottom != EdgeWeight::none) {
                EXPECT_TRUE(has_line(x, y + kSquare, x + kSquare, y + kSquare, c.bottom))
                    << c.row << "," << c.column;
            }
            if (c.left != EdgeWeight::none) {
                EXPECT_TRUE(has_line(x, y, x, y + kSquare, c.left)) << c.row << "," << c.column;
            }
            if (c.right != EdgeWeight::none) {
                EXPECT_TRUE(has_line(x + kSquare, y, x + kSquare, y + kSquare, c.right))
                    << c.row << "," << c.column;
            }
            firm += c.bottom == EdgeWeight::firm;
        }
        // Every problem's rule at least, and no line the cells do not border.
        EXPECT_GE(firm, page.problems);
        EXPECT_EQ(printed.lines.size(), layout.edges.size());
        // The light lines lie under the firm ones.
        bool firm_seen = false;
        for (const PageLine& line : printed.lines) {
            if (line.width == kFirmLineWidth) firm_seen = true;
            EXPECT_FALSE(firm_seen && line.width == kLightLineWidth);
        }
    }
}

// The sheet without the key: the numbers, signs, rules and bracket only.
TEST(WrittenPage, TheProblemsSheetHoldsNoWorking) {
    testing::SeededRandom random{7};
    ControlVariable chu0{1};
    const ProblemType& type = catalogue::sanwei_chu_yi;
    const PageLayout& page = *written_layout(type.shushi);
    const std::vector<Problem> problems =
        build_problems(type, chu0, random, Repeats::allowed, {}, place_count(page));
    SheetLayout sheet = sheet_layout(texts_of(problems), "题", page);
    add_written_forms(sheet, problems, false);
    std::size_t expected = 0;
    for (const Problem& p : problems) expected += 1 + std::to_string(p.draw.x).size();
    EXPECT_EQ(sheet.placed.size(), expected);  // the divisor and the dividend's digits
    SheetLayout key = sheet_layout(answer_texts(problems), "题", page);
    add_written_forms(key, problems, true);
    EXPECT_GT(key.placed.size(), sheet.placed.size());
    // The rules under the products are the key's: they turn squares' edges firm.
    const auto firm = [](const SheetLayout& l) {
        return std::count_if(l.edges.begin(), l.edges.end(),
                             [](const GridEdge& e) { return e.weight == EdgeWeight::firm; });
    };
    EXPECT_EQ(key.edges.size(), sheet.edges.size());
    EXPECT_GT(firm(key), firm(sheet));
}

}  // namespace
}  // namespace tovimo
