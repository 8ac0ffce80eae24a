#include "worksheet/engine.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <mutex>
#include <unordered_map>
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

namespace {

bool is_number_name(char c) { return c == 'a' || c == 'b' || c == 'c' || c == 'x'; }

}  // namespace

std::string fill_template(std::string_view tmpl, const Draw& draw) {
    // Grown as it fills: most texts fit the string's own 15 characters.
    std::string text;
    for (std::size_t i = 0; i < tmpl.size(); ++i) {
        if (tmpl[i] == '{') {
            if (i + 2 < tmpl.size() && tmpl[i + 2] == '}' && is_number_name(tmpl[i + 1])) {
                append_number(text, number_named(tmpl[i + 1], draw));
                i += 2;
                continue;
            }
            // {?v}: the blank on the sheet; {!v}: the answer, in the key alone.
            if (i + 3 < tmpl.size() && tmpl[i + 3] == '}' && is_number_name(tmpl[i + 2])) {
                if (tmpl[i + 1] == '?') {
                    text += "(  )";
                    i += 3;
                    continue;
                }
                if (tmpl[i + 1] == '!') {
                    i += 3;
                    continue;
                }
            }
        }
        text.push_back(tmpl[i]);
    }
    return text;
}

void finish_draw(const FormTest& test, Draw& draw) {
    if (test.compute != nullptr) {
        test.compute(draw);
    } else {
        draw.x = compute_result(test, draw.a, draw.b, draw.c);
    }
}

namespace {

// What an attempt at a form draws from, worked out once for a sheet: this is
// the engine's innermost loop.
struct FormDraws {
    const ProblemForm* form;
    // a, b (and c), then m for a form with a choice; [1] with 0 excluded.
    // A range with a step draws the multiple, then scales it.
    DrawRange ranges[2][4];
    std::size_t count = 0;
    std::size_t operand_count = 0;
    bool stepped = false;
    bool depends_on_flag = false;

