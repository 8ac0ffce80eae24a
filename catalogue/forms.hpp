#pragma once

// Building blocks of the catalogue entries: acceptance conditions and the
// common shapes of forms, shared by the families.

#include <charconv>
#include <string_view>

#include "worksheet/problem_type.hpp"

namespace tovimo::catalogue {

// --- acceptance conditions over a draw -------------------------------------

template <int N>
constexpr bool at_most(const Draw& d) {
    return d.x <= N;
}

template <int N>
constexpr bool between_0_and(const Draw& d) {
    return 0 <= d.x && d.x <= N;
}

// a - b + c: the partial difference must not be negative either.
template <int N>
constexpr bool between_0_and_no_negative_step(const Draw& d) {
    return 0 <= d.x && d.x <= N && d.a - d.b >= 0;
}

constexpr bool at_least_0(const Draw& d) { return d.x >= 0; }

constexpr bool every_draw(const Draw&) { return true; }

// Digits read off the decimal text of a number without leading zeros: the
// leading digit is its first character, the second digit its second.
inline int digit_of(int number, std::size_t position) {
    char text[16];
    auto [end, ec] = std::to_chars(text, text + sizeof text, number);
    (void)ec;
    const auto length = static_cast<std::size_t>(end - text);
    return position < length ? text[position] - '0' : -1;
}
inline int leading_digit(int number) { return digit_of(number, 0); }
inline int second_digit(int number) { return digit_of(number, 1); }

// --- form shapes -------------------------------------------------------------

using Accepts = bool (*)(const Draw&);

// Two operands: "a <sign> b", one template.
constexpr ProblemForm two_operands(OperandRange a, OperandRange b, char sign, Accepts accepts,
                                   std::string_view tmpl) {
    return ProblemForm{{a, b}, {tmpl}, false, FormTest{{sign, '\0'}, accepts}};
}

// Operands whose numbers the form works out itself (`compute`), one template.
constexpr ProblemForm computed(FixedList<OperandRange, 3> operands, void (*compute)(Draw&),
                               Accepts accepts, std::string_view tmpl) {
    return ProblemForm{operands, {tmpl}, false, FormTest{{'\0', '\0'}, accepts, compute}};
}

// Three operands from one range: "a <s1> b <s2> c", one template.
constexpr ProblemForm chain(OperandRange r, std::string_view signs, Accepts accepts,
                            std::string_view tmpl) {
    return ProblemForm{{r, r, r}, {tmpl}, false, FormTest{{signs[0], signs[1]}, accepts}};
}

// Three operands with one of them hidden by the blank, chosen by m.
constexpr ProblemForm chain_with_blank(OperandRange r, std::string_view signs, Accepts accepts,
                                       std::string_view blank_a, std::string_view blank_b,
                                       std::string_view blank_c) {
    return ProblemForm{
        {r, r, r}, {blank_a, blank_b, blank_c}, true, FormTest{{signs[0], signs[1]}, accepts}};
}

// The four chains over one range up to N, as the within-10, within-20 and
// fill-in families use them.
template <int N>
struct Chains {
    static constexpr ProblemForm add(OperandRange r) {
        return chain(r, "++", at_most<N>, "{a} + {b} + {c} = {!x}");
    }
    static constexpr ProblemForm subtract(OperandRange r) {
        return chain(r, "--", between_0_and<N>, "{a} - {b} - {c} = {!x}");
    }
    static constexpr ProblemForm add_then_subtract(OperandRange r) {
        return chain(r, "+-", between_0_and<N>, "{a} + {b} - {c} = {!x}");
    }
    static constexpr ProblemForm subtract_then_add(OperandRange r) {
        return chain(r, "-+", between_0_and_no_negative_step<N>, "{a} - {b} + {c} = {!x}");
    }
};

}  // namespace tovimo::catalogue
