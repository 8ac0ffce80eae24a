// The multiplication table and division by it (grade 2): products and
// quotients up to 9 × 9, multiply-then-add, and division with a remainder.
// Z(n) ranges start at 1 while "除 '0'" is ticked and at 0 while it is not.
#include "catalogue/catalogue.hpp"
#include "catalogue/forms.hpp"

namespace tovimo::catalogue {

namespace {

// a × b. A division draws its divisor a and quotient b and shows the product
// as the dividend x, so every draw is a valid problem.
constexpr void product(Draw& d) { d.x = d.a * d.b; }
constexpr void product_plus_c(Draw& d) { d.x = d.a * d.b + d.c; }
constexpr void product_minus_c(Draw& d) { d.x = d.a * d.b - d.c; }

// Divisor a, quotient b, remainder c: the remainder is smaller than the divisor.
constexpr bool remainder_below_divisor(const Draw& d) { return d.c < d.a; }

constexpr ProblemForm times(OperandRange r) {
    return computed({r, r}, product, every_draw, "{a} × {b} = {!x}");
}
constexpr ProblemForm divide(int divisor_hi, OperandRange quotient) {
    return computed({fixed(1, divisor_hi), quotient}, product, every_draw, "{x} ÷ {a} = {!b}");
}

constexpr OperandRange one_to_nine = fixed(1, 9);
// A blank beside a 0 would have no single answer: 1 to 9 whatever the box says.
constexpr ProblemForm blank_second_factor =
    computed({one_to_nine, one_to_nine}, product, every_draw, "{a} × {?b} = {x}");
constexpr ProblemForm blank_first_factor =
    computed({one_to_nine, one_to_nine}, product, every_draw, "{?a} × {b} = {x}");
constexpr ProblemForm blank_divisor =
    computed({one_to_nine, one_to_nine}, product, every_draw, "{x} ÷ {?a} = {b}");
constexpr ProblemForm blank_dividend =
    computed({one_to_nine, one_to_nine}, product, every_draw, "{?x} ÷ {a} = {b}");

constexpr OperandRange z9 = zero_flag_upto(9);
constexpr ProblemForm times_plus =
    computed({z9, z9, z9}, product_plus_c, every_draw, "{a} × {b} + {c} = {!x}");
constexpr ProblemForm times_minus =
    computed({z9, z9, z9}, product_minus_c, at_least_0, "{a} × {b} - {c} = {!x}");

// Divisor 2 to 9, quotient 1 to 9, remainder 1 to divisor - 1.
constexpr ProblemForm with_remainder(std::string_view tmpl) {
    return computed({fixed(2, 9), fixed(1, 9), fixed(1, 8)}, product_plus_c,
                    remainder_below_divisor, tmpl);
}

}  // namespace

// clang-format off
constinit const ProblemType cheng_16{"cheng_16", "表内乘法(1~6)", {times(zero_flag_upto(6))},
    18, 2, Rounds::one_of_each, 2};
constinit const ProblemType cheng_19{"cheng_19", "表内乘法(1~9)", {times(z9)},
    18, 2, Rounds::one_of_each, 2};
constinit const ProblemType chu_16{"chu_16", "表内除法(1~6)", {divide(6, zero_flag_upto(6))},
    18, 2, Rounds::one_of_each, 2};
constinit const ProblemType chu_19{"chu_19", "表内除法(1~9)", {divide(9, z9)},
    18, 2, Rounds::one_of_each, 2};
constinit const ProblemType chengchu{"chengchu", "表内乘除法混合", {times(z9), divide(9, z9)},
    18, 2, Rounds::one_of_each, 2};
constinit const ProblemType chengchu_tiankong{"chengchu_tiankong", "表内乘除法填空题",
    {blank_second_factor, blank_first_factor, blank_divisor, blank_dividend},
    18, 2, Rounds::one_of_each, 2};
constinit const ProblemType chengjia_chengjian{"chengjia_chengjian", "乘加乘减", {times_plus, times_minus},
    18, 2, Rounds::one_of_each, 2};
constinit const ProblemType yushu_chu{"yushu_chu", "有余数的除法",
    {with_remainder("{x} ÷ {a} = {?b}……{?c}")}, 25, 2, Rounds::one_of_each, 2, 3, 12};
constinit const ProblemType yushu_tiankong{"yushu_tiankong", "有余数的除法填空题",
    {with_remainder("{?x} ÷ {a} = {b}……{c}"), with_remainder("{x} ÷ {?a} = {b}……{c}")},
    25, 2, Rounds::one_of_each, 2, 3};
// clang-format on

}  // namespace tovimo::catalogue
