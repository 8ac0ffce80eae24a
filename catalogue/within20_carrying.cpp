// Within 20, the step across ten: addition without and with carrying,
// subtraction without and with borrowing. Fixed ranges; the zero flag is ignored.
#include "catalogue/catalogue.hpp"
#include "catalogue/forms.hpp"

namespace tovimo::catalogue {

namespace {
// a from 10 to 18 plus a one-digit b: no carry exactly while the sum stays below 20.
constexpr bool no_carry(const Draw& d) { return d.x < 20; }
// a from 11 to 19 minus a one-digit b: no borrow exactly while the result stays 10 or more.
constexpr bool no_borrow(const Draw& d) { return 10 <= d.x && d.x < 20; }
// Two one-digit numbers from 2 to 9: the sum passes ten (a sum of exactly 10 is not taken).
constexpr bool carries(const Draw& d) { return d.x >= 11; }
// a from 11 to 18 minus b from 2 to 9: the result drops below ten.
constexpr bool borrows(const Draw& d) { return 0 <= d.x && d.x < 10; }

constexpr ProblemForm add_no_carry =
    two_operands(fixed(10, 18), fixed(1, 9), '+', no_carry, "{a} + {b} = {!x}");
// Draws and tests as above, but writes the one-digit addend first.
constexpr ProblemForm add_no_carry_swapped =
    two_operands(fixed(10, 18), fixed(1, 9), '+', no_carry, "{b} + {a} = {!x}");
constexpr ProblemForm subtract_no_borrow =
    two_operands(fixed(11, 19), fixed(1, 9), '-', no_borrow, "{a} - {b} = {!x}");
constexpr ProblemForm add_carry =
    two_operands(fixed(2, 9), fixed(2, 9), '+', carries, "{a} + {b} = {!x}");
constexpr ProblemForm subtract_borrow =
    two_operands(fixed(11, 18), fixed(2, 9), '-', borrows, "{a} - {b} = {!x}");
}  // namespace

// clang-format off
constinit const ProblemType in20_bujinweijia{"in20_bujinweijia", "20以内不进位加法",
    {add_no_carry, add_no_carry_swapped}, 18, 2};
constinit const ProblemType in20_butuiweijian{"in20_butuiweijian", "20以内不退位减法", {subtract_no_borrow}, 18, 2};
constinit const ProblemType in20_bujinweijia_and_butuiweijian{"in20_bujinweijia_and_butuiweijian",
    "20以内不进位加法不退位减法混合", {add_no_carry, add_no_carry_swapped, subtract_no_borrow}, 18, 1};
constinit const ProblemType in20_jinweijia{"in20_jinweijia", "20以内进位加法", {add_carry}, 18, 2};
constinit const ProblemType in20_tuiweijian{"in20_tuiweijian", "20以内退位减法", {subtract_borrow}, 18, 2};
constinit const ProblemType in20_jinweijia_and_tuiweijian{"in20_jinweijia_and_tuiweijian", "20以内进位加法退位减法混合",
    {add_carry, subtract_borrow}, 18, 1};
// clang-format on

}  // namespace tovimo::catalogue
