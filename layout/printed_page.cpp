#include "layout/printed_page.hpp"

#include "layout/page_faces.hpp"

namespace tovimo {

PrintedPage printed_page(const SheetLayout& layout) {
    PrintedPage page;
    const SheetGrid grid = sheet_grid(layout);
    for (std::size_t row = 0; row < grid.size(); ++row) {
        const double bottom = kPageTopPt + kPageRowPt * static_cast<double>(row + 1);
        const double baseline = bottom - kPageDescentEm * kPageTextSize;
        for (std::size_t column = 0; column < grid[row].size(); ++column) {
            const std::string& text = grid[row][column];
            if (text.empty()) continue;
            const double x = kPageLeftPt + kPageColumnPt * static_cast<double>(column);
            for (PageText& run : face_runs(text, x, baseline, kPageTextSize)) {
                page.texts.push_back(std::move(run));
            }
        }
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
