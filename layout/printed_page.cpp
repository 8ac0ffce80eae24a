#include "layout/printed_page.hpp"

#include "layout/page_faces.hpp"

namespace tovimo {

PrintedPage printed_page(const SheetLayout& layout) {
    const PageLayout& page_layout = *layout.page;
    PrintedPage page;
    const SheetGrid grid = sheet_grid(layout);
    const double left = grid_left_points(page_layout);
    const double column_pt = column_points(page_layout.column_width);
    double bottom = page_layout.margin_top;
    for (std::size_t row = 0; row < grid.size(); ++row) {
        bottom += row_points(page_layout, static_cast<int>(row));
        for (std::size_t column = 0; column < grid[row].size(); ++column) {
            const std::string& text = grid[row][column];
            if (text.empty()) continue;
            const double size =
                cell_size(page_layout, static_cast<int>(row), static_cast<int>(column));
            const double baseline = bottom - kPageDescentEm * size;
            const double x = left + column_pt * static_cast<double>(column);
            for (PageText& run : face_runs(text, x, baseline, size)) {
                page.texts.push_back(std::move(run));
            }
        }
    }
    if (!layout.footer.empty()) {
        const double x = (page.width - text_advance(layout.footer, kPageFooterSize)) / 2;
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
