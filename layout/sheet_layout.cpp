#include "layout/sheet_layout.hpp"

namespace tovimo {

namespace {

std::vector<std::string> column_list(const std::vector<std::string>& texts, int first) {
    // Each problem followed by an empty text, so problems stand on every second row.
    std::vector<std::string> column;
    column.reserve(50);
    for (int k = 0; k < 25; ++k) {
        column.push_back(texts[static_cast<std::size_t>(first + k)]);
        column.emplace_back();
    }
    return column;
}

}  // namespace

SheetLayout sheet_layout(const std::vector<std::string>& texts, std::string_view heading,
                         bool fifty) {
    SheetLayout layout;
    layout.title = {"班级", "姓名", "学号", "时间", "得分", std::string(heading)};
    layout.columns = {column_list(texts, 0), column_list(texts, 25), column_list(texts, 50),
                      column_list(texts, 75)};
    layout.fifty = fifty;
    return layout;
}

SheetGrid sheet_grid(const SheetLayout& layout) {
    SheetGrid grid(kSheetRows);
    auto place = [&](LayoutCell at, std::size_t offset, bool downwards, const std::string& text) {
        const std::size_t row = static_cast<std::size_t>(at.row) + (downwards ? offset : 0);
        const std::size_t column = static_cast<std::size_t>(at.column) + (downwards ? 0 : offset);
        if (row < grid.size() && column < kSheetColumns) grid[row][column] = text;
    };
    for (std::size_t i = 0; i < layout.title.size(); ++i) {
        place(kTitleStart, i, false, layout.title[i]);
    }
    for (std::size_t c = 0; c < layout.columns.size(); ++c) {
        for (std::size_t i = 0; i < layout.columns[c].size(); ++i) {
            place(kProblemColumnStarts[c], i, true, layout.columns[c][i]);
        }
    }
    if (layout.fifty) {
        for (const LayoutRange& range : kFiftyModeClears) {
            for (int row = range.first.row; row <= range.last.row; ++row) {
                for (int column = range.first.column; column <= range.last.column; ++column) {
                    grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)].clear();
                }
            }
        }
    }
    return grid;
}

}  // namespace tovimo
