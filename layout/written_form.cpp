#include "layout/written_form.hpp"

#include <algorithm>

namespace tovimo {

namespace {

std::string digits_of(int n) { return std::to_string(n); }
int width_of(int n) { return static_cast<int>(digits_of(n).size()); }

// The number's digits in `row`, its ones digit in column `last`.
void put_number(std::vector<Square>& squares, int row, int last, int n) {
    const std::string digits = digits_of(n);
    const int first = last - static_cast<int>(digits.size()) + 1;
    for (std::size_t i = 0; i < digits.size(); ++i)
        squares.push_back({row, first + static_cast<int>(i), std::string(1, digits[i])});
}

const char* sign_of(Operation operation) {
    switch (operation) {
        case Operation::add:
            return "+";
        case Operation::subtract:
            return "-";
        case Operation::multiply:
            return "×";
        case Operation::divide:
            break;
    }
    return "÷";
}

WrittenForm in_columns(const WrittenProblem& p, int columns) {
    WrittenForm form;
    const int last = columns - 1;
    put_number(form.problem, 0, last, p.first);
    form.problem.push_back({1, 0, sign_of(p.operation)});
    put_number(form.problem, 1, last, p.second);
    form.rules.push_back({1, 0, last});
    if (p.operation == Operation::multiply && p.second >= 10) {
        // Each digit of the second factor times the first; the tens' product
        // ends in the tens column, its 0 left out.
        put_number(form.working, 2, last, p.first * (p.second % 10));
        put_number(form.working, 3, last - 1, p.first * (p.second / 10));
        form.rules.push_back({3, 0, last});
        put_number(form.working, 4, last, p.first * p.second);
        form.rows = 5;
        return form;
    }
    put_number(form.working, 2, last, written_result(p));
    form.rows = 3;
    return form;
}

WrittenForm long_division(const WrittenProblem& p) {
    WrittenForm form;
    const int divisor = p.second;
    const std::string dividend = digits_of(p.first);
    const int places = static_cast<int>(dividend.size());
    const auto column_of = [](int place) { return 1 + place; };  // the divisor takes column 0
    form.problem.push_back({1, 0, digits_of(divisor)});
    put_number(form.problem, 1, column_of(places - 1), p.first);
    form.bracket = true;
    form.bar = {1, column_of(0), column_of(places - 1)};

    // The first partial dividend: digits brought together until it holds the divisor.
    int place = 0;
    int partial = dividend[0] - '0';
    while (partial < divisor && place < places - 1) partial = partial * 10 + (dividend[++place] - '0');
    int row = 2;
    bool first_step = true;
    for (;;) {
        const int digit = partial / divisor;
        form.working.push_back({0, column_of(place), digits_of(digit)});
        if (digit != 0) {
            // The partial dividend stands on a row of its own, but for the first,
            // which is the dividend's own digits.
            if (!first_step) put_number(form.working, row++, column_of(place), partial);
            const int product = digit * divisor;
            put_number(form.working, row, column_of(place), product);
            const int wide = std::max(width_of(partial), width_of(product));
            form.key_rules.push_back({row, column_of(place) - wide + 1, column_of(place)});
            ++row;
            partial -= product;
            first_step = false;
        }
        if (place == places - 1) {
            // The remainder, 0 included.
            put_number(form.working, row++, column_of(place), partial);
            break;
        }
        // The next digit comes down; a difference of 0 is not written before it.
        partial = partial * 10 + (dividend[++place] - '0');
    }
    form.rows = row;
    return form;
}

}  // namespace

WrittenForm written_form(const WrittenProblem& problem, int columns) {
    return problem.operation == Operation::divide ? long_division(problem)
                                                  : in_columns(problem, columns);
}

int written_result(const WrittenProblem& p) {
    switch (p.operation) {
        case Operation::add:
            return p.first + p.second;
        case Operation::subtract:
            return p.first - p.second;
        case Operation::multiply:
            return p.first * p.second;
        case Operation::divide:
            break;
    }
    return p.second != 0 ? p.first / p.second : 0;
}

int written_remainder(const WrittenProblem& p) {
    return p.operation == Operation::divide && p.second != 0 ? p.first % p.second : 0;
}

}  // namespace tovimo
