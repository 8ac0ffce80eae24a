#pragma once

#include <string>
#include <vector>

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

inline constexpr double kA4WidthPt = 595.276;   // 210 mm
inline constexpr double kA4HeightPt = 841.890;  // 297 mm

struct PrintedPage {
    double width = kA4WidthPt;
    double height = kA4HeightPt;
    std::vector<PageText> texts;
};

}  // namespace tovimo
