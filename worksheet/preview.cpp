/*
 * Builds the plain-text preview of one sheet and shows it in t2. The page layout decides which
 * problems of the list appear, by index, and each is padded to a column width so that the lines
 * align. The overloads that take a 50-problem setting only choose a layout and pass it on.
 */
#include "worksheet/preview.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "worksheet/text_fit.hpp"

namespace tovimo {

namespace {

constexpr std::array<std::string_view, 5> kHeaderTexts = {"班级", "姓名", "学号", "时间", "得分"};
constexpr std::string_view kHeaderGap = "     ";  // five blanks after every header text

// Blanks up to `width` display columns: "×", "÷" and "…" take two, as the box
// draws them, so the problems of a line stand in columns.
void append_padded(std::string& out, std::string_view text, int width) {
    out += text;
    // A text already wider than width is neither cut nor padded, so it pushes the rest of its line
    // to the right.
    for (auto n = static_cast<int>(display_columns(text)); n < width; ++n) out += ' ';
}

}  // namespace

std::vector<int> fifty_mode_kept_problems() { return kept_places(fifty_layout()); }

std::string preview_text(const ProblemType& type, const std::vector<std::string>& all_questions,
                         const PageLayout& page) {
    std::string text;
    text.reserve(static_cast<std::size_t>(type.pad_width + 2) * all_questions.size() + 128);
    for (std::string_view header : kHeaderTexts) {
        text += header;
        text += kHeaderGap;
    }
    text += type.sheet_title;
    if (page.written.square_rows > 0) text += "竖式";  // as the sheet's title
    text += kHeaderGap;
    text.append(static_cast<std::size_t>(type.title_breaks), '\n');

    const std::vector<int> shown = kept_places(page);
    // Has to be above 0, as it divides below. With 4 from the type and 2 from the page, a break
    // follows the second, fourth and sixth problem.
    const auto per_line = static_cast<std::size_t>(std::min(type.per_line, page.preview_per_line));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // at() throws when the list is too short for a place the page keeps.
        append_padded(text, all_questions.at(static_cast<std::size_t>(shown[i])), type.pad_width);
        if (i % per_line == per_line - 1) text += "\n\n";
    }
    return text;
}

std::string preview_text(const ProblemType& type, const std::vector<std::string>& all_questions,
                         bool fifty_problems) {
    return preview_text(type, all_questions, fifty_problems ? fifty_layout() : standard_layout());
}

void render_preview(const ProblemType& type, const std::vector<std::string>& all_questions,
                    int var_chuti_50, TextBox& t2) {
    render_preview(type, all_questions, var_chuti_50 != 0 ? fifty_layout() : standard_layout(), t2);
}

void render_preview(const ProblemType& type, const std::vector<std::string>& all_questions,
                    const PageLayout& page, TextBox& t2) {
    // Built before t2 is emptied, so a throw here leaves the earlier preview standing.
    const std::string text = preview_text(type, all_questions, page);
    t2.empty();
    t2.append(text);
}

}  // namespace tovimo
