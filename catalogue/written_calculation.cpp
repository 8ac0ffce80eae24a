// Multiplying and dividing by written calculation (grade 3): a three-digit
// number by one digit, two digits by two digits, and three digits divided by
// one digit, exactly or with a remainder. Fixed ranges; the zero flag is
// ignored. Each has a 竖式 form.
#include "catalogue/catalogue.hpp"
#include "catalogue/forms.hpp"

namespace tovimo::catalogue {

namespace {

constexpr void product(Draw& d) { d.x = d.a * d.b; }
constexpr void product_plus_c(Draw& d) { d.x = d.a * d.b + d.c; }

constexpr bool not_whole_tens(int n) { return n % 10 != 0; }
constexpr bool not_whole_hundreds(int n) { return n % 100 != 0; }

constexpr bool three_digits_times(const Draw& d) { return not_whole_hundreds(d.a); }
constexpr bool neither_whole_tens(const Draw& d) {
    return not_whole_tens(d.a) && not_whole_tens(d.b);
}
// The dividend x has three digits and is no whole hundred; a remainder c
// below the divisor a.
constexpr bool three_digit_dividend(const Draw& d) {
    return 100 <= d.x && d.x <= 999 && not_whole_hundreds(d.x) && d.c < d.a;
}

constexpr OperandRange two_to_nine = fixed(2, 9);
// Every quotient a three-digit dividend may have over a divisor of 2 to 9.
constexpr OperandRange quotients = fixed(11, 499);

// The divisor is held while the quotient (and remainder) are drawn: each
// divisor comes as often, and for it each problem it allows.
constexpr ProblemForm divisor_held(ProblemForm form) {
    form.held = 1;
    return form;
}

}  // namespace

// clang-format off
constinit const ProblemType sanwei_cheng_yi{"sanwei_cheng_yi", "三位数乘一位数", {
    computed({fixed(100, 999), two_to_nine}, product, three_digits_times, "{a} × {b} = {!x}")},
    18, 2, Rounds::one_of_each, 2, 4, 20};
constinit const ProblemType liangwei_cheng_liangwei{"liangwei_cheng_liangwei", "两位数乘两位数", {
    computed({fixed(11, 99), fixed(11, 99)}, product, neither_whole_tens, "{a} × {b} = {!x}")},
    18, 2, Rounds::one_of_each, 2, 4, 12};
constinit const ProblemType sanwei_chu_yi{"sanwei_chu_yi", "三位数除以一位数", {
    divisor_held(computed({two_to_nine, quotients}, product, three_digit_dividend,
                          "{x} ÷ {a} = {!b}")),
    divisor_held(computed({two_to_nine, quotients, fixed(1, 8)}, product_plus_c,
                          three_digit_dividend, "{x} ÷ {a} = {?b}……{?c}"))},
    25, 2, Rounds::one_of_each, 2, 3, 9};
// clang-format on

}  // namespace tovimo::catalogue
