// Addition and subtraction within 10: every operand runs from 1 (0 when zeros
// are allowed) to 10.
#include "catalogue/catalogue.hpp"
#include "catalogue/forms.hpp"

namespace tovimo::catalogue {

namespace {
constexpr OperandRange n = zero_flag_upto(10);
using C = Chains<10>;
constexpr ProblemForm add = two_operands(n, n, '+', at_most<10>, "{a} + {b} = {!x}");
constexpr ProblemForm subtract = two_operands(n, n, '-', between_0_and<10>, "{a} - {b} = {!x}");
}  // namespace

// clang-format off
constinit const ProblemType in10_jia{"in10_jia", "10以内加法", {add}, 18, 2};
constinit const ProblemType in10_jian{"in10_jian", "10以内减法", {subtract}, 18, 2};
constinit const ProblemType in10_jia_and_jian{"in10_jia_and_jian", "10以内加法减法混合", {add, subtract}, 18, 2};
constinit const ProblemType in10_lianjia{"in10_lianjia", "10以内连续加法", {C::add(n)}, 18, 2};
constinit const ProblemType in10_lianjian{"in10_lianjian", "10以内连续减法", {C::subtract(n)}, 18, 2};
constinit const ProblemType in10_lianjia_and_lianjian{"in10_lianjia_and_lianjian", "10以内连续加法连续减法混合",
    {C::add(n), C::subtract(n)}, 18, 1};
constinit const ProblemType in10_lianjia_and_lianjian_ronghe{"in10_lianjia_and_lianjian_ronghe", "10以内连续加法连续减法融合",
    {C::add(n), C::subtract(n), C::add_then_subtract(n), C::subtract_then_add(n)}, 18, 1};
// clang-format on

}  // namespace tovimo::catalogue
