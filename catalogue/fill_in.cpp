// Fill-in-the-blank problems. One-blank types show the result and hide one of
// two operands; three-operand types hide one of three, chosen at random, and
// show no result.
#include "catalogue/catalogue.hpp"
#include "catalogue/forms.hpp"

namespace tovimo::catalogue {

namespace {

// The four one-blank forms over one range R with bound N.
template <int N>
struct OneBlank {
    static constexpr ProblemForm add_hide_b(OperandRange r) {
        return two_operands(r, r, '+', at_most<N>, "{a} + {?b} = {x}");
    }
    static constexpr ProblemForm add_hide_a(OperandRange r) {
        return two_operands(r, r, '+', at_most<N>, "{?a} + {b} = {x}");
    }
    static constexpr ProblemForm subtract_hide_b(OperandRange r) {
        return two_operands(r, r, '-', between_0_and<N>, "{a} - {?b} = {x}");
    }
    static constexpr ProblemForm subtract_hide_a(OperandRange r) {
        return two_operands(r, r, '-', between_0_and<N>, "{?a} - {b} = {x}");
    }
    static constexpr FixedList<ProblemForm, 4> forms(OperandRange r) {
        return {add_hide_b(r), add_hide_a(r), subtract_hide_b(r), subtract_hide_a(r)};
    }
};

// The three-operand forms over one range with bound N; m = 1, 2, 3 blanks a, b, c.
template <int N>
struct ThreeOperand {
    static constexpr ProblemForm add_chain(OperandRange r) {
        return chain_with_blank(r, "++", at_most<N>, "{?a} + {b} + {c} = {!x}",
                                "{a} + {?b} + {c} = {!x}", "{a} + {b} + {?c} = {!x}");
    }
    static constexpr ProblemForm subtract_chain(OperandRange r) {
        return chain_with_blank(r, "--", between_0_and<N>, "{?a} - {b} - {c} = {!x}",
                                "{a} - {?b} - {c} = {!x}", "{a} - {b} - {?c} = {!x}");
    }
    static constexpr ProblemForm add_then_subtract(OperandRange r) {
        return chain_with_blank(r, "+-", between_0_and<N>, "{?a} + {b} - {c} = {!x}",
                                "{a} + {?b} - {c} = {!x}", "{a} + {b} - {?c} = {!x}");
    }
    static constexpr ProblemForm subtract_then_add(OperandRange r) {
        return chain_with_blank(r, "-+", between_0_and_no_negative_step<N>,
                                "{?a} - {b} + {c} = {!x}", "{a} - {?b} + {c} = {!x}",
                                "{a} - {b} + {?c} = {!x}");
    }
    static constexpr FixedList<ProblemForm, 4> all_four(OperandRange r) {
        return {add_chain(r), subtract_chain(r), add_then_subtract(r), subtract_then_add(r)};
    }
};

}  // namespace

// clang-format off
constinit const ProblemType in10_tiankongti{"in10_tiankongti", "10以内填空题",
    OneBlank<10>::forms(fixed(1, 10)), 18, 2};
constinit const ProblemType in10_tiankongti_2{"in10_tiankongti_2", "10以内填空题(2)",
    ThreeOperand<10>::all_four(zero_flag_upto(10)), 19, 2};
constinit const ProblemType in20_tiankongti{"in20_tiankongti", "20以内填空题",
    OneBlank<20>::forms(fixed(1, 20)), 18, 2};
constinit const ProblemType in20_tiankongti_2{"in20_tiankongti_2", "20以内填空题(2)",
    ThreeOperand<20>::all_four(zero_flag_upto(20)), 19, 2};
constinit const ProblemType in100_tiankongti{"in100_tiankongti", "100以内填空题",
    OneBlank<100>::forms(fixed(10, 100)), 18, 2};
constinit const ProblemType in100_tiankongti_2{"in100_tiankongti_2", "100以内填空题(2)",
    {ThreeOperand<100>::add_then_subtract(fixed(10, 100)), ThreeOperand<100>::subtract_then_add(fixed(10, 100))}, 19, 2};
// clang-format on

}  // namespace tovimo::catalogue
