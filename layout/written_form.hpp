#pragma once

#include <string>
#include <vector>

namespace tovimo {

// A problem as written calculation (竖式) sets it out on squared paper: the
// numbers one digit a square, aligned by place, and for the key every step a
// pupil writes. Places count in the block's squares: row 0 the top row,
// column 0 the leftmost.

enum class Operation { add, subtract, multiply, divide };

struct WrittenProblem {
    Operation operation = Operation::add;
    int first = 0;   // the number on top; the dividend
    int second = 0;  // the number under it; the divisor
};

// One character in one square: a digit or a sign.
struct Square {
    int row = 0;
    int column = 0;
    std::string text;
    bool operator==(const Square&) const = default;
};

// A firm line along the squares `first` to `last` of a row: under them
// (a rule), or over them (a division's bar).
struct SquareRun {
    int row = 0;
    int first = 0;
    int last = 0;
    bool operator==(const SquareRun&) const = default;
};

struct WrittenForm {
    std::vector<Square> problem;  // the numbers and the sign, as the sheet shows them
    // What the key adds: the result; the partial products; the quotient and
    // every step of a division (product, difference, the digit brought
    // down) down to the remainder.
    std::vector<Square> working;
    std::vector<SquareRun> rules;      // under the second number, under the partial products
    std::vector<SquareRun> key_rules;  // the key's alone: under each product of a division
    // A division's bracket: the bar over the dividend's squares, and a stroke
    // down the left side of its first square.
    bool bracket = false;
    SquareRun bar;
    int rows = 0;  // rows of squares the working takes, the problem's included
};

// The form in a block `columns` squares wide. Addition, subtraction and
// multiplication align every number by place to the block's right edge, the
// sign in its leftmost column; a second factor of two digits gives two
// partial products (the second one column left, without its 0) and the
// product under a second rule. A division sets the divisor in the leftmost
// column and the dividend right of it under the bar; each quotient digit
// stands over the last digit of the partial dividend it divides.
WrittenForm written_form(const WrittenProblem& problem, int columns);

// The result a written form works to (sum, difference, product, quotient),
// and a division's remainder (0 for the others).
int written_result(const WrittenProblem& problem);
int written_remainder(const WrittenProblem& problem);

}  // namespace tovimo
