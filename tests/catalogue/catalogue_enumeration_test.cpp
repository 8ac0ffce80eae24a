// Every form of every entry, with the zero flag on and off, driven through the
// engine over its whole operand space: the set of texts it can produce must equal
// the set an independent reading of the rules gives. The rules here are written
// the way a teacher states them (column carrying and borrowing, subtrahends not
// exceeding the minuend), not the way the catalogue encodes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "allowed_texts.hpp"
#include "catalogue/catalogue.hpp"
#include "grade_rules.hpp"
#include "layout/page_faces.hpp"
#include "layout/printed_page.hpp"
#include "type_rows.hpp"
#include "worksheet/engine.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {
namespace {

using testing::every_type_and_flag;
using testing::row_name;
using testing::TypeAndFlag;

using testing::FormFigures;
using testing::grade_rules;
using testing::kFormFigures;
using testing::Texts;

// Walks the whole product of the ranges that each attempt asks for, one tuple
// per attempt, like an odometer; done() once it has wrapped round.
class EnumeratingRandom : public RandomSource {
  public:
    int draw(int lo, int hi) override {
        if (position_ == digits_.size()) digits_.push_back({lo, hi, 0});
        Digit& d = digits_[position_++];
        EXPECT_TRUE(d.lo == lo && d.hi == hi) << "ranges changed between attempts";
        return d.lo + d.offset;
    }
    // Call after every attempt.
    void next_attempt() {
        position_ = 0;
        for (std::size_t i = digits_.size(); i-- > 0;) {
            if (digits_[i].lo + ++digits_[i].offset <= digits_[i].hi) return;
            digits_[i].offset = 0;
        }
        wrapped_ = true;
    }
    bool done() const { return wrapped_; }
    std::vector<std::pair<int, int>> ranges() const {
        std::vector<std::pair<int, int>> out;
        for (const auto& d : digits_) out.emplace_back(d.lo, d.hi);
        return out;
    }

