// Written calculation on squares: where each digit of a problem and of its
// working stands, as a teacher sets it out on the board.
#include "layout/written_form.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tovimo {
namespace {

// The squares as rows of text, '.' where nothing stands: easy to read
// against the board.
std::vector<std::string> picture(const std::vector<Square>& a, const std::vector<Square>& b,
                                 int rows, int columns) {
    std::vector<std::vector<std::string>> cells(static_cast<std::size_t>(rows),
                                                std::vector<std::string>(columns, "."));
    for (const auto* list : {&a, &b})
        for (const Square& s : *list) {
            EXPECT_LT(s.row, rows) << s.text;
            EXPECT_LT(s.column, columns) << s.text;
            if (s.row < rows && s.column < columns) {
                EXPECT_EQ(cells[s.row][s.column], ".") << "two texts in one square";
                cells[s.row][s.column] = s.text == "×" ? "x" : s.text;
            }
        }
    std::vector<std::string> lines;
    for (const auto& row : cells) {
        std::string line;
        for (const std::string& c : row) line += c;
        lines.push_back(line);
    }
    return lines;
}

struct Case {
    const char* name;
    WrittenProblem problem;
    int columns;
    std::vector<std::string> key;  // the key's squares, row by row
    std::vector<SquareRun> rules;
    std::vector<SquareRun> key_rules;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WrittenFormCase : public ::testing::TestWithParam<Case> {};

TEST_P(WrittenFormCase, SetsOutTheProblemAndItsWorking) {
    const Case& c = GetParam();
    const WrittenForm form = written_form(c.problem, c.columns);
    EXPECT_EQ(form.rows, static_cast<int>(c.key.size()));
    EXPECT_THAT(picture(form.problem, form.working, form.rows, c.columns),
                ::testing::ElementsAreArray(c.key));
    EXPECT_EQ(form.rules, c.rules);
    EXPECT_EQ(form.key_rules, c.key_rules);
    // The sheet shows only the numbers of the problem: the working is the key's.
    for (const Square& s : form.problem) EXPECT_LE(s.row, 1) << s.text;
}

using O = Operation;
INSTANTIATE_TEST_SUITE_P(
    Board, WrittenFormCase,
    ::testing::Values(
        Case{"AddCarryingIntoANewPlace", {O::add, 58, 47}, 5, {"...58", "+..47", "..105"},
             {{1, 0, 4}}, {}},
        Case{"SubtractAcrossAZero", {O::subtract, 300, 101}, 5, {"..300", "-.101", "..199"},
             {{1, 0, 4}}, {}},
        Case{"ThreeDigitsTimesOne", {O::multiply, 999, 9}, 5, {"..999", "x...9", ".8991"},
             {{1, 0, 4}}, {}},
        Case{"TwoDigitsTimesTwo", {O::multiply, 52, 55}, 5,
             {"...52", "x..55", "..260", ".260.", ".2860"}, {{1, 0, 4}, {3, 0, 4}}, {}},
        Case{"ExactInTwoSteps", {O::divide, 96, 4}, 5,
             {".24..", "496..", ".8...", ".16..", ".16..", "..0.."}, {},
             {{2, 1, 1}, {4, 1, 2}}},
        Case{"FirstDigitTooSmall", {O::divide, 38, 6}, 5, {"..6..", "638..", ".36..", "..2.."},
             {}, {{2, 1, 2}}},
        // 8 − 8 leaves 0: the 0 brought down divides to 0 without a product,
        // and the 4 comes down alone.
        Case{"ZeroInTheQuotient", {O::divide, 804, 4}, 4,
             {".201", "4804", ".8..", "...4", "...4", "...0"}, {}, {{2, 1, 1}, {4, 3, 3}}},
        Case{"ZeroLastWithARemainder", {O::divide, 481, 8}, 4,
             {"..60", "8481", ".48.", "...1"}, {}, {{2, 1, 2}}},
        Case{"ThreeStepsTakeEightRows", {O::divide, 937, 3}, 4,
             {".312", "3937", ".9..", "..3.", "..3.", "...7", "...6", "...1"}, {},
             {{2, 1, 1}, {4, 2, 2}, {6, 3, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WrittenForm, ADivisionStandsUnderItsBracket) {
    const WrittenForm form = written_form({Operation::divide, 387, 4}, 4);
    EXPECT_TRUE(form.bracket);
    EXPECT_EQ(form.bar, (SquareRun{1, 1, 3}));  // over the dividend's three digits
    EXPECT_EQ(written_result({Operation::divide, 387, 4}), 96);
    EXPECT_EQ(written_remainder({Operation::divide, 387, 4}), 3);
    EXPECT_FALSE(written_form({Operation::add, 1, 2}, 5).bracket);
}

}  // namespace
}  // namespace tovimo
