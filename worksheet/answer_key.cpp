#include "worksheet/answer_key.hpp"

#include <array>

namespace tovimo {

std::string key_template(std::string_view problem_template) {
    std::string key(problem_template);
    // The hidden operand is the one whose placeholder the template leaves out:
    // a or b in a two-number form, the blanked one of three otherwise.
    if (const auto blank = key.find(kBlank); blank != std::string::npos) {
        struct Filling {
            std::string_view operand;
            std::string_view in_brackets;
        };
        static constexpr std::array<Filling, 3> kFillings = {
            {{"{a}", "({a})"}, {"{b}", "({b})"}, {"{c}", "({c})"}}};
        for (const Filling& filling : kFillings) {
            if (problem_template.find(filling.operand) == std::string_view::npos) {
                key.replace(blank, kBlank.size(), filling.in_brackets);
                break;
            }
        }
    }
    if (key.find("{x}") == std::string::npos) key += "{x}";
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