  private:
    struct Digit {
        int lo, hi, offset;
    };
    std::vector<Digit> digits_;
    std::size_t position_ = 0;
    bool wrapped_ = false;
};

void sort_unique(Texts& texts) {
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

struct EngineForm {
    Texts texts;
    long accepted = 0;                        // attempts of the walk that gave a problem
    double acceptance = 0;                    // accepted attempts over all attempts of the walk
    std::vector<std::pair<int, int>> ranges;  // as drawn: operands, then m for a choice
};

EngineForm enumerate_engine(const ProblemForm& form, bool zero_excluded) {
    ControlVariable var_chu0{zero_excluded ? 1 : 0};
    EnumeratingRandom random;
    EngineForm result;
    long attempts = 0;
    long accepted = 0;
    while (!random.done()) {
        ++attempts;
        if (auto text = attempt_form(form, var_chu0, random)) {
            ++accepted;
            result.texts.push_back(std::move(*text));
        }
        random.next_attempt();
    }
    result.acceptance = 100.0 * static_cast<double>(accepted) / static_cast<double>(attempts);
    result.accepted = accepted;
    sort_unique(result.texts);
    result.ranges = random.ranges();
    return result;
}

// --- the rules, stated independently ----------------------------------------

std::string s(int n) { return std::to_string(n); }
constexpr const char* kBlank = "(  )";

struct OracleForm {
    std::vector<std::pair<int, int>> ranges;          // operands only
    std::function<Texts(int a, int b, int c)> texts;  // empty when rejected
};
using Rule = std::function<OracleForm(bool zero_excluded)>;

Texts enumerate_oracle(const OracleForm& oracle) {
    Texts out;
    const auto& r = oracle.ranges;
    const int c_lo = r.size() == 3 ? r[2].first : 0;
    const int c_hi = r.size() == 3 ? r[2].second : 0;
    for (int a = r[0].first; a <= r[0].second; ++a)
        for (int b = r[1].first; b <= r[1].second; ++b)
            for (int c = c_lo; c <= c_hi; ++c)
                for (auto& t : oracle.texts(a, b, c)) out.push_back(std::move(t));
    sort_unique(out);
    return out;
}

std::pair<int, int> zf(bool excluded, int hi) { return {excluded ? 1 : 0, hi}; }

// Two operands with one template.
Rule two(std::function<std::pair<int, int>(bool)> ra, std::function<std::pair<int, int>(bool)> rb,
         std::function<bool(int, int)> ok, std::function<std::string(int, int)> text) {
    return [=](bool ex) {
        return OracleForm{{ra(ex), rb(ex)}, [=](int a, int b, int) {
                              return ok(a, b) ? Texts{text(a, b)} : Texts{};
                          }};
    };
}
// Three operands from one range with one template, or three for the blanks.
Rule three(std::function<std::pair<int, int>(bool)> r, std::function<bool(int, int, int)> ok,
           std::function<Texts(int, int, int)> texts) {
    return [=](bool ex) {
        return OracleForm{{r(ex), r(ex), r(ex)}, [=](int a, int b, int c) {
                              return ok(a, b, c) ? texts(a, b, c) : Texts{};
                          }};
    };
}

auto within(int hi) {
    return [hi](bool ex) { return zf(ex, hi); };
}
auto fixed_range(int lo, int hi) {
    return [lo, hi](bool) { return std::pair{lo, hi}; };
}

auto plus2 = [](int a, int b) { return s(a) + " + " + s(b) + " = "; };
auto minus2 = [](int a, int b) { return s(a) + " - " + s(b) + " = "; };
auto chain_text(const char* op1, const char* op2) {
    return [=](int a, int b, int c) { return Texts{s(a) + op1 + s(b) + op2 + s(c) + " = "}; };
}
auto blank_texts(const char* op1, const char* op2) {
    return [=](int a, int b, int c) {
        return Texts{kBlank + std::string(op1) + s(b) + op2 + s(c) + " = ",
                     s(a) + op1 + kBlank + op2 + s(c) + " = ",
                     s(a) + op1 + s(b) + op2 + kBlank + " = "};
    };
}

// The four chains with bound n: all sums within n, subtrahends not exceeding
// what stands before them.
struct ChainRules {
    std::function<std::pair<int, int>(bool)> range;
    int n;
    std::function<Texts(int, int, int)> (*texts)(const char*, const char*);
    Rule add() const {
        const int N = n;
        return three(
            range, [N](int a, int b, int c) { return a + b + c <= N; }, texts(" + ", " + "));
    }
    Rule subtract() const {
        return three(
            range, [](int a, int b, int c) { return b + c <= a; }, texts(" - ", " - "));
    }
    Rule add_then_subtract() const {
        const int N = n;
        return three(
            range, [N](int a, int b, int c) { return c <= a + b && a + b - c <= N; },
            texts(" + ", " - "));
    }
    Rule subtract_then_add() const {
        const int N = n;
        return three(
            range, [N](int a, int b, int c) { return b <= a && a - b + c <= N; },
            texts(" - ", " + "));
    }
};
std::function<Texts(int, int, int)> chain_texts(const char* o1, const char* o2) {
    return chain_text(o1, o2);
}
std::function<Texts(int, int, int)> blanks(const char* o1, const char* o2) {
    return blank_texts(o1, o2);
}

// One-blank forms over range R with bound n; the result is shown.
std::vector<Rule> one_blank(std::function<std::pair<int, int>(bool)> r, int n) {
    return {
        two(
            r, r, [n](int a, int b) { return a + b <= n; },
            [](int a, int b) { return s(a) + " + (  ) = " + s(a + b); }),
        two(
            r, r, [n](int a, int b) { return a + b <= n; },
            [](int a, int b) { return "(  ) + " + s(b) + " = " + s(a + b); }),
        two(
            r, r, [](int a, int b) { return b <= a; },
            [](int a, int b) { return s(a) + " - (  ) = " + s(a - b); }),
        two(
            r, r, [](int a, int b) { return b <= a; },
            [](int a, int b) { return "(  ) - " + s(b) + " = " + s(a - b); }),
    };
}

const std::map<std::string, std::vector<Rule>>& rules() {
    static const std::map<std::string, std::vector<Rule>> table = [] {
        std::map<std::string, std::vector<Rule>> t;
        const ChainRules c10{within(10), 10, chain_texts};
        const ChainRules c20{within(20), 20, chain_texts};
        const ChainRules c100{fixed_range(10, 100), 100, chain_texts};
        const ChainRules b10{within(10), 10, blanks};
        const ChainRules b20{within(20), 20, blanks};
        const ChainRules b100{fixed_range(10, 100), 100, blanks};

        for (const auto& [prefix, n, c] :
             {std::tuple{"in10", 10, c10}, std::tuple{"in20", 20, c20}}) {
            const std::string p = prefix;
            const Rule add = two(
                within(n), within(n), [n](int a, int b) { return a + b <= n; }, plus2);
            const Rule sub = two(
                within(n), within(n), [](int a, int b) { return b <= a; }, minus2);
            t[p + "_jia"] = {add};
            t[p + "_jian"] = {sub};
            t[p + "_jia_and_jian"] = {add, sub};
            t[p + "_lianjia"] = {c.add()};
            t[p + "_lianjian"] = {c.subtract()};
            t[p + "_lianjia_and_lianjian"] = {c.add(), c.subtract()};
            t[p + "_lianjia_and_lianjian_ronghe"] = {c.add(), c.subtract(), c.add_then_subtract(),
                                                     c.subtract_then_add()};
        }

        // Within 20 across ten: a teen number and a one-digit number.
        auto ones = [](int n) { return n % 10; };
        const Rule no_carry = two(
            fixed_range(10, 18), fixed_range(1, 9), [=](int a, int b) { return ones(a) + b <= 9; },
            plus2);
        const Rule no_carry_swapped = two(
            fixed_range(10, 18), fixed_range(1, 9), [=](int a, int b) { return ones(a) + b <= 9; },
            [](int a, int b) { return plus2(b, a); });
        const Rule no_borrow = two(
            fixed_range(11, 19), fixed_range(1, 9), [=](int a, int b) { return b <= ones(a); },
            minus2);
        const Rule carry = two(
            fixed_range(2, 9), fixed_range(2, 9), [](int a, int b) { return a + b > 10; }, plus2);
        const Rule borrow = two(
            fixed_range(11, 18), fixed_range(2, 9), [=](int a, int b) { return b > ones(a); },
            minus2);
        t["in20_bujinweijia"] = {no_carry, no_carry_swapped};
        t["in20_butuiweijian"] = {no_borrow};
        t["in20_bujinweijia_and_butuiweijian"] = {no_carry, no_carry_swapped, no_borrow};
        t["in20_jinweijia"] = {carry};
        t["in20_tuiweijian"] = {borrow};
        t["in20_jinweijia_and_tuiweijian"] = {carry, borrow};

        // Within 100: the column rule of written arithmetic, and sums within 100.
        auto column_carry = [=](int a, int b) { return ones(a) + ones(b) >= 10 && a + b <= 100; };
        t["in100_jinweijia_1w"] = {two(fixed_range(21, 98), fixed_range(2, 9), column_carry, plus2),
                                   two(fixed_range(21, 98), fixed_range(2, 9), column_carry,
                                       [](int a, int b) { return plus2(b, a); })};
        t["in100_jinweijia_2w"] = {
            two(fixed_range(11, 100), fixed_range(11, 100), column_carry, plus2)};
        t["in100_tuiweijian_1w"] = {two(
            fixed_range(21, 100), fixed_range(1, 9), [=](int a, int b) { return ones(a) < b; },
            minus2)};
        t["in100_tuiweijian_2w"] = {two(
            fixed_range(20, 100), fixed_range(11, 99),
            [=](int a, int b) { return ones(a) < ones(b) && b < a; }, minus2)};
        t["in100_lianjia"] = {c100.add()};
        t["in100_lianjian"] = {c100.subtract()};
        t["in100_lianjia_and_lianjian"] = {c100.add(), c100.subtract()};
        t["in100_lianjia_and_lianjian_ronghe"] = {c100.add_then_subtract(),
                                                  c100.subtract_then_add()};

        // Fill in the blank. One-blank types ignore the zero flag.
        t["in10_tiankongti"] = one_blank(fixed_range(1, 10), 10);
        t["in20_tiankongti"] = one_blank(fixed_range(1, 20), 20);
        t["in100_tiankongti"] = one_blank(fixed_range(10, 100), 100);
        t["in10_tiankongti_2"] = {b10.add(), b10.subtract(), b10.add_then_subtract(),
                                  b10.subtract_then_add()};
        t["in20_tiankongti_2"] = {b20.add(), b20.subtract(), b20.add_then_subtract(),
                                  b20.subtract_then_add()};
        t["in100_tiankongti_2"] = {b100.add_then_subtract(), b100.subtract_then_add()};
        return t;
    }();
    return table;
}

// Acceptance rates in percent, per form, with zeros excluded and allowed, as
// the teachers' tables give them (rounded to a tenth or better).
struct Rates {
    std::vector<double> zero_excluded;
    std::vector<double> zero_allowed;
};
const std::map<std::string, Rates>& acceptance_rates() {
    static const std::map<std::string, Rates> table = {
        {"in10_jia", {{45}, {54.5}}},
        {"in10_jian", {{55}, {54.5}}},
        {"in10_jia_and_jian", {{45, 55}, {54.5, 54.5}}},
        {"in10_lianjia", {{12}, {21.5}}},
        {"in10_lianjian", {{16.5}, {21.5}}},
        {"in10_lianjia_and_lianjian", {{12, 16.5}, {21.5, 21.5}}},
        {"in10_lianjia_and_lianjian_ronghe", {{12, 16.5, 71.5, 38.5}, {21.5, 21.5, 66.9, 38.0}}},
        {"in20_bujinweijia", {{55.6, 55.6}, {55.6, 55.6}}},
        {"in20_butuiweijian", {{55.6}, {55.6}}},
        {"in20_bujinweijia_and_butuiweijian", {{55.6, 55.6, 55.6}, {55.6, 55.6, 55.6}}},
        {"in20_jinweijia", {{56.25}, {56.25}}},
        {"in20_tuiweijian", {{56.25}, {56.25}}},
        {"in20_jinweijia_and_tuiweijian", {{56.25, 56.25}, {56.25, 56.25}}},
        {"in20_jia", {{47.5}, {52.4}}},
        {"in20_jian", {{52.5}, {52.4}}},
        {"in20_jia_and_jian", {{47.5, 52.5}, {52.4, 52.4}}},
        {"in20_lianjia", {{14.25}, {19.1}}},
        {"in20_lianjian", {{16.6}, {19.1}}},
        {"in20_lianjia_and_lianjian", {{14.25, 16.6}, {19.1, 19.1}}},
        {"in20_lianjia_and_lianjian_ronghe", {{14.25, 16.6, 69.1, 35.9}, {19.1, 19.1, 66.7, 35.8}}},
        {"in100_jinweijia_1w", {{50.6, 50.6}, {50.6, 50.6}}},
        {"in100_jinweijia_2w", {{16.4}, {16.4}}},
        {"in100_tuiweijian_1w", {{50}, {50}}},
        {"in100_tuiweijian_2w", {{23.6}, {23.6}}},
        {"in100_lianjia", {{8.3}, {8.3}}},
        {"in100_lianjian", {{12.2}, {12.2}}},
        {"in100_lianjia_and_lianjian", {{8.3, 12.2}, {8.3, 12.2}}},
        {"in100_lianjia_and_lianjian_ronghe", {{71.6, 33.9}, {71.6, 33.9}}},
        {"in10_tiankongti", {{45, 45, 55, 55}, {45, 45, 55, 55}}},
        {"in10_tiankongti_2", {{12, 16.5, 71.5, 38.5}, {21.5, 21.5, 66.9, 38.0}}},
        {"in20_tiankongti", {{47.5, 47.5, 52.5, 52.5}, {47.5, 47.5, 52.5, 52.5}}},
        {"in20_tiankongti_2", {{14.25, 16.6, 69.1, 35.9}, {19.1, 19.1, 66.7, 35.8}}},
        {"in100_tiankongti", {{40.1, 40.1, 50.5, 50.5}, {40.1, 40.1, 50.5, 50.5}}},
        {"in100_tiankongti_2", {{71.6, 33.9}, {71.6, 33.9}}},
    };
    return table;
}

// The union over a type's forms of what the engine produces, computed once.
const Texts& produced(const std::string& key, bool zero_excluded) {
    static std::map<std::pair<std::string, bool>, Texts> cache;
    auto [it, fresh] = cache.try_emplace({key, zero_excluded});
    if (fresh) {
        const ProblemType* type = catalogue::find_type(key);
        if (type == nullptr) return it->second;
        for (const ProblemForm& form : type->forms) {
            const Texts texts = enumerate_engine(form, zero_excluded).texts;
            it->second.insert(it->second.end(), texts.begin(), texts.end());
        }
        sort_unique(it->second);
    }
    return it->second;
}

// --- every form of every type, both flag settings ---------------------------

// The first few texts that one list has and the other lacks.
std::string first_differences(const Texts& produced_texts, const Texts& allowed) {
    Texts extra, missing;
    std::set_difference(produced_texts.begin(), produced_texts.end(), allowed.begin(),
                        allowed.end(), std::back_inserter(extra));
    std::set_difference(allowed.begin(), allowed.end(), produced_texts.begin(),
                        produced_texts.end(), std::back_inserter(missing));
    std::string out = "never allowed:";
    for (std::size_t i = 0; i < std::min<std::size_t>(extra.size(), 5); ++i)
        out += " \"" + extra[i] + '"';
    out += "; never produced:";
    for (std::size_t i = 0; i < std::min<std::size_t>(missing.size(), 5); ++i)
        out += " \"" + missing[i] + '"';
    return out;
}

// The numbers a text shows.
std::vector<int> numbers_in(const std::string& text) {
    std::vector<int> numbers;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        numbers.push_back(std::stoi(text.substr(i, end - i)));
        i = end;
    }
    return numbers;
}

// The types of grades 2 to 4: each form gives exactly its valid problems, each
// problem from exactly one draw (so all are equally likely), one text each.
// A type's forms never make one text: the texts of each form are apart from
// those of the forms before it, then join them.
void expect_no_text_of_an_earlier_form(const Texts& texts, std::vector<Texts>& earlier_forms) {
    for (const Texts& earlier : earlier_forms) {
        Texts shared;
        std::set_intersection(texts.begin(), texts.end(), earlier.begin(), earlier.end(),
                              std::back_inserter(shared));
        EXPECT_TRUE(shared.empty()) << "a text of two forms: \"" << shared.front() << '"';
    }
    earlier_forms.push_back(texts);
}

void expect_grade_forms(const ProblemType& type, bool zero_excluded) {
    const auto& forms = grade_rules().at(std::string(type.key));
    ASSERT_EQ(type.forms.size(), forms.size());
    std::vector<Texts> earlier_forms;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE("form " + std::to_string(i + 1));
        Texts expected = forms[i](zero_excluded);
        const std::size_t problems = expected.size();
        sort_unique(expected);
        EXPECT_EQ(expected.size(), problems) << "two valid problems with one text";
        const EngineForm engine = enumerate_engine(type.forms[i], zero_excluded);
        EXPECT_TRUE(engine.texts == expected)
            << engine.texts.size() << " texts produced, " << expected.size() << " allowed; "
            << first_differences(engine.texts, expected);
        EXPECT_EQ(static_cast<std::size_t>(engine.accepted), problems)
            << "some valid problem is reached by more than one draw";
        EXPECT_EQ(distinct_texts(type.forms[i], zero_excluded), problems);

        const auto figures = std::find_if(
            std::begin(kFormFigures), std::end(kFormFigures), [&](const FormFigures& f) {
                return f.key == type.key && f.form == static_cast<int>(i + 1);
            });
        ASSERT_NE(figures, std::end(kFormFigures));
        EXPECT_EQ(static_cast<long>(problems),
                  zero_excluded ? figures->problems_zero_excluded : figures->problems_zero_allowed);
        int smallest = std::numeric_limits<int>::max(), largest = 0;
        for (const std::string& text : engine.texts)
            for (int n : numbers_in(text)) {
                smallest = std::min(smallest, n);
                largest = std::max(largest, n);
            }
        EXPECT_EQ(smallest,
                  zero_excluded ? figures->smallest_zero_excluded : figures->smallest_zero_allowed);
        EXPECT_EQ(largest, figures->largest);

        expect_no_text_of_an_earlier_form(engine.texts, earlier_forms);
    }
}

