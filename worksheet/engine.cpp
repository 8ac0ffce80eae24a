#include "worksheet/engine.hpp"

#include <charconv>
#include <utility>

namespace tovimo {

namespace {

int apply(char sign, int left, int right) { return sign == '-' ? left - right : left + right; }

void append_number(std::string& out, int value) {
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;  // an int always fits
    out.append(digits, end);
}

}  // namespace

int compute_result(const FormTest& test, int a, int b, int c) {
    int x = apply(test.signs[0], a, b);
    if (test.signs[1] != '\0') x = apply(test.signs[1], x, c);
    return x;
}

std::string fill_template(std::string_view tmpl, const Draw& draw) {
    std::string text;
    text.reserve(tmpl.size() + 8);
    for (std::size_t i = 0; i < tmpl.size(); ++i) {
        if (tmpl[i] == '{' && i + 2 < tmpl.size() && tmpl[i + 2] == '}') {
            switch (tmpl[i + 1]) {
                case 'a':
                    append_number(text, draw.a);
                    i += 2;
                    continue;
                case 'b':
                    append_number(text, draw.b);
                    i += 2;
                    continue;
                case 'c':
                    append_number(text, draw.c);
                    i += 2;
                    continue;
                case 'x':
                    append_number(text, draw.x);
                    i += 2;
                    continue;
                default:
                    break;
            }
        }
        text.push_back(tmpl[i]);
    }
    return text;
}

std::optional<Problem> attempt_problem(const ProblemForm& form, const ControlVariable& var_chu0,
                                       RandomSource& random) {
    // The flag is read once per attempt, and only by forms whose ranges follow it.
    bool depends_on_flag = false;
    for (const auto& range : form.operands) depends_on_flag = depends_on_flag || range.zero_flag;
    const bool zero_excluded = depends_on_flag && var_chu0.get() != 0;

    // a, b (and c), then m for a form with a choice: m is drawn whether or not
    // the test passes, since the test never looks at it.
    DrawRange ranges[4];
    std::size_t count = 0;
    for (const OperandRange& range : form.operands) {
        ranges[count++] = {range.lower(zero_excluded), range.hi};
    }
    const std::size_t operand_count = count;
    if (form.choice) ranges[count++] = {1, 3};
    int values[4] = {0, 0, 0, 1};
    random.draw_in_order(ranges, values, count);

    Draw draw{values[0], values[1], operand_count == 3 ? values[2] : 0, 0};
    draw.x = compute_result(form.test, draw.a, draw.b, draw.c);
    if (!form.test.accepts(draw)) return std::nullopt;
    const int m = form.choice ? values[operand_count] : 1;
    const std::string_view tmpl = form.templates[static_cast<std::size_t>(m - 1)];
    return Problem{fill_template(tmpl, draw), draw, m, tmpl};
}

std::optional<std::string> attempt_form(const ProblemForm& form, const ControlVariable& var_chu0,
                                        RandomSource& random) {
    auto problem = attempt_problem(form, var_chu0, random);
    if (!problem) return std::nullopt;
    return std::move(problem->text);
}

std::vector<Problem> build_problems(const ProblemType& type, const ControlVariable& var_chu0,
                                    RandomSource& random) {
    std::vector<Problem> problems;
    problems.reserve(kProblemsPerSheet);
    // A round tries every form once; the count is checked only between rounds,
    // and within a round only before a later form appends.
    while (problems.size() < kProblemsPerSheet) {
        bool first_form = true;
        for (const ProblemForm& form : type.forms) {
            auto problem = attempt_problem(form, var_chu0, random);
            if (problem && (first_form || problems.size() < kProblemsPerSheet)) {
                problems.push_back(std::move(*problem));
            }
            first_form = false;
        }
    }
    return problems;
}

std::vector<std::string> texts_of(const std::vector<Problem>& problems) {
    std::vector<std::string> texts;
    texts.reserve(problems.size());
    for (const Problem& problem : problems) texts.push_back(problem.text);
    return texts;
}

std::vector<std::string> build_questions(const ProblemType& type, const ControlVariable& var_chu0,
                                         RandomSource& random) {
    std::vector<Problem> problems = build_problems(type, var_chu0, random);
    std::vector<std::string> all_questions;
    all_questions.reserve(problems.size());
    for (Problem& problem : problems) all_questions.push_back(std::move(problem.text));
    return all_questions;
}

}  // namespace tovimo
