#pragma once

#include <string>

#include "worksheet/status.hpp"

namespace tovimo {

// The font files a printed page is set in.
struct PageFonts {
    std::string latin;    // Carlito (Linux) or Calibri (Windows): digits and signs
    std::string chinese;  // a TrueType Chinese face (a .ttf, or a .ttc with `chinese_index`)
    int chinese_index = 0;
};

// Looks the faces up where the system keeps its fonts: fontconfig on Linux;
// on Windows the Fonts folder and the fonts the registry lists. Paths as the
// C library's fopen takes them. A face that is missing is said by name, with
// what to install.
Status find_page_fonts(PageFonts& fonts);

// Whether the Chinese face find_page_fonts gives has a glyph for `character`,
// from the face's own character map, read once. True when no face is found:
// the PDF's save says what is missing.
bool chinese_face_draws(char32_t character);

}  // namespace tovimo