class EveryForm : public ::testing::TestWithParam<TypeAndFlag> {};

TEST_P(EveryForm, ProducesExactlyWhatTheRulesAllow) {
    const auto& [key, zero_excluded] = GetParam();
    const ProblemType* type = catalogue::find_type(key);
    ASSERT_NE(type, nullptr);
    if (grade_rules().contains(key)) return expect_grade_forms(*type, zero_excluded);
    const auto& forms = rules().at(key);
    ASSERT_EQ(type->forms.size(), forms.size());
    std::vector<Texts> earlier_forms;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE("form " + std::to_string(i + 1));
        const OracleForm oracle = forms[i](zero_excluded);
        const EngineForm engine = enumerate_engine(type->forms[i], zero_excluded);
        auto operand_ranges = engine.ranges;
        if (type->forms[i].choice) {
            ASSERT_EQ(operand_ranges.back(), (std::pair{1, 3}));
            operand_ranges.pop_back();
        }
        EXPECT_EQ(operand_ranges, oracle.ranges);
        const auto& rates = acceptance_rates().at(key);
        EXPECT_NEAR(engine.acceptance,
                    (zero_excluded ? rates.zero_excluded : rates.zero_allowed).at(i), 0.06);
        const Texts expected = enumerate_oracle(oracle);
        EXPECT_FALSE(expected.empty());
        EXPECT_TRUE(engine.texts == expected)
            << engine.texts.size() << " texts produced, " << expected.size() << " allowed; "
            << first_differences(engine.texts, expected);
        // What a sheet without repeats counts on, and counts per form.
        EXPECT_EQ(distinct_texts(type->forms[i], zero_excluded), engine.texts.size());
        expect_no_text_of_an_earlier_form(engine.texts, earlier_forms);
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryForm, ::testing::ValuesIn(every_type_and_flag()),
                         row_name);

