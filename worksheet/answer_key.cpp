/*
 * Makes answer key lines by rewriting the marks in a problem's template so that hidden numbers
 * become plain ones, then filling that template with the numbers the problem was drawn with.
 */
#include "worksheet/answer_key.hpp"

namespace tovimo {

std::string key_template(std::string_view problem_template) {
    // {?v} becomes (v) and {!v} becomes v; everything else stays.
    std::string key;
    // A blank grows by one byte, from "{?b}" to "({b})", so this leaves room for four.
    key.reserve(problem_template.size() + 4);
    for (std::size_t i = 0; i < problem_template.size(); ++i) {
        const char mark = i + 3 < problem_template.size() && problem_template[i] == '{' &&
                                  problem_template[i + 3] == '}'
                              ? problem_template[i + 1]
                              : '\0';
        if (mark == '?' || mark == '!') {
            const std::string number = std::string("{") + problem_template[i + 2] + "}";
            key += mark == '?' ? "(" + number + ")" : number;
            // Skips three bytes of the mark; the loop's own step takes the fourth.
            i += 3;
            continue;
        }
        key += problem_template[i];
    }
    return key;
}

std::string answer_text(const Problem& problem) {
    return fill_template(key_template(problem.tmpl), problem.draw);
}

std::vector<std::string> answer_texts(const std::vector<Problem>& problems) {
    std::vector<std::string> texts;
    texts.reserve(problems.size());
    for (const Problem& problem : problems) texts.push_back(answer_text(problem));
    return texts;
}

}  // namespace tovimo
