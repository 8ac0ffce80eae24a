#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "layout/page_layouts.hpp"

namespace tovimo {

// The standard page's grid: what its entry of the layout table names.
inline constexpr int kSheetRows = 52;    // problems and their empty rows down to row 52
inline constexpr int kSheetColumns = 7;  // A to G

// The header row rightwards from A1; the four problem columns downwards from row 3.
inline constexpr LayoutCell kTitleStart{"A1", 0, 0};
inline constexpr std::array<LayoutCell, 4> kProblemColumnStarts = {
    {{"A3", 2, 0}, {"C3", 2, 2}, {"E3", 2, 4}, {"G3", 2, 6}}};
// 50-problem mode empties these, in this order.
inline constexpr std::array<LayoutRange, 2> kFiftyModeClears = {
    {{"A29:G51", {"A29", 28, 0}, {"G51", 50, 6}}, {"E27:G27", {"E27", 26, 4}, {"G27", 26, 6}}}};

// A text in a cell of its own, beside the columns' texts: a digit or sign of
// a 竖式 block, centred in its square.
struct PlacedText {
    int row = 0;
    int column = 0;
    std::string text;
    double size = 16;
    bool operator==(const PlacedText&) const = default;
};

// How a cell's edge is drawn: not, light (a square: thin grey) or firm (a
// rule or a division's bracket: medium black).
enum class EdgeWeight : unsigned char { none, light, firm };

// One edge of the grid: the top edge of cell (row, column) when `across`,
// its left edge otherwise. The bottom edge of a cell is the top edge of the
// cell below it.
struct GridEdge {
    int row = 0;
    int column = 0;
    bool across = true;
    EdgeWeight weight = EdgeWeight::light;
    bool operator==(const GridEdge&) const = default;
};

// The four edges of one cell, as the workbook borders it.
struct CellBorders {
    int row = 0;
    int column = 0;
    EdgeWeight top = EdgeWeight::none;
    EdgeWeight bottom = EdgeWeight::none;
    EdgeWeight left = EdgeWeight::none;
    EdgeWeight right = EdgeWeight::none;
    bool operator==(const CellBorders&) const = default;
};

// One sheet's texts before they go onto a worksheet or a page.
struct SheetLayout {
    std::vector<std::string> title;  // "班级" … "得分" and the sheet's own, as the header cells
    // One list per problem column, downwards from its start: a problem, then
    // the empty texts of the rows up to the next (row_step − 1 of them).
    std::vector<std::vector<std::string>> columns;
    const PageLayout* page = &standard_layout();  // a sheet not laid out is a blank 标准 one
    std::vector<PlacedText> placed;               // a 竖式 sheet's digits and signs
    std::vector<GridEdge> edges;                  // its squares and rules, each edge once
    // The line at the page's foot (its number, the count, when it was made);
    // "" for none.
    std::string footer;
};

// Draws the edge, or keeps the firmer of it and what is there.
void draw_edge(SheetLayout& layout, GridEdge edge);
// The borders of every cell an edge touches, row by row, left to right: an
// edge is the bottom (right) border of the cell above (left of) it too.
std::vector<CellBorders> cell_borders(const SheetLayout& layout);

// The layout of a page's texts (problems or answers, one for each place of
// the page) under `heading` as the title. Blanks take the page's width.
SheetLayout sheet_layout(const std::vector<std::string>& texts, std::string_view heading,
                         const PageLayout& page);
// The same on the standard page of 100 texts; `fifty`: cleared down to 50.
SheetLayout sheet_layout(const std::vector<std::string>& texts, std::string_view heading,
                         bool fifty);

// What each cell shows once the sheet is laid out: grid[row][column], "" where
// nothing stands; as many rows and columns as the page's grid.
using SheetGrid = std::vector<std::vector<std::string>>;
SheetGrid sheet_grid(const SheetLayout& layout);
// The grid's rows: down to the last row a problem or header stands in.
int grid_rows(const PageLayout& page);

}  // namespace tovimo
