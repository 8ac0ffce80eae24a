#pragma once

#include <string>
#include <vector>

#include "layout/page_layouts.hpp"
#include "worksheet/problem_type.hpp"
#include "worksheet/text_box.hpp"

namespace tovimo {

// The preview text of one sheet: the header line, its breaks, then the problems
// `per_line` to a line (four, or three where four would not fit the box; no
// more than the page's own, two on a large page), each padded to the type's
// `pad_width` display columns. Exactly the problems the page keeps, in order.
std::string preview_text(const ProblemType& type, const std::vector<std::string>& all_questions,
                         const PageLayout& page);
// On the standard page, or cleared down to 50.
std::string preview_text(const ProblemType& type, const std::vector<std::string>& all_questions,
                         bool fifty_problems);

// Empties t2 and fills it with the preview of the last sheet.
void render_preview(const ProblemType& type, const std::vector<std::string>& all_questions,
                    const PageLayout& page, TextBox& t2);
void render_preview(const ProblemType& type, const std::vector<std::string>& all_questions,
                    int var_chuti_50, TextBox& t2);

// Problem numbers (from 0, in list order) that a sheet shows in 50-problem mode.
std::vector<int> fifty_mode_kept_problems();

}  // namespace tovimo
