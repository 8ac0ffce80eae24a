#pragma once

#include <string>
#include <vector>

#include "layout/sheet_layout.hpp"

namespace tovimo {

// A sheet as it stands on paper: every text with its place, face and size, so
// that the PDF and every printer draw the same page and none places a text of
// its own. Points (1/72 inch), measured from the page's top-left corner.

// Digits, signs and Latin letters are set in a Calibri-compatible face;
// Chinese in a Chinese face the system has. A text holds one face throughout.
enum class PageFace { latin, chinese };

struct PageText {
    double x = 0;         // the text's left edge
    double baseline = 0;  // its baseline, down from the top edge
    double size = 11;
    PageFace face = PageFace::latin;
    std::string text;  // UTF-8
};

// A straight line from (x1, y1) to (x2, y2): a square's edge or a rule.
// `grey` 0 is black, 1 white.
struct PageLine {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    double width = 0.5;
    double grey = 0;
};

// How the page draws the grid's edges: a light edge as the spreadsheet's
// thin grey border, a firm one as its medium black.
inline constexpr double kLightLineWidth = 0.5;
inline constexpr double kLightLineGrey = 0.6;
inline constexpr double kFirmLineWidth = 1.5;

inline constexpr double kA4WidthPt = 595.276;   // 210 mm
inline constexpr double kA4HeightPt = 841.890;  // 297 mm

struct PrintedPage {
    double width = kA4WidthPt;
    double height = kA4HeightPt;
    std::vector<PageText> texts;
    std::vector<PageLine> lines;  // drawn before the texts: the light ones, then the firm
};

// The geometry a spreadsheet program prints a sheet's workbook with, as its
// page layout gives it: on the standard page column i (from 0) starts at
// 50.4 + 54·i pt, row r (from 1) at 54 + 13.5·(r − 1) pt, texts 11 pt. A
// text is left-aligned at the bottom of its row: its baseline a descender's
// depth (a quarter em) above the row's lower edge. A text runs on over the
// empty cells to its right.
inline constexpr double kPageLeftPt = 50.4;
inline constexpr double kPageColumnPt = 54.0;
inline constexpr double kPageTopPt = 54.0;
inline constexpr double kPageRowPt = 13.5;
inline constexpr double kPageTextSize = 11.0;
inline constexpr double kPageDescentEm = 0.25;
// The footer, as a spreadsheet program prints the worksheet's page footer:
// centred across the page, 9 pt, its foot the footer margin (0.3 inch) above
// the page's lower edge. Every page size keeps that foot free.
inline constexpr double kPageFooterSize = 9.0;
inline constexpr double kPageFooterMarginPt = 21.6;

// The page of one laid-out sheet: every text the sheet shows, cut into runs
// of one face, in the order of the cells (row by row, left to right), then
// its footer.
PrintedPage printed_page(const SheetLayout& layout);

// The pages of `sheets`, one each, in their order.
std::vector<PrintedPage> printed_pages(const std::vector<SheetLayout>& sheets);

}  // namespace tovimo
