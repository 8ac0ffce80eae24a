#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace tovimo {

// A short list of constants with a fixed capacity, so catalogue entries can be
// written as brace lists and still be constexpr.
template <class T, std::size_t Capacity>
class FixedList {
  public:
    constexpr FixedList() = default;
    constexpr FixedList(std::initializer_list<T> items) : size_(items.size()) {
        if (items.size() > Capacity) throw "FixedList: too many items";  // fails the constant
        std::copy(items.begin(), items.end(), items_.begin());
    }
    constexpr std::size_t size() const { return size_; }
    constexpr const T& operator[](std::size_t i) const { return items_[i]; }
    constexpr const T* begin() const { return items_.data(); }
    constexpr const T* end() const { return items_.data() + size_; }

  private:
    std::array<T, Capacity> items_{};
    std::size_t size_ = 0;
};

// An inclusive operand range. A zero-flag-dependent range starts at 1 while
// zeros are excluded and at 0 while they are allowed; its upper end is fixed.
// A range with a step holds lo, lo + step, ..., hi (tens, hundreds): the
// engine draws the multiple and scales it, so every value is equally likely.
struct OperandRange {
    int lo = 0;
    int hi = 0;
    bool zero_flag = false;
    int step = 1;

    constexpr int lower(bool zero_excluded) const {
        return zero_flag ? (zero_excluded ? 1 : 0) : lo;
    }
};

constexpr OperandRange fixed(int lo, int hi) { return {lo, hi, false}; }
constexpr OperandRange zero_flag_upto(int hi) { return {0, hi, true}; }
// {lo, lo + step, ..., hi}; lo and hi are multiples of step.
constexpr OperandRange stepped(int lo, int hi, int step) { return {lo, hi, false, step}; }

// One drawn problem: the operands and the result. For most forms the result is
// evaluated from left to right; a form with its own `compute` may also turn
// the drawn values into the numbers the problem shows (the dividend from the
// divisor and the quotient, say), so a valid problem is drawn directly.
struct Draw {
    int a = 0;
    int b = 0;
    int c = 0;
    int x = 0;
};

// The number a template's "{a}", "{b}", "{c}" or "{x}" names.
constexpr int number_named(char name, const Draw& draw) {
    switch (name) {
        case 'a':
            return draw.a;
        case 'b':
            return draw.b;
        case 'c':
            return draw.c;
        default:
            return draw.x;
    }
}

// How a form computes its result, and which draws it accepts. `signs` holds the
// operator before b and, in three-number forms, the one before c, applied left
// to right. A form with `compute` works its numbers out itself instead
// (precedence, brackets, a remainder); `accepts` then sees what it made.
struct FormTest {
    std::array<char, 2> signs{};
    bool (*accepts)(const Draw&) = nullptr;
    void (*compute)(Draw&) = nullptr;
};

// Templates: {a}, {b}, {c} and {x} are written as numbers. {?v} is a blank
// "(  )" that the key fills with v in brackets; {!v} is written in the key
// alone, after the equals sign: "{a} + {?b} = {x}", "{a} × {b} = {!x}".
struct ProblemForm {
    FixedList<OperandRange, 3> operands;       // a, b and maybe c, drawn in that order
    FixedList<std::string_view, 3> templates;  // one, or three for a form with a choice
    bool choice = false;                       // draw m from 1 to 3 and write template m
    FormTest test;
    // The first `held` operands are drawn once for a problem: a draw that
    // fails draws only the others again, so each value of a held operand is
    // as likely as any other however many problems it allows (one_of_each
    // rounds only).
    int held = 0;
};

// How a sheet's rounds go. `in_order`: each round tries every form once in
// catalogue order and keeps what passes. `one_of_each`: each round gives one
// problem of every form, in an order drawn anew, each form drawing until a
// draw passes, so a type of k forms holds each form 100/k times.
enum class Rounds { in_order, one_of_each };

struct ProblemType {
    std::string_view key;
    std::string_view sheet_title;
    FixedList<ProblemForm, 4> forms;
    int pad_width = 18;  // the preview's columns for one problem
    int title_breaks = 2;
    Rounds rounds = Rounds::in_order;
    int page = 1;      // the page of type buttons that holds the type's button
    int per_line = 4;  // problems a line in the preview
    // Problems on the type's 竖式 page: 20, 12 or 9; 0 for a type without a
    // 竖式 form.
    int shushi = 0;
};

}  // namespace tovimo
