#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovimo {

// Where the texts of one sheet stand: the one place both the workbook and the
// printed page take them from. Rows and columns count from 0 (row 0 is row 1,
// column 0 is column A); `a1` names the same cell or range for the spreadsheet.

struct LayoutCell {
    std::string_view a1;
    int row = 0;
    int column = 0;
};

struct LayoutRange {
    std::string_view a1;
    LayoutCell first;
    LayoutCell last;
};

// Rows `first` to `last` (from 0) of one height, in points.
struct RowSpan {
    std::string_view a1;  // "A1:A51"
    int first = 0;
    int last = 0;
    double height = 13.5;
};

// The cells of a range set in one size, in points.
struct FontSpan {
    LayoutRange cells;
    double size = 11;
};

// A 竖式 page's blocks: under each problem's line, `square_rows` rows of
// `square_columns` squares (the grid's own cells), their digits set in
// `digit_size` points. No squares: a page of problems in lines.
struct WrittenBlocks {
    int square_columns = 0;
    int square_rows = 0;
    double digit_size = 16;
};

// One page of problems, as data: the workbook writer, the printed page, the
// sheet layout and the preview all read it, whatever the size.
struct PageLayout {
    std::string_view name;  // the 字号 it belongs to: "标准", "大字", "特大字"; or "竖式"
    int problems = 100;     // problems on a page, the `tishu` of its files
    // The problems' places: `columns` columns of `rows` places, filled column
    // by column; `kept` of each column's places show a problem, from the top.
    int columns = 4;
    int rows = 25;
    std::span<const int> kept;
    double text_size = 11;  // the problems', in points; `fonts` sets it in the cells
    int blank_spaces = 2;   // between the brackets of a blank on the page: "(  )"
    // The worksheet's grid: `grid_columns` columns `column_width` characters
    // wide; the problem columns start at `problem_starts`, a problem each
    // `row_step` rows; a slot (a problem and the room to answer it) spans
    // `slot_columns` grid columns.
    int grid_columns = 7;
    double column_width = 9.5;
    int slot_columns = 2;
    int row_step = 2;
    std::span<const LayoutCell> problem_starts;
    // "班级", "姓名", "学号", "时间", "得分" and the title, in that order.
    std::span<const LayoutCell> header_cells;
    std::span<const RowSpan> row_heights;
    std::span<const FontSpan> fonts;      // cells not named keep the workbook's 11 pt
    std::span<const LayoutRange> clears;  // emptied after the problems are written
    // On paper: A4 portrait, the application's margins (top `margin_top`,
    // sides `margin_side`), the grid centred across the page or at the left
    // margin. The foot below the last row stays free.
    bool centred = false;
    double margin_top = 54.0;
    double margin_side = 50.4;
    int preview_per_line = 4;  // at most; a type's own may be fewer
    WrittenBlocks written{};
};

// 字号: the choice of `var_zihao`.
enum class Zihao { biaozhun = 0, dazi = 1, tedazi = 2 };

// Every page layout: 标准's 100 and 50, 大字's 30 and 特大字's 20, and the
// 竖式 pages of 20, 12 and 9.
std::span<const PageLayout> page_layouts();
const PageLayout& standard_layout();  // 100 problems
const PageLayout& fifty_layout();     // 50, the 100's places emptied from the bottom

// The layout a generation of a type uses: 大字 and 特大字 have one count each;
// 标准 has 100, or 50 with "50 题" ticked.
const PageLayout& layout_for(int var_zihao, bool fifty);
// The layout of a mix's total (100, 50, 30 or 20), or nullptr for another.
const PageLayout* layout_of_count(int problems);

// The 竖式 page of `problems` (20, 12 or 9), or nullptr for another count.
const PageLayout* written_layout(int problems);

// Problem numbers (from 0, in list order) whose places show a problem.
std::vector<int> kept_places(const PageLayout& layout);
// Every place of the layout: columns × rows.
int place_count(const PageLayout& layout);

// The blank "(  )" as the page writes it: "(" + blank_spaces spaces + ")".
std::string page_text(const PageLayout& layout, std::string_view text);

// A grid column's width on paper: the spreadsheet's pixels of `width`
// characters (7 a character and 5 of padding, at 96 per inch), in points.
double column_points(double width);
// The grid's width on paper, and where it starts from the page's left edge.
double grid_width_points(const PageLayout& layout);
double grid_left_points(const PageLayout& layout);
// A row's height on paper; 15 pt for one the layout does not size.
double row_points(const PageLayout& layout, int row);
// The size a cell's text is set in.
double cell_size(const PageLayout& layout, int row, int column);
// Room to write a three-digit answer in the size's handwriting, in points
// (about 15 mm at 18 pt).
double answer_room_points(const PageLayout& layout);
// A slot's width: its grid columns less a gap of half an em before the next slot.
double slot_points(const PageLayout& layout);

// "A1", "L18": a cell's name.
std::string a1_name(int row, int column);

}  // namespace tovimo
