#include "worksheet/preview.hpp"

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
    for (auto n = static_cast<int>(display_columns(text)); n < width; ++n) out += ' ';
}

}  // namespace

std::vector<int> fifty_mode_kept_problems() {
    // The first 13 problems of the first two columns and the first 12 of the
    // last two (columns hold problems 0-24, 25-49, 50-74, 75-99).
    std::vector<int> kept;
    kept.reserve(50);
    for (int column = 0; column < 4; ++column) {
        const int count = column < 2 ? 13 : 12;
        for (int k = 0; k < count; ++k) kept.push_back(column * 25 + k);
    }
    return kept;
}

std::string preview_text(const ProblemType& type, const std::vector<std::string>& all_questions,
                         bool fifty_problems) {
    std::string text;
    text.reserve(static_cast<std::size_t>(type.pad_width + 2) * all_questions.size() + 128);
    for (std::string_view header : kHeaderTexts) {
        text += header;
        text += kHeaderGap;
    }
    text += type.sheet_title;
    text += kHeaderGap;
    text.append(static_cast<std::size_t>(type.title_breaks), '\n');

    std::vector<int> shown;
    if (fifty_problems) {
        shown = fifty_mode_kept_problems();
    } else {
        for (int i = 0; i < static_cast<int>(all_questions.size()); ++i) shown.push_back(i);
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        append_padded(text, all_questions.at(static_cast<std::size_t>(shown[i])), type.pad_width);
        const auto per_line = static_cast<std::size_t>(type.per_line);
        if (i % per_line == per_line - 1) text += "\n\n";
    }
    return text;
}

void render_preview(const ProblemType& type, const std::vector<std::string>& all_questions,
                    int var_chuti_50, TextBox& t2) {
    const std::string text = preview_text(type, all_questions, var_chuti_50 != 0);
    t2.empty();
    t2.append(text);
}

}  // namespace tovimo
