#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "worksheet/engine.hpp"
#include "worksheet/text_box.hpp"

namespace tovimo {

// What one workbook is made of: a type's sheets or a mix's. The frame of a
// generation (sheets, preview, saving, key, t1) is the same for both.
struct WorkbookRecipe {
    std::string_view title;     // F1 of every sheet and the file name's stem
    int problems = 100;         // in the file name: "<title><problems>题"
    bool fifty_layout = false;  // the sheet keeps only the 50-problem mode's places
    // One sheet's problems in the list's 100 places; a place the sheet does
    // not keep may hold an empty problem.
    std::function<std::vector<Problem>()> sheet;
    // The answer key's texts of one sheet, place for place.
    std::function<std::vector<std::string>(const std::vector<Problem>&)> key;
    // Fills t2 from the last sheet's texts.
    std::function<void(const std::vector<std::string>&, TextBox&)> preview;
};

}  // namespace tovimo
