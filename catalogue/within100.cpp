// Numbers up to 100: carrying and borrowing with a one- or two-digit second
// number, and three-number chains. Fixed ranges; the zero flag is ignored.
#include "catalogue/catalogue.hpp"
#include "catalogue/forms.hpp"

namespace tovimo::catalogue {

namespace {
// The ones column carries and the sum stays within 100: the sum reaches the
// next ten above the first addend's tens.
bool carries_one_digit(const Draw& d) { return (leading_digit(d.a) + 1) * 10 <= d.x && d.x <= 100; }
bool carries_two_digits(const Draw& d) {
    return (leading_digit(d.a) + leading_digit(d.b) + 1) * 10 <= d.x && d.x <= 100;
}
// The ones column borrows: the minuend's ones digit is smaller than the subtrahend.
bool borrows_one_digit(const Draw& d) { return second_digit(d.a) < d.b; }
bool borrows_two_digits(const Draw& d) { return second_digit(d.a) < second_digit(d.b) && d.x > 0; }

constexpr OperandRange n = fixed(10, 100);
using C = Chains<100>;
constexpr ProblemForm add_chain = chain(n, "++", at_most<100>, "{a} + {b} + {c} = {!x}");
constexpr ProblemForm subtract_chain = chain(n, "--", at_least_0, "{a} - {b} - {c} = {!x}");
}  // namespace

// clang-format off
constinit const ProblemType in100_jinweijia_1w{"in100_jinweijia_1w", "100以内进位加法(1位数)", {
    two_operands(fixed(21, 98), fixed(2, 9), '+', carries_one_digit, "{a} + {b} = {!x}"),
    two_operands(fixed(21, 98), fixed(2, 9), '+', carries_one_digit, "{b} + {a} = {!x}")}, 18, 2, Rounds::in_order, 1, 4, 20};
constinit const ProblemType in100_jinweijia_2w{"in100_jinweijia_2w", "100以内进位加法(2位数)", {
    two_operands(fixed(11, 100), fixed(11, 100), '+', carries_two_digits, "{a} + {b} = {!x}")}, 18, 2, Rounds::in_order, 1, 4, 20};
constinit const ProblemType in100_tuiweijian_1w{"in100_tuiweijian_1w", "100以内退位减法(1位数)", {
    two_operands(fixed(21, 100), fixed(1, 9), '-', borrows_one_digit, "{a} - {b} = {!x}")}, 18, 2, Rounds::in_order, 1, 4, 20};
constinit const ProblemType in100_tuiweijian_2w{"in100_tuiweijian_2w", "100以内退位减法(2位数)", {
    two_operands(fixed(20, 100), fixed(11, 99), '-', borrows_two_digits, "{a} - {b} = {!x}")}, 18, 2, Rounds::in_order, 1, 4, 20};
constinit const ProblemType in100_lianjia{"in100_lianjia", "100以内连续加法", {add_chain}, 18, 2};
constinit const ProblemType in100_lianjian{"in100_lianjian", "100以内连续减法", {subtract_chain}, 18, 2};
constinit const ProblemType in100_lianjia_and_lianjian{"in100_lianjia_and_lianjian", "100以内连续加法连续减法混合",
    {add_chain, subtract_chain}, 18, 1};
constinit const ProblemType in100_lianjia_and_lianjian_ronghe{"in100_lianjia_and_lianjian_ronghe", "100以内连续加法连续减法融合",
    {C::add_then_subtract(n), C::subtract_then_add(n)}, 18, 1};
// clang-format on

}  // namespace tovimo::catalogue
