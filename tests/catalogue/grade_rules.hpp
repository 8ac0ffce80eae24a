#pragma once

// The types of grades 2 to 4 as a teacher states them: every valid problem of
// every form, written out as the sheet shows it, one text per problem. Stated
// over the problem's own numbers (divisor, quotient, remainder), never over
// the draws the catalogue makes them from.

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tovimo::testing {

using Texts = std::vector<std::string>;
using GradeRule = std::function<Texts(bool zero_excluded)>;

namespace grade_rules_detail {

inline std::string s(int n) { return std::to_string(n); }
inline const std::string kBlank = "(  )";

// Z(n): 1..n while zeros are excluded, 0..n while they are allowed.
inline int z_lo(bool zero_excluded) { return zero_excluded ? 1 : 0; }

// Calls visit(n) for first, first + step, ..., last.
template <class Visit>
void each(int first, int last, int step, Visit visit) {
    for (int n = first; n <= last; n += step) visit(n);
}

inline bool carries_somewhere(int a, int b) {
    for (; a > 0 || b > 0; a /= 10, b /= 10)
        if (a % 10 + b % 10 >= 10) return true;
    return false;
}
inline bool borrows_somewhere(int a, int b) {
    for (; a > 0 || b > 0; a /= 10, b /= 10)
        if (a % 10 < b % 10) return true;
    return false;
}

// Two numbers a and b from their lists, where ok(a, b) holds.
inline GradeRule pairs(int a_first, int a_last, int a_step, int b_first, int b_last, int b_step,
                       std::function<bool(int, int)> ok,
                       std::function<std::string(int, int)> text) {
    return [=](bool) {
        Texts out;
        each(a_first, a_last, a_step, [&](int a) {
            each(b_first, b_last, b_step, [&](int b) {
                if (ok(a, b)) out.push_back(text(a, b));
            });
        });
        return out;
    };
}

inline auto plus_text = [](int a, int b) { return s(a) + " + " + s(b) + " = "; };
inline auto minus_text = [](int a, int b) { return s(a) + " - " + s(b) + " = "; };
inline auto times_text = [](int a, int b) { return s(a) + " × " + s(b) + " = "; };
// The dividend first: divisor d and quotient q.
inline auto divide_text = [](int d, int q) { return s(d * q) + " ÷ " + s(d) + " = "; };
inline auto always = [](int, int) { return true; };
// "(a + b)" or "(a - b)".
inline std::string bracketed(int a, const char* sign, int b) {
    std::string text = "(";
    text += s(a);
    text += sign;
    text += s(b);
    text += ")";
    return text;
}

inline GradeRule times_table(int n) {
    return [n](bool ex) {
        Texts out;
        for (int a = z_lo(ex); a <= n; ++a)
            for (int b = z_lo(ex); b <= n; ++b) out.push_back(times_text(a, b));
        return out;
    };
}
inline GradeRule division_table(int n) {
    return [n](bool ex) {
        Texts out;
        for (int d = 1; d <= n; ++d)
            for (int q = z_lo(ex); q <= n; ++q) out.push_back(divide_text(d, q));
        return out;
    };
}

// Divisor 2..9, quotient 1..9, remainder 1..divisor - 1.
inline GradeRule with_remainder(std::function<std::string(int x, int d, int q, int r)> text) {
    return [text](bool) {
        Texts out;
        for (int d = 2; d <= 9; ++d)
            for (int q = 1; q <= 9; ++q)
                for (int r = 1; r < d; ++r) out.push_back(text(d * q + r, d, q, r));
        return out;
    };
}

// Three numbers from three ranges, where ok holds.
inline GradeRule triples(std::array<int, 2> ra, std::array<int, 2> rb, std::array<int, 2> rc,
                         std::function<bool(int, int, int)> ok,
                         std::function<std::string(int, int, int)> text) {
    return [=](bool) {
        Texts out;
        for (int a = ra[0]; a <= ra[1]; ++a)
            for (int b = rb[0]; b <= rb[1]; ++b)
                for (int c = rc[0]; c <= rc[1]; ++c)
                    if (ok(a, b, c)) out.push_back(text(a, b, c));
        return out;
    };
}

}  // namespace grade_rules_detail

// Key -> its forms in catalogue order.
inline const std::map<std::string, std::vector<GradeRule>>& grade_rules() {
    using namespace grade_rules_detail;
    static const std::map<std::string, std::vector<GradeRule>> table = [] {
        std::map<std::string, std::vector<GradeRule>> t;
        t["cheng_16"] = {times_table(6)};
        t["cheng_19"] = {times_table(9)};
        t["chu_16"] = {division_table(6)};
        t["chu_19"] = {division_table(9)};
        t["chengchu"] = {times_table(9), division_table(9)};
        // A blank beside a 0 has no single answer: 1 to 9 whatever the box says.
        t["chengchu_tiankong"] = {
            pairs(1, 9, 1, 1, 9, 1, always,
                  [](int a, int b) { return s(a) + " × " + kBlank + " = " + s(a * b); }),
            pairs(1, 9, 1, 1, 9, 1, always,
                  [](int a, int b) { return kBlank + " × " + s(b) + " = " + s(a * b); }),
            pairs(1, 9, 1, 1, 9, 1, always,
                  [](int d, int q) { return s(d * q) + " ÷ " + kBlank + " = " + s(q); }),
            pairs(1, 9, 1, 1, 9, 1, always,
                  [](int d, int q) { return kBlank + " ÷ " + s(d) + " = " + s(q); }),
        };
        auto z9_triples = [](std::function<bool(int, int, int)> ok, const char* sign) {
            return GradeRule([=](bool ex) {
                Texts out;
                for (int a = z_lo(ex); a <= 9; ++a)
                    for (int b = z_lo(ex); b <= 9; ++b)
                        for (int c = z_lo(ex); c <= 9; ++c)
                            if (ok(a, b, c))
                                out.push_back(s(a) + " × " + s(b) + sign + s(c) + " = ");
                return out;
            });
        };
        t["chengjia_chengjian"] = {
            z9_triples([](int, int, int) { return true; }, " + "),
            z9_triples([](int a, int b, int c) { return a * b >= c; }, " - "),
        };
        t["yushu_chu"] = {with_remainder([](int x, int d, int, int) {
            return s(x) + " ÷ " + s(d) + " = " + kBlank + "……" + kBlank;
        })};
        t["yushu_tiankong"] = {
            with_remainder([](int, int d, int q, int r) {
                return kBlank + " ÷ " + s(d) + " = " + s(q) + "……" + s(r);
            }),
            with_remainder([](int x, int, int q, int r) {
                return s(x) + " ÷ " + kBlank + " = " + s(q) + "……" + s(r);
            }),
        };
        t["liangji_hunhe"] = {
            triples(
                {1, 99}, {2, 9}, {2, 9}, [](int a, int b, int c) { return a + b * c <= 100; },
                [](int a, int b, int c) { return s(a) + " + " + s(b) + " × " + s(c) + " = "; }),
            triples(
                {1, 100}, {2, 9}, {2, 9}, [](int a, int b, int c) { return a >= b * c; },
                [](int a, int b, int c) { return s(a) + " - " + s(b) + " × " + s(c) + " = "; }),
            // a = b · q
            triples(
                {1, 9}, {2, 9}, {1, 99}, [](int q, int, int c) { return q + c <= 100; },
                [](int q, int b, int c) { return s(b * q) + " ÷ " + s(b) + " + " + s(c) + " = "; }),
            // b = c · q
            triples(
                {10, 100}, {1, 9}, {2, 9}, [](int, int, int) { return true; },
                [](int a, int q, int c) { return s(a) + " - " + s(c * q) + " ÷ " + s(c) + " = "; }),
        };
        t["kuohao_hunhe"] = {
            triples(
                {1, 8}, {1, 8}, {2, 9}, [](int a, int b, int) { return a + b <= 9; },
                [](int a, int b, int c) { return bracketed(a, " + ", b) + " × " + s(c) + " = "; }),
            triples(
                {10, 18}, {1, 9}, {2, 9},
                [](int a, int b, int) { return 1 <= a - b && a - b <= 9; },
                [](int a, int b, int c) { return bracketed(a, " - ", b) + " × " + s(c) + " = "; }),
            triples(
                {1, 80}, {1, 80}, {2, 9},
                [](int a, int b, int c) {
                    return (a + b) % c == 0 && 1 <= (a + b) / c && (a + b) / c <= 9;
                },
                [](int a, int b, int c) { return bracketed(a, " + ", b) + " ÷ " + s(c) + " = "; }),
            triples(
                {20, 100}, {1, 50}, {1, 50}, [](int a, int b, int c) { return b + c <= a; },
                [](int a, int b, int c) { return s(a) + " - " + bracketed(b, " + ", c) + " = "; }),
        };
        t["zhengbai_jiajian"] = {
            pairs(100, 900, 100, 100, 900, 100, always, plus_text),
            pairs(
                200, 1800, 100, 100, 900, 100, [](int a, int b) { return a > b; }, minus_text),
            pairs(
                1000, 9000, 1000, 1000, 9000, 1000, [](int a, int b) { return a + b <= 10000; },
                plus_text),
            pairs(
                2000, 10000, 1000, 1000, 9000, 1000, [](int a, int b) { return a > b; },
                minus_text),
        };
        auto tens_ok = [](int a, int b) { return a % 100 != 0 && b % 100 != 0; };
        t["jibaijishi_jiajian"] = {
            pairs(
                110, 990, 10, 110, 990, 10,
                [=](int a, int b) { return tens_ok(a, b) && a + b <= 1000; }, plus_text),
            pairs(
                110, 990, 10, 110, 990, 10, [=](int a, int b) { return tens_ok(a, b) && a > b; },
                minus_text),
        };
        t["sanwei_jiajian"] = {
            pairs(
                100, 999, 1, 100, 999, 1, [](int a, int b) { return !carries_somewhere(a, b); },
                plus_text),
            pairs(
                100, 999, 1, 100, 999, 1,
                [](int a, int b) { return carries_somewhere(a, b) && a + b <= 999; }, plus_text),
            pairs(
                100, 999, 1, 100, 999, 1,
                [](int a, int b) { return !borrows_somewhere(a, b) && a > b; }, minus_text),
            pairs(
                100, 999, 1, 100, 999, 1,
                [](int a, int b) { return borrows_somewhere(a, b) && a > b; }, minus_text),
        };
        t["zhengshi_cheng_yi"] = {
            pairs(10, 90, 10, 2, 9, 1, always, times_text),
            pairs(100, 900, 100, 2, 9, 1, always, [](int a, int b) { return times_text(b, a); }),
        };
        auto two_digits = [](int a) { return a % 10 != 0; };
        t["liangwei_cheng_yi"] = {
            pairs(
                11, 99, 1, 2, 9, 1,
                [=](int a, int b) {
                    return two_digits(a) && (a % 10) * b <= 9 && (a / 10) * b <= 9;
                },
                times_text),
            pairs(
                11, 99, 1, 2, 9, 1,
                [=](int a, int b) { return two_digits(a) && (a % 10) * b >= 10 && a * b <= 200; },
                times_text),
        };
        t["zhengshi_chu_yi"] = {
            pairs(2, 9, 1, 1, 9, 1, always, [](int d, int q) { return divide_text(d, 10 * q); }),
            pairs(2, 9, 1, 1, 9, 1, always, [](int d, int q) { return divide_text(d, 100 * q); }),
        };
        auto digits_divide = [](int d, int q) {
            const int x = d * q;
            return (x / 10) % d == 0 && (x % 10) % d == 0;
        };
        t["liangwei_chu_yi"] = {
            pairs(
                2, 9, 1, 10, 49, 1,
                [=](int d, int q) { return d * q <= 99 && digits_divide(d, q); }, divide_text),
            pairs(
                2, 9, 1, 10, 49, 1,
                [=](int d, int q) { return d * q <= 99 && !digits_divide(d, q); }, divide_text),
        };
        t["cheng_zhengshi"] = {
            pairs(10, 90, 10, 10, 90, 10, always, times_text),
            pairs(
                11, 99, 1, 20, 90, 10, [=](int a, int b) { return two_digits(a) && a * b <= 2000; },
                times_text),
        };
        t["chu_zhengshi"] = {pairs(20, 90, 10, 2, 9, 1, always, divide_text)};
        // Written multiplication and division: the three-digit numbers are
        // never whole hundreds, the two-digit factors never whole tens.
        t["sanwei_cheng_yi"] = {pairs(
            100, 999, 1, 2, 9, 1, [](int a, int) { return a % 100 != 0; }, times_text)};
        t["liangwei_cheng_liangwei"] = {pairs(
            11, 99, 1, 11, 99, 1, [](int a, int b) { return a % 10 != 0 && b % 10 != 0; },
            times_text)};
        auto three_digit_dividend = [](int x) { return 100 <= x && x <= 999 && x % 100 != 0; };
        t["sanwei_chu_yi"] = {
            [=](bool) {
                Texts out;
                for (int x = 100; x <= 999; ++x)
                    for (int d = 2; d <= 9; ++d)
                        if (three_digit_dividend(x) && x % d == 0)
                            out.push_back(s(x) + " ÷ " + s(d) + " = ");
                return out;
            },
            [=](bool) {
                Texts out;
                for (int x = 100; x <= 999; ++x)
                    for (int d = 2; d <= 9; ++d)
                        if (three_digit_dividend(x) && x % d != 0)
                            out.push_back(s(x) + " ÷ " + s(d) + " = " + kBlank + "……" + kBlank);
                return out;
            },
        };
        return t;
    }();
    return table;
}

// What enumeration finds for each form: its valid problems (one text each),
// and the smallest and largest number its texts show.
struct FormFigures {
    const char* key;
    int form;  // from 1
    long problems_zero_excluded;
    long problems_zero_allowed;
    int smallest_zero_excluded;
    int smallest_zero_allowed;
    int largest;
};

// clang-format off
inline constexpr FormFigures kFormFigures[] = {
    {"cheng_16", 1, 36, 49, 1, 0, 6},
    {"cheng_19", 1, 81, 100, 1, 0, 9},
    {"chu_16", 1, 36, 42, 1, 0, 36},
    {"chu_19", 1, 81, 90, 1, 0, 81},
    {"chengchu", 1, 81, 100, 1, 0, 9},
    {"chengchu", 2, 81, 90, 1, 0, 81},
    {"chengchu_tiankong", 1, 81, 81, 1, 1, 81},
    {"chengchu_tiankong", 2, 81, 81, 1, 1, 81},
    {"chengchu_tiankong", 3, 81, 81, 1, 1, 81},
    {"chengchu_tiankong", 4, 81, 81, 1, 1, 9},
    {"chengjia_chengjian", 1, 729, 1000, 1, 0, 9},
    {"chengjia_chengjian", 2, 652, 752, 1, 0, 9},
    {"yushu_chu", 1, 324, 324, 2, 2, 89},
    {"yushu_tiankong", 1, 324, 324, 1, 1, 9},
    {"yushu_tiankong", 2, 324, 324, 1, 1, 89},
    {"liangji_hunhe", 1, 4464, 4464, 1, 1, 96},
    {"liangji_hunhe", 2, 4528, 4528, 2, 2, 100},
    {"liangji_hunhe", 3, 6840, 6840, 1, 1, 99},
    {"liangji_hunhe", 4, 6552, 6552, 2, 2, 100},
    {"kuohao_hunhe", 1, 288, 288, 1, 1, 9},
    {"kuohao_hunhe", 2, 360, 360, 1, 1, 18},
    {"kuohao_hunhe", 3, 1908, 1908, 1, 1, 80},
    {"kuohao_hunhe", 4, 123860, 123860, 1, 1, 100},
    {"zhengbai_jiajian", 1, 81, 81, 100, 100, 900},
    {"zhengbai_jiajian", 2, 117, 117, 100, 100, 1800},
    {"zhengbai_jiajian", 3, 45, 45, 1000, 1000, 9000},
    {"zhengbai_jiajian", 4, 45, 45, 1000, 1000, 10000},
    {"jibaijishi_jiajian", 1, 2628, 2628, 110, 110, 890},
    {"jibaijishi_jiajian", 2, 3240, 3240, 110, 110, 990},
    {"sanwei_jiajian", 1, 108900, 108900, 100, 100, 899},
    {"sanwei_jiajian", 2, 211500, 211500, 101, 101, 889},
    {"sanwei_jiajian", 3, 135225, 135225, 100, 100, 999},
    {"sanwei_jiajian", 4, 269325, 269325, 101, 101, 998},
    {"zhengshi_cheng_yi", 1, 72, 72, 2, 2, 90},
    {"zhengshi_cheng_yi", 2, 72, 72, 2, 2, 900},
    {"liangwei_cheng_yi", 1, 34, 34, 2, 2, 44},
    {"liangwei_cheng_yi", 2, 184, 184, 2, 2, 99},
    {"zhengshi_chu_yi", 1, 72, 72, 2, 2, 810},
    {"zhengshi_chu_yi", 2, 72, 72, 2, 2, 8100},
    {"liangwei_chu_yi", 1, 48, 48, 2, 2, 99},
    {"liangwei_chu_yi", 2, 58, 58, 2, 2, 98},
    {"cheng_zhengshi", 1, 81, 81, 10, 10, 90},
    {"cheng_zhengshi", 2, 258, 258, 11, 11, 99},
    {"chu_zhengshi", 1, 64, 64, 20, 20, 810},
    {"sanwei_cheng_yi", 1, 7128, 7128, 2, 2, 999},
    {"liangwei_cheng_liangwei", 1, 6561, 6561, 11, 11, 99},
    {"sanwei_chu_yi", 1, 1606, 1606, 2, 2, 999},
    {"sanwei_chu_yi", 2, 5522, 5522, 2, 2, 999},
};
// clang-format on

}  // namespace tovimo::testing
