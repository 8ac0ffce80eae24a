#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/page_layouts.hpp"
#include "worksheet/engine.hpp"
#include "worksheet/text_box.hpp"

namespace tovimo {

// What one workbook is made of: a type's sheets or a mix's. The frame of a
// generation (sheets, preview, saving, key, t1) is the same for both.
struct WorkbookRecipe {
    std::string_view title;  // F1 of every sheet and the file name's stem
    // The page every sheet is laid out on; its count is the file name's:
    // "<title><problems>题".
    const PageLayout* page = nullptr;
    // One sheet's problems in the page's places; a place the page does not
    // keep may hold an empty problem.
    std::function<std::vector<Problem>()> sheet;
    // The answer key's texts of one sheet, place for place.
    std::function<std::vector<std::string>(const std::vector<Problem>&)> key;
    // Fills t2 from the last sheet's texts.
    std::function<void(const std::vector<std::string>&, TextBox&)> preview;
};

}  // namespace tovimo