    explicit FormDraws(const ProblemForm& of) : form(&of) {
        for (const OperandRange& range : of.operands) {
            for (const bool zero_excluded : {false, true}) {
                const int lo = range.lower(zero_excluded);
                ranges[zero_excluded][count] =
                    range.step == 1 ? DrawRange{lo, range.hi}
                                    : DrawRange{lo / range.step, range.hi / range.step};
            }
            stepped = stepped || range.step != 1;
            depends_on_flag = depends_on_flag || range.zero_flag;
            ++count;
        }
        operand_count = count;
        if (of.choice) {
            ranges[0][count] = ranges[1][count] = {1, 3};
            ++count;
        }
    }
};

// The flag is read once per attempt, and only by forms whose ranges follow it.
bool zero_excluded_now(const FormDraws& draws, const ControlVariable& var_chu0) {
    return draws.depends_on_flag && var_chu0.get() != 0;
}

// `held`: the values of the form's held operands, drawn for this problem
// already; null: all are drawn (and the held ones written there).
std::optional<Problem> attempt_at(const FormDraws& draws, bool zero_excluded, RandomSource& random,
                                  int* held = nullptr, bool drawn = false) {
    // m is drawn whether or not the test passes, since the test never looks at it.
    const ProblemForm& form = *draws.form;
    const std::size_t operand_count = draws.operand_count;
    int values[4] = {0, 0, 0, 1};
    const auto kept = held != nullptr ? static_cast<std::size_t>(form.held) : 0;
    if (drawn) {
        for (std::size_t i = 0; i < kept; ++i) values[i] = held[i];
    }
    const std::size_t from = drawn ? kept : 0;
    random.draw_in_order(draws.ranges[zero_excluded ? 1 : 0] + from, values + from,
                         draws.count - from);
    for (std::size_t i = 0; i < kept; ++i) held[i] = values[i];
    if (draws.stepped)
        for (std::size_t i = 0; i < operand_count; ++i) values[i] *= form.operands[i].step;

    Draw draw{values[0], values[1], operand_count == 3 ? values[2] : 0, 0};
    finish_draw(form.test, draw);
    if (!form.test.accepts(draw)) return std::nullopt;
    const int m = form.choice ? values[operand_count] : 1;
    const std::string_view tmpl = form.templates[static_cast<std::size_t>(m - 1)];
    return Problem{fill_template(tmpl, draw), draw, m, tmpl};
}

// --- counting a form's texts ---------------------------------------------------

// Which numbers a template writes as digits ({a}, not {?a} or {!a}): bit 0 a,
// 1 b, 2 c, 3 x.
unsigned numbers_written(std::string_view tmpl) {
    unsigned used = 0;
    for (std::size_t i = 0; i + 2 < tmpl.size(); ++i) {
        if (tmpl[i] != '{' || tmpl[i + 2] != '}') continue;
        const std::string_view names = "abcx";
        if (const auto at = names.find(tmpl[i + 1]); at != std::string_view::npos) used |= 1u << at;
    }
    return used;
}

// The texts of one template are the tuples of the numbers it writes that
// accepted draws reach: numbers always stand between other characters, so
// different numbers make different texts. A form's templates differ in where
// the blank stands, so no two of them make one text.
std::size_t count_distinct(const ProblemForm& form, bool zero_excluded) {
    int lo[3] = {0, 0, 0};
    int hi[3] = {0, 0, 0};
    int step[3] = {1, 1, 1};
    for (std::size_t i = 0; i < form.operands.size(); ++i) {
        lo[i] = form.operands[i].lower(zero_excluded);
        hi[i] = form.operands[i].hi;
        step[i] = form.operands[i].step;
    }
    std::vector<unsigned> written;
    for (std::string_view tmpl : form.templates) written.push_back(numbers_written(tmpl));
    std::vector<std::vector<std::array<int, 4>>> tuples(written.size());
    for (int a = lo[0]; a <= hi[0]; a += step[0])
        for (int b = lo[1]; b <= hi[1]; b += step[1])
            for (int c = lo[2]; c <= hi[2]; c += step[2]) {
                Draw d{a, b, c, 0};
                finish_draw(form.test, d);
                if (!form.test.accepts(d)) continue;
                // Every template goes with every accepted draw: m is drawn apart from the test.
                const int numbers[4] = {d.a, d.b, d.c, d.x};
                for (std::size_t t = 0; t < written.size(); ++t) {
                    std::array<int, 4> tuple{};
                    for (unsigned i = 0; i < 4; ++i)
                        if (written[t] & (1u << i)) tuple[i] = numbers[i];
                    tuples[t].push_back(tuple);
                }
            }
    std::size_t texts = 0;
    for (auto& list : tuples) {
        std::sort(list.begin(), list.end());
        texts += static_cast<std::size_t>(std::unique(list.begin(), list.end()) - list.begin());
    }
    return texts;
}

// A form by value: forms made at run time may come and go at one address, so
// a count is kept under what the form is, not where it lives.
struct CountedForm {
    std::vector<std::array<int, 4>> operands;  // lo, hi, follows the zero flag, step
    std::vector<std::string> templates;
    bool choice = false;
    std::array<char, 2> signs{};
    bool (*accepts)(const Draw&) = nullptr;
    void (*compute)(Draw&) = nullptr;
    bool zero_excluded = false;
    bool operator==(const CountedForm&) const = default;
};

CountedForm counted_form(const ProblemForm& form, bool zero_excluded) {
    CountedForm key;
    bool depends_on_flag = false;
    for (const OperandRange& r : form.operands) {
        key.operands.push_back({r.lo, r.hi, r.zero_flag ? 1 : 0, r.step});
        depends_on_flag = depends_on_flag || r.zero_flag;
    }
    for (std::string_view t : form.templates) key.templates.emplace_back(t);
    key.choice = form.choice;
    key.signs = form.test.signs;
    key.accepts = form.test.accepts;
    key.compute = form.test.compute;
    key.zero_excluded = depends_on_flag && zero_excluded;  // fixed ranges: one count
    return key;
}

// What one form has put on the sheet, for a sheet without repeats.
class FormTally {
  public:
    explicit FormTally(const ProblemForm& form) : form_(&form) {
        counts_.reserve(kProblemsPerSheet);
    }

    // Counts the text in if it may stand on the sheet now: while the form has
    // texts not on the sheet, only those; once all stand k times, only those
    // still at k. The form's texts stand k or k + 1 times, k being the
    // problems placed divided by the texts.
    bool take(const std::string& text, bool zero_excluded) {
        std::size_t& texts = distinct_[zero_excluded ? 1 : 0];
        if (texts == 0) texts = distinct_texts(*form_, zero_excluded);
        const auto it = counts_.try_emplace(text, 0).first;
        if (it->second > placed_ / texts) return false;
        ++it->second;
        ++placed_;
        return true;
    }

  private:
    const ProblemForm* form_;
    std::size_t distinct_[2] = {0, 0};  // with zeros allowed, excluded; 0: not asked yet
    std::unordered_map<std::string, std::size_t> counts_;
    std::size_t placed_ = 0;
};

}  // namespace

