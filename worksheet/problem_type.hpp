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
struct OperandRange {
    int lo = 0;
    int hi = 0;
    bool zero_flag = false;

    constexpr int lower(bool zero_excluded) const {
        return zero_flag ? (zero_excluded ? 1 : 0) : lo;
    }
};

constexpr OperandRange fixed(int lo, int hi) { return {lo, hi, false}; }
constexpr OperandRange zero_flag_upto(int hi) { return {0, hi, true}; }

// One drawn problem: the operands and the result, evaluated from left to right.
struct Draw {
    int a = 0;
    int b = 0;
    int c = 0;
    int x = 0;
};

// How a form computes its result, and which draws it accepts. `signs` holds the
// operator before b and, in three-number forms, the one before c.
struct FormTest {
    std::array<char, 2> signs{};
    bool (*accepts)(const Draw&) = nullptr;
};

struct ProblemForm {
    FixedList<OperandRange, 3> operands;       // a, b and maybe c, drawn in that order
    FixedList<std::string_view, 3> templates;  // one, or three for a form with a choice
    bool choice = false;                       // draw m from 1 to 3 and write template m
    FormTest test;
};

struct ProblemType {
    std::string_view key;
    std::string_view sheet_title;
    FixedList<ProblemForm, 4> forms;
    int pad_width = 18;
    int title_breaks = 2;
};

}  // namespace tovimo
