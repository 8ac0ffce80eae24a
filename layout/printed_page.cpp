/*
 * Turns a laid-out sheet into lines and texts at fixed points on the page. Row tops are summed
 * first, because grid edges, cell texts and placed digits all take their vertical positions from
 * them. Each cell text then gets a size and a left edge, and face_runs splits it into the runs
 * that are stored. The footer is placed from the page's lower edge, independent of the rows.
 */
#include "layout/printed_page.hpp"

#include "layout/page_faces.hpp"

namespace tovimo {

namespace {

// The first entry for this cell, or nullptr when the cell holds ordinary text. The pointer refers
// into `layout.placed`, so it is valid only while that vector is unchanged.
const PlacedText* placed_at(const SheetLayout& layout, std::size_t row, std::size_t column) {
    for (const PlacedText& text : layout.placed)
        if (static_cast<std::size_t>(text.row) == row &&
            static_cast<std::size_t>(text.column) == column)
            return &text;
    return nullptr;
}

// The grid's edges as lines, the light ones first so a firm one lies on top.
void add_lines(const SheetLayout& layout, const std::vector<double>& row_tops, double left,
               double column_pt, PrintedPage& page) {
    for (const EdgeWeight weight : {EdgeWeight::light, EdgeWeight::firm}) {
        for (const GridEdge& edge : layout.edges) {
            if (edge.weight != weight) continue;
            const auto row = static_cast<std::size_t>(edge.row);
            if (row + 1 >= row_tops.size()) continue;
            const double x = left + column_pt * edge.column;
            const double y = row_tops[row];
            PageLine line = edge.across ? PageLine{x, y, x + column_pt, y}
                                        : PageLine{x, y, x, row_tops[row + 1]};
            line.width = weight == EdgeWeight::firm ? kFirmLineWidth : kLightLineWidth;
            line.grey = weight == EdgeWeight::firm ? 0 : kLightLineGrey;
            page.lines.push_back(line);
        }
    }
}

}  // namespace

// `layout.page` must not be null: it is dereferenced before anything else.
PrintedPage printed_page(const SheetLayout& layout) {
    const PageLayout& page_layout = *layout.page;
    PrintedPage page;
    const SheetGrid grid = sheet_grid(layout);
    const double left = grid_left_points(page_layout);
    const double column_pt = column_points(page_layout.column_width);
    // The top of every row, and of the row below the last.
    std::vector<double> row_tops{page_layout.margin_top};
    // The loop runs one row past the grid, so n rows give n + 2 entries. An edge with row n, the
    // bottom of the last row, then passes the test in add_lines, which needs an entry at row + 1.
    for (std::size_t row = 0; row <= grid.size(); ++row)
        row_tops.push_back(row_tops.back() + row_points(page_layout, static_cast<int>(row)));
    add_lines(layout, row_tops, left, column_pt, page);
    for (std::size_t row = 0; row < grid.size(); ++row) {
        const double bottom = row_tops[row + 1];
        for (std::size_t column = 0; column < grid[row].size(); ++column) {
            const std::string& text = grid[row][column];
            if (text.empty()) continue;
            // The placed entry supplies only the size here, while the characters come from the
            // grid. A 16 pt digit is 8.096 pt wide, so in a 22.5 pt square it starts 7.202 pt from
            // the left edge.
            if (const PlacedText* square = placed_at(layout, row, column)) {
                // A digit of a block, centred in its square.
                const double x = left + column_pt * static_cast<double>(column) +
                                 (column_pt - text_advance(text, square->size)) / 2;
                for (PageText& run : face_runs(text, x, bottom - kPageDescentEm * square->size,
                                               square->size))
                    page.texts.push_back(std::move(run));
                continue;
            }
            const double size =
                cell_size(page_layout, static_cast<int>(row), static_cast<int>(column));
            // With 11 pt text in a first row from 54 to 67.5 pt, the baseline is 67.5 - 2.75 =
            // 64.75 pt.
            const double baseline = bottom - kPageDescentEm * size;
            const double x = left + column_pt * static_cast<double>(column);
            for (PageText& run : face_runs(text, x, baseline, size)) {
                page.texts.push_back(std::move(run));
            }
        }
    }
    if (!layout.footer.empty()) {
        const double x = (page.width - text_advance(layout.footer, kPageFooterSize)) / 2;
        // On A4 this is 841.89 - 21.6 - 2.25 = 818.04 pt from the top.
        const double baseline =
            page.height - kPageFooterMarginPt - kPageDescentEm * kPageFooterSize;
        for (PageText& run : face_runs(layout.footer, x, baseline, kPageFooterSize))
            page.texts.push_back(std::move(run));
    }
    return page;
}

std::vector<PrintedPage> printed_pages(const std::vector<SheetLayout>& sheets) {
    std::vector<PrintedPage> pages;
    pages.reserve(sheets.size());
    for (const SheetLayout& sheet : sheets) pages.push_back(printed_page(sheet));
    return pages;
}

}  // namespace tovimo