// --- the worked examples -----------------------------------------------------

enum class Flag { On, Off, Either };
struct Example {
    const char* name;
    const char* key;
    Flag flag;
    const char* text;
    bool occurs;
    friend void PrintTo(const Example& c, std::ostream* os) { *os << c.name; }
};

class Examples : public ::testing::TestWithParam<Example> {};

TEST_P(Examples, OccurOrNeverOccur) {
    const Example& e = GetParam();
    for (bool zero_excluded : {true, false}) {
        if ((e.flag == Flag::On && !zero_excluded) || (e.flag == Flag::Off && zero_excluded))
            continue;
        const Texts& texts = produced(e.key, zero_excluded);
        ASSERT_FALSE(texts.empty()) << e.key;
        EXPECT_EQ(std::binary_search(texts.begin(), texts.end(), std::string(e.text)), e.occurs)
            << '"' << e.text << "\" with zeros " << (zero_excluded ? "excluded" : "allowed");
    }
}

// clang-format off
constexpr Example kExamples[] = {
    // within 10
    {"In10JiaSumOfTen",             "in10_jia", Flag::On, "3 + 7 = ", true},
    {"In10JiaFiveFive",             "in10_jia", Flag::On, "5 + 5 = ", true},
    {"In10JiaNoTenWithFlagOn",      "in10_jia", Flag::On, "10 + 1 = ", false},
    {"In10JiaNoZeroWithFlagOn",     "in10_jia", Flag::On, "0 + 0 = ", false},
    {"In10JiaZeroZeroWithFlagOff",  "in10_jia", Flag::Off, "0 + 0 = ", true},
    {"In10JiaTenZeroWithFlagOff",   "in10_jia", Flag::Off, "10 + 0 = ", true},
    {"In10JiaZeroTenWithFlagOff",   "in10_jia", Flag::Off, "0 + 10 = ", true},
    {"In10JianTenMinusTen",         "in10_jian", Flag::On, "10 - 10 = ", true},
    {"In10JianNoLargerSubtrahend",  "in10_jian", Flag::Either, "3 - 4 = ", false},
    {"In10JianZeroZeroWithFlagOff", "in10_jian", Flag::Off, "0 - 0 = ", true},
    {"In10JianTenZeroWithFlagOff",  "in10_jian", Flag::Off, "10 - 0 = ", true},
    {"In10LianjiaLargestFirst",     "in10_lianjia", Flag::On, "8 + 1 + 1 = ", true},
    {"In10LianjiaNoNine",           "in10_lianjia", Flag::On, "9 + 1 + 1 = ", false},
    {"In10LianjianTenNineOne",      "in10_lianjian", Flag::On, "10 - 9 - 1 = ", true},
    {"In10LianjianTwoOneOne",       "in10_lianjian", Flag::On, "2 - 1 - 1 = ", true},
    {"In10RongheTenTenTen",         "in10_lianjia_and_lianjian_ronghe", Flag::Either, "10 + 10 - 10 = ", true},
    {"In10RongheNineEightSeven",    "in10_lianjia_and_lianjian_ronghe", Flag::Either, "9 + 8 - 7 = ", true},
    {"In10RongheNegativeStep",      "in10_lianjia_and_lianjian_ronghe", Flag::Either, "3 - 5 + 4 = ", false},
    // within 20 across ten
    {"BujinweijiaTenNine",          "in20_bujinweijia", Flag::Either, "10 + 9 = ", true},
    {"BujinweijiaNineTen",          "in20_bujinweijia", Flag::Either, "9 + 10 = ", true},
    {"BujinweijiaOneEighteen",      "in20_bujinweijia", Flag::Either, "1 + 18 = ", true},
    {"BujinweijiaNoTwenty",         "in20_bujinweijia", Flag::Either, "11 + 9 = ", false},
    {"BujinweijiaNoNineteen",       "in20_bujinweijia", Flag::Either, "19 + 0 = ", false},
    {"ButuiweijianElevenOne",       "in20_butuiweijian", Flag::Either, "11 - 1 = ", true},
    {"ButuiweijianNineteenNine",    "in20_butuiweijian", Flag::Either, "19 - 9 = ", true},
    {"ButuiweijianNoTenMinuend",    "in20_butuiweijian", Flag::Either, "10 - 0 = ", false},
    {"JinweijiaTwoNine",            "in20_jinweijia", Flag::Either, "2 + 9 = ", true},
    {"JinweijiaNineNine",           "in20_jinweijia", Flag::Either, "9 + 9 = ", true},
    {"JinweijiaNoSumOfTen",         "in20_jinweijia", Flag::Either, "5 + 5 = ", false},
    {"JinweijiaNoOne",              "in20_jinweijia", Flag::Either, "1 + 9 = ", false},
    {"TuiweijianElevenNine",        "in20_tuiweijian", Flag::Either, "11 - 9 = ", true},
    {"TuiweijianEighteenNine",      "in20_tuiweijian", Flag::Either, "18 - 9 = ", true},
    {"TuiweijianNoNineteen",        "in20_tuiweijian", Flag::Either, "19 - 9 = ", false},
    {"TuiweijianNoSubtrahendOne",   "in20_tuiweijian", Flag::Either, "11 - 1 = ", false},
    // within 20 general
    {"In20JiaTenTen",               "in20_jia", Flag::On, "10 + 10 = ", true},
    {"In20JiaNineteenOne",          "in20_jia", Flag::On, "19 + 1 = ", true},
    {"In20JiaNineEight",            "in20_jia", Flag::Either, "9 + 8 = ", true},
    {"In20JiaNoTwentyWithFlagOn",   "in20_jia", Flag::On, "20 + 0 = ", false},
    {"In20JiaTwentyZeroFlagOff",    "in20_jia", Flag::Off, "20 + 0 = ", true},
    {"In20JianFifteenSeven",        "in20_jian", Flag::Either, "15 - 7 = ", true},
    {"In20JianTwentyTwenty",        "in20_jian", Flag::On, "20 - 20 = ", true},
    {"In20LianjiaLargestFirst",     "in20_lianjia", Flag::On, "18 + 1 + 1 = ", true},
    {"In20LianjiaNoNineteen",       "in20_lianjia", Flag::On, "19 + 1 + 1 = ", false},
    {"In20LianjianTwentyNineteen",  "in20_lianjian", Flag::On, "20 - 19 - 1 = ", true},
    {"In20RongheTwentyTwice",       "in20_lianjia_and_lianjian_ronghe", Flag::Either, "20 + 20 - 20 = ", true},
    {"In20RongheNegativeStep",      "in20_lianjia_and_lianjian_ronghe", Flag::Either, "3 - 5 + 4 = ", false},
    // within 100
    {"Jinweijia1wNinetyEightTwo",   "in100_jinweijia_1w", Flag::Either, "98 + 2 = ", true},
    {"Jinweijia1wTwoNinetyEight",   "in100_jinweijia_1w", Flag::Either, "2 + 98 = ", true},
    {"Jinweijia1wSumOver100",       "in100_jinweijia_1w", Flag::Either, "98 + 3 = ", false},
    {"Jinweijia1wNoCarry",          "in100_jinweijia_1w", Flag::Either, "30 + 5 = ", false},
    {"Jinweijia1wNoOne",            "in100_jinweijia_1w", Flag::Either, "29 + 1 = ", false},
    {"Jinweijia1wNoNinetyNine",     "in100_jinweijia_1w", Flag::Either, "99 + 1 = ", false},
    {"Jinweijia2wFiftyOne",         "in100_jinweijia_2w", Flag::Either, "51 + 49 = ", true},
    {"Jinweijia2wFortyFive",        "in100_jinweijia_2w", Flag::Either, "45 + 55 = ", true},
    {"Jinweijia2wNoCarry",          "in100_jinweijia_2w", Flag::Either, "60 + 45 = ", false},
    {"Jinweijia2wSumOver100",       "in100_jinweijia_2w", Flag::Either, "55 + 46 = ", false},
    {"Jinweijia2wNoHundred",        "in100_jinweijia_2w", Flag::Either, "100 + 11 = ", false},
    {"Tuiweijian1wHundredFive",     "in100_tuiweijian_1w", Flag::Either, "100 - 5 = ", true},
    {"Tuiweijian1wThirtyOne",       "in100_tuiweijian_1w", Flag::Either, "30 - 1 = ", true},
    {"Tuiweijian1wNoTwenty",        "in100_tuiweijian_1w", Flag::Either, "20 - 1 = ", false},
    {"Tuiweijian1wNoBorrow",        "in100_tuiweijian_1w", Flag::Either, "29 - 5 = ", false},
    {"Tuiweijian2wTwentyNineteen",  "in100_tuiweijian_2w", Flag::Either, "20 - 19 = ", true},
    {"Tuiweijian2wHundred37",       "in100_tuiweijian_2w", Flag::Either, "100 - 37 = ", true},
    {"Tuiweijian2wNoHundred30",     "in100_tuiweijian_2w", Flag::Either, "100 - 30 = ", false},
    {"Tuiweijian2wNoBorrow",        "in100_tuiweijian_2w", Flag::Either, "45 - 23 = ", false},
    {"Tuiweijian2wNoNegative",      "in100_tuiweijian_2w", Flag::Either, "23 - 45 = ", false},
    {"In100LianjianResultZero",     "in100_lianjian", Flag::Either, "20 - 10 - 10 = ", true},
    {"In100LianjianHundred",        "in100_lianjian", Flag::Either, "100 - 10 - 10 = ", true},
    {"In100LianjiaNoOperandOver80", "in100_lianjia", Flag::Either, "81 + 10 + 10 = ", false},
    {"In100LianjiaEightyTenTen",    "in100_lianjia", Flag::Either, "80 + 10 + 10 = ", true},
    {"In100RongheHundreds",         "in100_lianjia_and_lianjian_ronghe", Flag::Either, "100 + 100 - 100 = ", true},
    {"In100RongheNegativeStep",     "in100_lianjia_and_lianjian_ronghe", Flag::Either, "10 - 20 + 30 = ", false},
    // fill in the blank
    {"In10BlankSevenToZero",        "in10_tiankongti", Flag::Either, "7 - (  ) = 0", true},
    {"In10BlankMinusTen",           "in10_tiankongti", Flag::Either, "(  ) - 10 = 0", true},
    {"In10BlankOneToTen",           "in10_tiankongti", Flag::Either, "1 + (  ) = 10", true},
    {"In10BlankTenToNine",          "in10_tiankongti", Flag::Either, "10 - (  ) = 9", true},
    {"In10BlankNoZeroFirst",        "in10_tiankongti", Flag::Either, "(  ) + 10 = 10", false},
    {"In10BlankNoZeroSecond",       "in10_tiankongti", Flag::Either, "10 + (  ) = 10", false},
    {"In10BlankNoZeroSubtrahend",   "in10_tiankongti", Flag::Either, "10 - (  ) = 10", false},
    {"In20BlankPlusNineteen",       "in20_tiankongti", Flag::Either, "(  ) + 19 = 20", true},
    {"In20BlankMinusTwenty",        "in20_tiankongti", Flag::Either, "(  ) - 20 = 0", true},
    {"In20BlankNoZeroSubtrahend",   "in20_tiankongti", Flag::Either, "20 - (  ) = 20", false},
    {"In100BlankTenToHundred",      "in100_tiankongti", Flag::Either, "10 + (  ) = 100", true},
    {"In100BlankHundredToNinety",   "in100_tiankongti", Flag::Either, "100 - (  ) = 90", true},
    {"In100BlankMinusHundred",      "in100_tiankongti", Flag::Either, "(  ) - 100 = 0", true},
    {"In100BlankNoZeroAddend",      "in100_tiankongti", Flag::Either, "(  ) + 100 = 100", false},
    {"In100BlankNoFive",            "in100_tiankongti", Flag::Either, "100 - (  ) = 95", false},
    {"In100BlankNoOneDigit",        "in100_tiankongti", Flag::Either, "5 + (  ) = 50", false},
    {"In10Blank2EightOne",          "in10_tiankongti_2", Flag::On, "(  ) + 8 + 1 = ", true},
    {"In10Blank2MinusTenPlusTen",   "in10_tiankongti_2", Flag::On, "(  ) - 10 + 10 = ", true},
    {"In10Blank2OneMinusBlank",     "in10_tiankongti_2", Flag::On, "1 - (  ) + 10 = ", true},
    {"In10Blank2NoNineOneFlagOn",   "in10_tiankongti_2", Flag::On, "(  ) + 9 + 1 = ", false},
    {"In10Blank2NoZerosFlagOn",     "in10_tiankongti_2", Flag::On, "(  ) - 0 - 0 = ", false},
    {"In10Blank2NegativeStep",      "in10_tiankongti_2", Flag::On, "1 - 2 + (  ) = ", false},
    {"In10Blank2NineOneFlagOff",    "in10_tiankongti_2", Flag::Off, "(  ) + 9 + 1 = ", true},
    {"In10Blank2ZerosFlagOff",      "in10_tiankongti_2", Flag::Off, "(  ) - 0 - 0 = ", true},
    {"In10Blank2TenBlankTen",       "in10_tiankongti_2", Flag::Off, "10 - (  ) - 10 = ", true},
    {"In20Blank2EighteenOne",       "in20_tiankongti_2", Flag::On, "(  ) + 18 + 1 = ", true},
    {"In20Blank2NoNineteenOne",     "in20_tiankongti_2", Flag::On, "(  ) + 19 + 1 = ", false},
    {"In20Blank2NineteenOneOff",    "in20_tiankongti_2", Flag::Off, "(  ) + 19 + 1 = ", true},
    {"In100Blank2HundredMinus",     "in100_tiankongti_2", Flag::Either, "(  ) + 100 - 100 = ", true},
    {"In100Blank2BlankSecond",      "in100_tiankongti_2", Flag::Either, "100 + (  ) - 100 = ", true},
    {"In100Blank2NoPureChain",      "in100_tiankongti_2", Flag::Either, "(  ) + 10 + 10 = ", false},
    {"In100Blank2NegativeStep",     "in100_tiankongti_2", Flag::Either, "10 - 20 + (  ) = ", false},
    {"In100Blank2NoOneDigit",       "in100_tiankongti_2", Flag::Either, "(  ) + 5 - 10 = ", false},
    // grades 2 to 4
    {"TimesZeroWithFlagOff",        "cheng_19", Flag::Off, "0 × 9 = ", true},
    {"TimesNoZeroWithFlagOn",       "cheng_19", Flag::On, "0 × 9 = ", false},
    {"TimesNoSevenInOneToSix",      "cheng_16", Flag::Either, "7 × 1 = ", false},
    {"DivideZeroWithFlagOff",       "chu_19", Flag::Off, "0 ÷ 9 = ", true},
    {"DivideNeverByZero",           "chu_19", Flag::Off, "0 ÷ 0 = ", false},
    {"DivideByOne",                 "chu_16", Flag::Either, "6 ÷ 1 = ", true},
    {"BlankNeverBesideZero",        "chengchu_tiankong", Flag::Off, "0 × (  ) = 0", false},
    {"RemainderLargest",            "yushu_chu", Flag::Either, "89 ÷ 9 = (  )……(  )", true},
    {"RemainderNeverZero",          "yushu_chu", Flag::Either, "90 ÷ 9 = (  )……(  )", false},
    {"RemainderQuotientAtLeastOne", "yushu_chu", Flag::Either, "1 ÷ 2 = (  )……(  )", false},
    {"RemainderBelowDivisor",       "yushu_tiankong", Flag::Either, "(  ) ÷ 9 = 9……9", false},
    {"TwoStepHundred",              "liangji_hunhe", Flag::Either, "100 - 9 × 9 = ", true},
    {"TwoStepOver100",              "liangji_hunhe", Flag::Either, "97 + 2 × 2 = ", false},
    {"BracketsEightyOne",           "kuohao_hunhe", Flag::Either, "(80 + 1) ÷ 9 = ", true},
    {"BracketsQuotientAtMostNine",  "kuohao_hunhe", Flag::Either, "(10 + 10) ÷ 2 = ", false},
    {"TenThousand",                 "zhengbai_jiajian", Flag::Either, "9000 + 1000 = ", true},
    {"NoWholeHundreds",             "jibaijishi_jiajian", Flag::Either, "200 + 110 = ", false},
    {"NoCarryAtAll",                "sanwei_jiajian", Flag::Either, "500 + 499 = ", true},
    {"BorrowAcrossZero",            "sanwei_jiajian", Flag::Either, "300 - 101 = ", true},
    {"DigitsDivide",                "liangwei_chu_yi", Flag::Either, "42 ÷ 2 = ", true},
    {"DigitsDoNotDivide",           "liangwei_chu_yi", Flag::Either, "52 ÷ 4 = ", true},
    {"TensByTensAtMost2000",        "cheng_zhengshi", Flag::Either, "99 × 20 = ", true},
    {"TensByTensOver2000",          "cheng_zhengshi", Flag::Either, "41 × 50 = ", false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Catalogue, Examples, ::testing::ValuesIn(kExamples),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the entries themselves --------------------------------------------------

TEST(Catalogue, EntriesInButtonOrderWithTheirTitlesAndPreviewValues) {
    struct Row {
        const char* key;
        const char* title;
        int pad_width;
        int title_breaks;
        int page = 1;
        int per_line = 4;
        int shushi = 0;  // the 竖式 page's count
    };
    // clang-format off
    const Row rows[] = {
        {"in10_jia", "10以内加法", 18, 2},
        {"in10_jian", "10以内减法", 18, 2},
        {"in10_jia_and_jian", "10以内加法减法混合", 18, 2},
        {"in10_lianjia", "10以内连续加法", 18, 2},
        {"in10_lianjian", "10以内连续减法", 18, 2},
        {"in10_lianjia_and_lianjian", "10以内连续加法连续减法混合", 18, 1},
        {"in10_lianjia_and_lianjian_ronghe", "10以内连续加法连续减法融合", 18, 1},
        {"in20_bujinweijia", "20以内不进位加法", 18, 2},
        {"in20_butuiweijian", "20以内不退位减法", 18, 2},
        {"in20_bujinweijia_and_butuiweijian", "20以内不进位加法不退位减法混合", 18, 1},
        {"in20_jinweijia", "20以内进位加法", 18, 2},
        {"in20_tuiweijian", "20以内退位减法", 18, 2},
        {"in20_jinweijia_and_tuiweijian", "20以内进位加法退位减法混合", 18, 1},
        {"in20_jia", "20以内加法", 18, 2},
        {"in20_jian", "20以内减法", 18, 2},
        {"in20_jia_and_jian", "20以内加法减法混合", 18, 2},
        {"in20_lianjia", "20以内连续加法", 18, 2},
        {"in20_lianjian", "20以内连续减法", 18, 2},
        {"in20_lianjia_and_lianjian", "20以内连续加法连续减法混合", 18, 1},
        {"in20_lianjia_and_lianjian_ronghe", "20以内连续加法连续减法融合", 18, 1},
        {"in100_jinweijia_1w", "100以内进位加法(1位数)", 18, 2, 1, 4, 20},
        {"in100_jinweijia_2w", "100以内进位加法(2位数)", 18, 2, 1, 4, 20},
        {"in100_tuiweijian_1w", "100以内退位减法(1位数)", 18, 2, 1, 4, 20},
        {"in100_tuiweijian_2w", "100以内退位减法(2位数)", 18, 2, 1, 4, 20},
        {"in100_lianjia", "100以内连续加法", 18, 2},
        {"in100_lianjian", "100以内连续减法", 18, 2},
        {"in100_lianjia_and_lianjian", "100以内连续加法连续减法混合", 18, 1},
        {"in100_lianjia_and_lianjian_ronghe", "100以内连续加法连续减法融合", 18, 1},
        {"in10_tiankongti", "10以内填空题", 18, 2},
        {"in10_tiankongti_2", "10以内填空题(2)", 19, 2},
        {"in20_tiankongti", "20以内填空题", 18, 2},
        {"in20_tiankongti_2", "20以内填空题(2)", 19, 2},
        {"in100_tiankongti", "100以内填空题", 18, 2},
        {"in100_tiankongti_2", "100以内填空题(2)", 19, 2},
        {"cheng_16", "表内乘法(1~6)", 18, 2, 2},
        {"cheng_19", "表内乘法(1~9)", 18, 2, 2},
        {"chu_16", "表内除法(1~6)", 18, 2, 2},
        {"chu_19", "表内除法(1~9)", 18, 2, 2},
        {"chengchu", "表内乘除法混合", 18, 2, 2},
        {"chengchu_tiankong", "表内乘除法填空题", 18, 2, 2},
        {"chengjia_chengjian", "乘加乘减", 18, 2, 2},
        {"yushu_chu", "有余数的除法", 25, 2, 2, 3, 12},
        {"yushu_tiankong", "有余数的除法填空题", 25, 2, 2, 3},
        {"liangji_hunhe", "两级混合运算", 18, 2, 2},
        {"kuohao_hunhe", "带小括号的混合运算", 18, 2, 2},
        {"zhengbai_jiajian", "整百、整千数加减", 18, 2, 2},
        {"jibaijishi_jiajian", "几百几十加减几百几十", 18, 2, 2, 4, 20},
        {"sanwei_jiajian", "三位数加减法", 18, 2, 2, 4, 20},
        {"zhengshi_cheng_yi", "整十、整百数乘一位数", 18, 2, 2},
        {"liangwei_cheng_yi", "两位数乘一位数", 18, 2, 2, 4, 20},
        {"zhengshi_chu_yi", "整十、整百数除以一位数", 18, 2, 2},
        {"liangwei_chu_yi", "两位数除以一位数", 18, 2, 2, 4, 12},
        {"cheng_zhengshi", "两位数乘整十数", 18, 2, 2},
        {"chu_zhengshi", "除数是整十数的除法", 18, 2, 2},
        {"sanwei_cheng_yi", "三位数乘一位数", 18, 2, 2, 4, 20},
        {"liangwei_cheng_liangwei", "两位数乘两位数", 18, 2, 2, 4, 12},
        {"sanwei_chu_yi", "三位数除以一位数", 25, 2, 2, 3, 9},
    };
    // clang-format on
    const auto types = catalogue::all_types();
    ASSERT_EQ(types.size(), std::size(rows));
    for (std::size_t i = 0; i < types.size(); ++i) {
        SCOPED_TRACE(rows[i].key);
        EXPECT_EQ(types[i]->key, rows[i].key);
        EXPECT_EQ(types[i]->sheet_title, rows[i].title);
        EXPECT_EQ(types[i]->pad_width, rows[i].pad_width);
        EXPECT_EQ(types[i]->title_breaks, rows[i].title_breaks);
        EXPECT_EQ(types[i]->page, rows[i].page);
        EXPECT_EQ(types[i]->per_line, rows[i].per_line);
        EXPECT_EQ(types[i]->shushi, rows[i].shushi);
        // Page 1 keeps its rounds draw for draw; the new types give each form its share.
        EXPECT_EQ(types[i]->rounds, rows[i].page == 1 ? Rounds::in_order : Rounds::one_of_each);
        EXPECT_EQ(catalogue::find_type(rows[i].key), types[i]);
    }
    EXPECT_EQ(catalogue::find_type("in10_jia "), nullptr);
}

// The display columns of a type's longest text, zeros excluded or allowed.
std::size_t longest_text(const ProblemType& type) {
    std::size_t longest = 0;
    for (bool zero_excluded : {true, false})
        for (const std::string& text : produced(std::string(type.key), zero_excluded))
            longest = std::max(longest, display_columns(text));
    return longest;
}

TEST(Catalogue, NoTextIsLongerThanItsPadWidth) {
    for (const ProblemType* type : catalogue::all_types()) {
        SCOPED_TRACE(type->key);
        const std::size_t longest = longest_text(*type);
        EXPECT_LE(longest, static_cast<std::size_t>(type->pad_width));
        if (type->page == 1) {
            EXPECT_EQ(type->per_line, 4);  // as ever, wide rows or not
        } else {
            // Four a line where four of the longest fit the preview's 75 columns,
            // else three; a line never wraps.
            EXPECT_EQ(type->per_line, 4 * longest <= 75 ? 4 : 3) << longest << " columns";
            EXPECT_LE(type->per_line * type->pad_width, 75);
        }
    }
}

// A problem stands in one column of the sheet and runs on into the empty one
// beside it: on paper two columns of 54 pt, less the cell's margin, before
// the next problem's cell cuts it off. Measured in the faces the page is set
// in, as a spreadsheet program and the PDF set it (11 pt).
TEST(Catalogue, EveryTextFitsItsTwoColumnSlotOnThePrintedSheet) {
    constexpr double kSlotPt = 2 * kPageColumnPt - 3;
    for (const ProblemType* type : catalogue::all_types()) {
        double widest = 0;
        std::string widest_text;
        for (bool zero_excluded : {true, false}) {
            for (const std::string& text : produced(std::string(type->key), zero_excluded)) {
                if (const double w = text_advance(text, kPageTextSize); w > widest) {
                    widest = w;
                    widest_text = text;
                }
            }
        }
        EXPECT_LE(widest, kSlotPt) << type->key << ": \"" << widest_text << "\"";
    }
}

}  // namespace

// The rules' texts form by form, for the tests of sheets that mix types.
const std::vector<std::vector<std::string>>& allowed_texts_by_form(const std::string& key,
                                                                   bool zero_excluded) {
    static std::map<std::pair<std::string, bool>, std::vector<Texts>> cache;
    auto [it, fresh] = cache.try_emplace({key, zero_excluded});
    if (fresh && grade_rules().contains(key)) {
        for (const auto& rule : grade_rules().at(key)) {
            it->second.push_back(rule(zero_excluded));
            sort_unique(it->second.back());
        }
    } else if (fresh) {
        for (const Rule& rule : rules().at(key))
            it->second.push_back(enumerate_oracle(rule(zero_excluded)));
    }
    return it->second;
}

}  // namespace tovimo
