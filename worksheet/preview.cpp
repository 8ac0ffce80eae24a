#include "worksheet/preview.hpp"

#include <array>
#include <string_view>

namespace tovimo {

namespace {

constexpr std::array<std::string_view, 5> kHeaderTexts = {"班级", "姓名", "学号", "时间", "得分"};
constexpr std::string_view kHeaderGap = "     ";  // five blanks after every header text

void append_padded(std::string& out, std::string_view text, int width) {
    out += text;
    // Problem texts are ASCII, so bytes count characters.
    for (auto n = static_cast<int>(text.size()); n < width; ++n) out += ' ';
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
        if (i % 4 == 3) text += "\n\n";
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
