#pragma once

#include <array>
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

inline constexpr int kSheetRows = 52;    // problems and their empty rows down to row 52
inline constexpr int kSheetColumns = 7;  // A to G

// The header row rightwards from A1; the four problem columns downwards from row 3.
inline constexpr LayoutCell kTitleStart{"A1", 0, 0};
inline constexpr std::array<LayoutCell, 4> kProblemColumnStarts = {
    {{"A3", 2, 0}, {"C3", 2, 2}, {"E3", 2, 4}, {"G3", 2, 6}}};
// 50-problem mode empties these, in this order.
inline constexpr std::array<LayoutRange, 2> kFiftyModeClears = {
    {{"A29:G51", {"A29", 28, 0}, {"G51", 50, 6}}, {"E27:G27", {"E27", 26, 4}, {"G27", 26, 6}}}};

// One sheet's texts before they go onto a worksheet or a page.
struct SheetLayout {
    std::vector<std::string> title;  // A1 to F1: the five headings and the sheet's own
    std::array<std::vector<std::string>, 4>
        columns;         // 50 entries each: a problem, then an empty text
    bool fifty = false;  // the clears of 50-problem mode follow
};

// The layout of 100 texts (problems or answers) under `heading` in F1.
SheetLayout sheet_layout(const std::vector<std::string>& texts, std::string_view heading,
                         bool fifty);

// What each cell shows once the sheet is laid out: grid[row][column], "" where
// nothing stands; kSheetRows rows.
using SheetGrid = std::vector<std::array<std::string, kSheetColumns>>;
SheetGrid sheet_grid(const SheetLayout& layout);

}  // namespace tovimo
