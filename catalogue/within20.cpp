// General addition and subtraction within 20: every operand runs from 1 (0 when
// zeros are allowed) to 20, with no condition on the ones digits.
#include "catalogue/catalogue.hpp"
#include "catalogue/forms.hpp"

namespace tovimo::catalogue {

namespace {
constexpr OperandRange n = zero_flag_upto(20);
using C = Chains<20>;
constexpr ProblemForm add = two_operands(n, n, '+', at_most<20>, "{a} + {b} = {!x}");
constexpr ProblemForm subtract = two_operands(n, n, '-', between_0_and<20>, "{a} - {b} = {!x}");
}  // namespace

// clang-format off
constinit const ProblemType in20_jia{"in20_jia", "20以内加法", {add}, 18, 2};
constinit const ProblemType in20_jian{"in20_jian", "20以内减法", {subtract}, 18, 2};
constinit const ProblemType in20_jia_and_jian{"in20_jia_and_jian", "20以内加法减法混合", {add, subtract}, 18, 2};
constinit const ProblemType in20_lianjia{"in20_lianjia", "20以内连续加法", {C::add(n)}, 18, 2};
constinit const ProblemType in20_lianjian{"in20_lianjian", "20以内连续减法", {C::subtract(n)}, 18, 2};
constinit const ProblemType in20_lianjia_and_lianjian{"in20_lianjia_and_lianjian", "20以内连续加法连续减法混合",
    {C::add(n), C::subtract(n)}, 18, 1};
constinit const ProblemType in20_lianjia_and_lianjian_ronghe{"in20_lianjia_and_lianjian_ronghe", "20以内连续加法连续减法融合",
    {C::add(n), C::subtract(n), C::add_then_subtract(n), C::subtract_then_add(n)}, 18, 1};
// clang-format on

}  // namespace tovimo::catalogue
