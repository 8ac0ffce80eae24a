// Two-step problems (grades 2 and 3): × and ÷ before + and -, brackets first.
// Fixed ranges; the zero flag is ignored.
#include "catalogue/catalogue.hpp"
#include "catalogue/forms.hpp"

namespace tovimo::catalogue {

namespace {

constexpr void add_product(Draw& d) { d.x = d.a + d.b * d.c; }
constexpr void subtract_product(Draw& d) { d.x = d.a - d.b * d.c; }
// a ÷ b + c, drawn as quotient a, divisor b and c: the dividend is a · b.
constexpr void quotient_plus(Draw& d) {
    d.x = d.a + d.c;
    d.a *= d.b;
}
// a - b ÷ c, drawn as a, quotient b and divisor c: the dividend is b · c.
constexpr void minus_quotient(Draw& d) {
    d.x = d.a - d.b;
    d.b *= d.c;
}
constexpr void sum_times(Draw& d) { d.x = (d.a + d.b) * d.c; }
constexpr void difference_times(Draw& d) { d.x = (d.a - d.b) * d.c; }
// (a + b) ÷ c, drawn as a, quotient b and divisor c: b is what makes the sum
// c times the quotient. Each valid problem has exactly one draw.
constexpr void sum_divided(Draw& d) {
    d.x = d.b;
    d.b = d.c * d.b - d.a;
}
constexpr void minus_sum(Draw& d) { d.x = d.a - (d.b + d.c); }

constexpr bool at_most_100(const Draw& d) { return d.x <= 100; }
constexpr bool sum_at_most_9(const Draw& d) { return d.a + d.b <= 9; }
constexpr bool difference_1_to_9(const Draw& d) { return 1 <= d.a - d.b && d.a - d.b <= 9; }
constexpr bool second_addend_1_to_80(const Draw& d) { return 1 <= d.b && d.b <= 80; }

constexpr OperandRange two_to_nine = fixed(2, 9);

}  // namespace

// clang-format off
constinit const ProblemType liangji_hunhe{"liangji_hunhe", "两级混合运算", {
    computed({fixed(1, 99), two_to_nine, two_to_nine}, add_product, at_most_100, "{a} + {b} × {c} = {!x}"),
    computed({fixed(1, 100), two_to_nine, two_to_nine}, subtract_product, at_least_0, "{a} - {b} × {c} = {!x}"),
    computed({fixed(1, 9), two_to_nine, fixed(1, 99)}, quotient_plus, at_most_100, "{a} ÷ {b} + {c} = {!x}"),
    computed({fixed(10, 100), fixed(1, 9), two_to_nine}, minus_quotient, every_draw, "{a} - {b} ÷ {c} = {!x}")},
    18, 2, Rounds::one_of_each, 2};
constinit const ProblemType kuohao_hunhe{"kuohao_hunhe", "带小括号的混合运算", {
    computed({fixed(1, 8), fixed(1, 8), two_to_nine}, sum_times, sum_at_most_9, "({a} + {b}) × {c} = {!x}"),
    computed({fixed(10, 18), fixed(1, 9), two_to_nine}, difference_times, difference_1_to_9, "({a} - {b}) × {c} = {!x}"),
    computed({fixed(1, 80), fixed(1, 9), two_to_nine}, sum_divided, second_addend_1_to_80, "({a} + {b}) ÷ {c} = {!x}"),
    computed({fixed(20, 100), fixed(1, 50), fixed(1, 50)}, minus_sum, at_least_0, "{a} - ({b} + {c}) = {!x}")},
    18, 2, Rounds::one_of_each, 2};
// clang-format on

}  // namespace tovimo::catalogue
