// Numbers to 10 000 (grades 2 and 3): whole hundreds and thousands, numbers of
// hundreds and tens, and written addition and subtraction of three-digit
// numbers. Fixed ranges; the zero flag is ignored.
#include "catalogue/catalogue.hpp"
#include "catalogue/forms.hpp"

namespace tovimo::catalogue {

namespace {

constexpr bool positive(const Draw& d) { return d.x > 0; }
constexpr bool at_most_10000(const Draw& d) { return d.x <= 10000; }

// Hundreds and tens: the whole hundreds are left out of {110, 120, ..., 990}.
constexpr bool has_tens(int n) { return n % 100 != 0; }
constexpr bool tens_sum_to_1000(const Draw& d) {
    return has_tens(d.a) && has_tens(d.b) && d.x <= 1000;
}
constexpr bool tens_difference(const Draw& d) { return has_tens(d.a) && has_tens(d.b) && d.x > 0; }

// Column by column, as written arithmetic does it: ones, tens, hundreds.
constexpr bool no_column_carries(int a, int b) {
    for (; a > 0 || b > 0; a /= 10, b /= 10)
        if (a % 10 + b % 10 > 9) return false;
    return true;
}
constexpr bool no_column_borrows(int a, int b) {
    for (; a > 0 || b > 0; a /= 10, b /= 10)
        if (a % 10 < b % 10) return false;
    return true;
}
constexpr bool adds_without_carrying(const Draw& d) { return no_column_carries(d.a, d.b); }
constexpr bool adds_with_carrying(const Draw& d) {
    return !no_column_carries(d.a, d.b) && d.x <= 999;
}
constexpr bool subtracts_without_borrowing(const Draw& d) {
    return no_column_borrows(d.a, d.b) && d.x > 0;
}
constexpr bool subtracts_with_borrowing(const Draw& d) {
    return !no_column_borrows(d.a, d.b) && d.x > 0;
}

constexpr OperandRange hundreds = stepped(100, 900, 100);
constexpr OperandRange thousands = stepped(1000, 9000, 1000);
constexpr OperandRange tens = stepped(110, 990, 10);
constexpr OperandRange three_digits = fixed(100, 999);

}  // namespace

// clang-format off
constinit const ProblemType zhengbai_jiajian{"zhengbai_jiajian", "整百、整千数加减", {
    two_operands(hundreds, hundreds, '+', every_draw, "{a} + {b} = {!x}"),
    two_operands(stepped(200, 1800, 100), hundreds, '-', positive, "{a} - {b} = {!x}"),
    two_operands(thousands, thousands, '+', at_most_10000, "{a} + {b} = {!x}"),
    two_operands(stepped(2000, 10000, 1000), thousands, '-', positive, "{a} - {b} = {!x}")},
    18, 2, Rounds::one_of_each, 2};
constinit const ProblemType jibaijishi_jiajian{"jibaijishi_jiajian", "几百几十加减几百几十", {
    two_operands(tens, tens, '+', tens_sum_to_1000, "{a} + {b} = {!x}"),
    two_operands(tens, tens, '-', tens_difference, "{a} - {b} = {!x}")},
    18, 2, Rounds::one_of_each, 2, 4, 20};
constinit const ProblemType sanwei_jiajian{"sanwei_jiajian", "三位数加减法", {
    two_operands(three_digits, three_digits, '+', adds_without_carrying, "{a} + {b} = {!x}"),
    two_operands(three_digits, three_digits, '+', adds_with_carrying, "{a} + {b} = {!x}"),
    two_operands(three_digits, three_digits, '-', subtracts_without_borrowing, "{a} - {b} = {!x}"),
    two_operands(three_digits, three_digits, '-', subtracts_with_borrowing, "{a} - {b} = {!x}")},
    18, 2, Rounds::one_of_each, 2, 4, 20};
// clang-format on

}  // namespace tovimo::catalogue
