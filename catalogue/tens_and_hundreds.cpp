// Multiplying and dividing with tens and hundreds (grades 3 and 4). Fixed
// ranges; the zero flag is ignored.
#include "catalogue/catalogue.hpp"
#include "catalogue/forms.hpp"

namespace tovimo::catalogue {

namespace {

// a × b; a division draws its divisor a and quotient b, and shows the product
// as the dividend x.
constexpr void product(Draw& d) { d.x = d.a * d.b; }
// Tens digit a and ones digit b, each 1 to 4, and the one-digit factor c: so
// few two-digit numbers multiply without carrying that they are drawn directly.
constexpr void two_digit_times(Draw& d) {
    d.a = 10 * d.a + d.b;
    d.b = d.c;
    d.c = 0;
    d.x = d.a * d.b;
}

constexpr bool not_whole_tens(int n) { return n % 10 != 0; }
constexpr bool no_carry(const Draw& d) { return (d.a % 10) * d.b <= 9 && (d.a / 10) * d.b <= 9; }
constexpr bool ones_carry(const Draw& d) {
    return not_whole_tens(d.a) && (d.a % 10) * d.b >= 10 && d.x <= 200;
}
// Both digits of the dividend divide by the divisor: 42 ÷ 2, 80 ÷ 4.
constexpr bool digits_divide(const Draw& d) {
    return (d.x / 10) % d.a == 0 && (d.x % 10) % d.a == 0;
}
constexpr bool two_digits_digitwise(const Draw& d) { return d.x <= 99 && digits_divide(d); }
constexpr bool two_digits_otherwise(const Draw& d) { return d.x <= 99 && !digits_divide(d); }
constexpr bool two_digits_by_tens(const Draw& d) { return not_whole_tens(d.a) && d.x <= 2000; }

constexpr OperandRange two_to_nine = fixed(2, 9);
constexpr OperandRange tens = stepped(10, 90, 10);

}  // namespace

// clang-format off
constinit const ProblemType zhengshi_cheng_yi{"zhengshi_cheng_yi", "整十、整百数乘一位数", {
    computed({tens, two_to_nine}, product, every_draw, "{a} × {b} = {!x}"),
    computed({stepped(100, 900, 100), two_to_nine}, product, every_draw, "{b} × {a} = {!x}")},
    18, 2, Rounds::one_of_each, 2};
constinit const ProblemType liangwei_cheng_yi{"liangwei_cheng_yi", "两位数乘一位数", {
    computed({fixed(1, 4), fixed(1, 4), two_to_nine}, two_digit_times, no_carry, "{a} × {b} = {!x}"),
    computed({fixed(11, 99), two_to_nine}, product, ones_carry, "{a} × {b} = {!x}")},
    18, 2, Rounds::one_of_each, 2, 4, 20};
constinit const ProblemType zhengshi_chu_yi{"zhengshi_chu_yi", "整十、整百数除以一位数", {
    computed({two_to_nine, tens}, product, every_draw, "{x} ÷ {a} = {!b}"),
    computed({two_to_nine, stepped(100, 900, 100)}, product, every_draw, "{x} ÷ {a} = {!b}")},
    18, 2, Rounds::one_of_each, 2};
constinit const ProblemType liangwei_chu_yi{"liangwei_chu_yi", "两位数除以一位数", {
    computed({two_to_nine, fixed(10, 49)}, product, two_digits_digitwise, "{x} ÷ {a} = {!b}"),
    computed({two_to_nine, fixed(10, 49)}, product, two_digits_otherwise, "{x} ÷ {a} = {!b}")},
    18, 2, Rounds::one_of_each, 2, 4, 12};
constinit const ProblemType cheng_zhengshi{"cheng_zhengshi", "两位数乘整十数", {
    computed({tens, tens}, product, every_draw, "{a} × {b} = {!x}"),
    computed({fixed(11, 99), stepped(20, 90, 10)}, product, two_digits_by_tens, "{a} × {b} = {!x}")},
    18, 2, Rounds::one_of_each, 2};
constinit const ProblemType chu_zhengshi{"chu_zhengshi", "除数是整十数的除法", {
    computed({stepped(20, 90, 10), two_to_nine}, product, every_draw, "{x} ÷ {a} = {!b}")},
    18, 2, Rounds::one_of_each, 2};
// clang-format on

}  // namespace tovimo::catalogue
