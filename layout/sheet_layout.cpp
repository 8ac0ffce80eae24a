/*
 * Turns a page's flat list of texts into one list per problem column, then into a grid of cell
 * strings, and turns a list of shared edges into borders per cell. sheet_layout() keeps only a
 * pointer to its page, which sheet_grid() and cell_borders() read later, so the PageLayout must
 * outlive the SheetLayout. Edges are expected to come in through draw_edge(), which holds one
 * entry per edge.
 */
#include "layout/sheet_layout.hpp"

#include <algorithm>

namespace tovimo {

namespace {

const std::string kNoText;

// Each problem followed by the empty texts of its spacing rows.
std::vector<std::string> column_list(const std::vector<std::string>& texts, const PageLayout& page,
                                     int column) {
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(page.rows * page.row_step));
    for (int k = 0; k < page.rows; ++k) {
        // Texts run down one column before the next: with 25 rows, column 1 and k = 3 take text
        // 28. Past the end of texts an empty string keeps the list at full length.
        const auto at = static_cast<std::size_t>(column * page.rows + k);
        list.push_back(at < texts.size() ? page_text(page, texts[at]) : std::string());
        for (int gap = 1; gap < page.row_step; ++gap) list.emplace_back();
    }
    return list;
}

}  // namespace

SheetLayout sheet_layout(const std::vector<std::string>& texts, std::string_view heading,
                         const PageLayout& page) {
    SheetLayout layout;
    layout.title = {"班级", "姓名", "学号", "时间", "得分", std::string(heading)};
    for (int c = 0; c < page.columns; ++c) layout.columns.push_back(column_list(texts, page, c));
    layout.page = &page;
    return layout;
}

SheetLayout sheet_layout(const std::vector<std::string>& texts, std::string_view heading,
                         bool fifty) {
    return sheet_layout(texts, heading, fifty ? fifty_layout() : standard_layout());
}

int grid_rows(const PageLayout& page) {
    int rows = 0;
    for (const LayoutCell& start : page.problem_starts)
        rows = std::max(rows, start.row + page.rows * page.row_step);
    for (const LayoutCell& cell : page.header_cells) rows = std::max(rows, cell.row + 1);
    return rows;
}

SheetGrid sheet_grid(const SheetLayout& layout) {
    const PageLayout& page = *layout.page;
    SheetGrid grid(static_cast<std::size_t>(grid_rows(page)),
                   std::vector<std::string>(static_cast<std::size_t>(page.grid_columns)));
    auto place = [&](int row, int column, const std::string& text) {
        const auto r = static_cast<std::size_t>(row);
        const auto c = static_cast<std::size_t>(column);
        // A negative row or column becomes a huge unsigned value, so the one comparison drops
        // texts off either side of the grid.
        if (r < grid.size() && c < grid[r].size()) grid[r][c] = text;
    };
    for (std::size_t i = 0; i < layout.title.size() && i < page.header_cells.size(); ++i)
        place(page.header_cells[i].row, page.header_cells[i].column, layout.title[i]);
    for (std::size_t c = 0; c < layout.columns.size() && c < page.problem_starts.size(); ++c) {
        const LayoutCell& start = page.problem_starts[c];
        for (std::size_t i = 0; i < layout.columns[c].size(); ++i)
            place(start.row + static_cast<int>(i), start.column, layout.columns[c][i]);
    }
    // Clears must follow the columns, whose texts they blank, and precede the placed texts, which
    // would otherwise be lost. Both ends of a range are included.
    for (const LayoutRange& range : page.clears) {
        for (int row = range.first.row; row <= range.last.row; ++row) {
            for (int column = range.first.column; column <= range.last.column; ++column)
                place(row, column, kNoText);
        }
    }
    for (const PlacedText& text : layout.placed) place(text.row, text.column, text.text);
    return grid;
}

void draw_edge(SheetLayout& layout, GridEdge edge) {
    for (GridEdge& there : layout.edges) {
        if (there.row == edge.row && there.column == edge.column && there.across == edge.across) {
            // Relies on EdgeWeight being declared from weakest to strongest.
            there.weight = std::max(there.weight, edge.weight);
            return;
        }
    }
    layout.edges.push_back(edge);
}

std::vector<CellBorders> cell_borders(const SheetLayout& layout) {
    // Only cells of the grid: a bordered cell beyond it would widen what prints.
    const int rows = grid_rows(*layout.page);
    const int columns = layout.page->grid_columns;
    std::vector<CellBorders> cells;
    std::vector<int> at(static_cast<std::size_t>(rows * columns), -1);  // index into cells
    // Takes the writes for cells off the grid and is never returned.
    CellBorders outside;
    auto cell = [&](int row, int column) -> CellBorders& {
        if (row < 0 || column < 0 || row >= rows || column >= columns) return outside;
        int& index = at[static_cast<std::size_t>(row * columns + column)];
        if (index < 0) {
            index = static_cast<int>(cells.size());
            cells.push_back({.row = row, .column = column});
        }
        // The reference holds only until the next call, as push_back may move the cells; hence
        // indices in `at`, and an immediate assignment at each use.
        return cells[static_cast<std::size_t>(index)];
    };
    for (const GridEdge& edge : layout.edges) {
        if (edge.weight == EdgeWeight::none) continue;
        if (edge.across) {
            cell(edge.row, edge.column).top = edge.weight;
            // An edge at row 0 has no cell above, so this write goes to `outside`; one at row
            // `rows` sets only the last row's bottom.
            cell(edge.row - 1, edge.column).bottom = edge.weight;
        } else {
            cell(edge.row, edge.column).left = edge.weight;
            cell(edge.row, edge.column - 1).right = edge.weight;
        }
    }
    // Cells stand in the order edges first touched them. Sorting makes the indices in `at` stale,
    // so it comes last.
    std::sort(cells.begin(), cells.end(), [](const CellBorders& a, const CellBorders& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    return cells;
}

}  // namespace tovimo