std::size_t distinct_texts(const ProblemForm& form, bool zero_excluded) {
    CountedForm key = counted_form(form, zero_excluded);
    static std::mutex mutex;
    static std::vector<std::pair<CountedForm, std::size_t>> counted;
    const std::lock_guard lock(mutex);
    for (const auto& [form_counted, count] : counted)
        if (form_counted == key) return count;
    const std::size_t count = count_distinct(form, key.zero_excluded);
    counted.emplace_back(std::move(key), count);
    return count;
}

std::optional<Problem> attempt_problem(const ProblemForm& form, const ControlVariable& var_chu0,
                                       RandomSource& random) {
    const FormDraws draws(form);
    return attempt_at(draws, zero_excluded_now(draws, var_chu0), random);
}

std::optional<std::string> attempt_form(const ProblemForm& form, const ControlVariable& var_chu0,
                                        RandomSource& random) {
    auto problem = attempt_problem(form, var_chu0, random);
    if (!problem) return std::nullopt;
    return std::move(problem->text);
}

std::vector<Problem> build_problems(const ProblemType& type, const ControlVariable& var_chu0,
                                    RandomSource& random, Repeats repeats,
                                    std::span<const int> shown, int count) {
    const std::size_t wanted = static_cast<std::size_t>(std::max(count, 0));
    std::vector<Problem> problems;
    problems.reserve(wanted + type.forms.size());
    std::vector<FormDraws> draws(type.forms.begin(), type.forms.end());
    std::vector<FormTally> tallies;
    std::vector<bool> on_sheet;
    if (repeats == Repeats::avoided) {
        for (const ProblemForm& form : type.forms) tallies.emplace_back(form);
        on_sheet.assign(wanted + type.forms.size(), shown.empty());
        for (int number : shown)
            if (0 <= number && static_cast<std::size_t>(number) < on_sheet.size())
                on_sheet[static_cast<std::size_t>(number)] = true;
    }
    // Whether the problem about to be appended counts against its form's texts.
    auto counts_now = [&] { return repeats == Repeats::avoided && on_sheet[problems.size()]; };

    if (type.rounds == Rounds::one_of_each) {
        std::array<std::size_t, 4> order{};
        while (problems.size() < wanted) {
            // The forms in an order drawn for this round: a shuffle from the end.
            for (std::size_t f = 0; f < type.forms.size(); ++f) order[f] = f;
            for (std::size_t i = type.forms.size(); i-- > 1;)
                std::swap(order[i],
                          order[static_cast<std::size_t>(random.draw(0, static_cast<int>(i)))]);
            for (std::size_t k = 0; k < type.forms.size() && problems.size() < wanted; ++k) {
                const std::size_t f = order[k];
                const bool counts = counts_now();
                int held[4] = {0, 0, 0, 0};
                for (bool drawn = false;; drawn = true) {
                    const bool zero_excluded = zero_excluded_now(draws[f], var_chu0);
                    auto problem = attempt_at(draws[f], zero_excluded, random, held, drawn);
                    if (!problem || (counts && !tallies[f].take(problem->text, zero_excluded)))
                        continue;
                    problems.push_back(std::move(*problem));
                    break;
                }
            }
        }
        return problems;
    }

    // A round tries every form once; the count is checked only between rounds,
    // and within a round only before a later form appends.
    while (problems.size() < wanted) {
        for (std::size_t f = 0; f < type.forms.size(); ++f) {
            bool zero_excluded = zero_excluded_now(draws[f], var_chu0);
            auto problem = attempt_at(draws[f], zero_excluded, random);
            if (!problem || (f != 0 && problems.size() >= wanted)) continue;
            if (counts_now()) {
                // Acceptance stays as it is; only which of the form's texts
                // the problem shows is drawn again, from passing draws alone.
                while (!tallies[f].take(problem->text, zero_excluded)) {
                    do {
                        zero_excluded = zero_excluded_now(draws[f], var_chu0);
                        problem = attempt_at(draws[f], zero_excluded, random);
                    } while (!problem);
                }
            }
            problems.push_back(std::move(*problem));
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
                                         RandomSource& random, Repeats repeats) {
    std::vector<Problem> problems = build_problems(type, var_chu0, random, repeats);
    std::vector<std::string> all_questions;
    all_questions.reserve(problems.size());
    for (Problem& problem : problems) all_questions.push_back(std::move(problem.text));
    return all_questions;
}

}  // namespace tovimo
