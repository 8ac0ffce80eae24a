/*
 * Renders previews of a recognisable problem list into a fake text box and compares them with
 * layouts that the tests build for themselves. Fixed cases cover the full and the fifty-problem
 * mode at two column widths, while single tests cover the fifty-mode selection, an entry with no
 * room for padding and signs two columns wide. The last test builds real questions for the grade
 * types in the catalogue and checks the layout of each, row by row, against the type's own width
 * and problems per line.
 */
#include "worksheet/preview.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "catalogue/catalogue.hpp"
#include "fakes.hpp"
#include "worksheet/engine.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {
namespace {

// Problem i reads "i + 1 = ", so every entry tells its list position.
std::vector<std::string> numbered_problems() {
    std::vector<std::string> list;
    // A full sheet of 100, so the highest index that fifty mode keeps, 86, exists. Entries are 8
    // characters long up to 9 and 9 characters from 10 on, which makes the padding differ between
    // rows.
    for (int i = 0; i < 100; ++i) list.push_back(std::to_string(i) + " + 1 = ");
    return list;
}

// Counts bytes, so it suits ASCII text only. The text must not be longer than the width: the
// subtraction is unsigned and would wrap.
std::string padded(const std::string& text, std::size_t width) {
    return text + std::string(width - text.size(), ' ');
}

// Joins padded entries without a line break, so callers add "\n\n" where a row is complete. Four
// entries at width 18 give 72 characters.
std::string row(std::initializer_list<int> problems, std::size_t width) {
    std::string out;
    for (int p : problems) out += padded(std::to_string(p) + " + 1 = ", width);
    return out;
}

struct PreviewCase {
    const char* name;
    const ProblemType* type;
    bool fifty;
    std::string header;  // header line with its breaks
    std::string first_row;
    std::string fourth_row;
    std::string ending;  // the last row as it ends the text
    // Bytes of the whole text, since the Chinese header is measured with size() too. At width 18 a
    // hundred problems add 25 * 74 = 1850 to the header and its breaks, fifty add 12 * 74 + 36 =
    // 924.
    std::size_t length;
    friend void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }
};

class Preview : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(Preview, ShowsTheHeaderAndTheProblemsFourToALine) {
    const PreviewCase& c = GetParam();
    testing::FakeTextBox t2;
    // Old content that the render has to clear: if it stayed, the text would not start with the
    // header.
    t2.text = "an earlier preview";
    render_preview(*c.type, numbered_problems(), c.fifty ? 1 : 0, t2);
    const std::string& text = t2.text;

    // Stops the test on failure, because cutting off the header below needs a text at least that
    // long.
    ASSERT_TRUE(text.starts_with(c.header)) << text.substr(0, 120);
    const std::string body = text.substr(c.header.size());
    EXPECT_TRUE(body.starts_with(c.first_row + "\n\n"));
    const std::size_t row_length = c.first_row.size() + 2;
    // Rows are equally long thanks to the padding, so the fourth starts at three row lengths: 3 *
    // 74 = 222 at width 18.
    EXPECT_EQ(body.substr(3 * row_length, row_length), c.fourth_row + "\n\n");
    EXPECT_TRUE(text.ends_with(c.ending)) << text.substr(text.size() - 100);
    EXPECT_EQ(text.size(), c.length);
}

const std::string kShortHeader = "班级     姓名     学号     时间     得分     10以内加法     ";
const std::string kLongHeader =
    "班级     姓名     学号     时间     得分     10以内连续加法连续减法混合     ";
const std::string kBlankHeader =
    "班级     姓名     学号     时间     得分     10以内填空题(2)     ";

// clang-format off
const PreviewCase kCases[] = {
    {"HundredTwoBreaksWidth18", &catalogue::in10_jia, false, kShortHeader + "\n\n",
     row({0, 1, 2, 3}, 18), row({12, 13, 14, 15}, 18), row({96, 97, 98, 99}, 18) + "\n\n",
     kShortHeader.size() + 2 + 25 * (72 + 2)},
    {"HundredOneBreakWidth18", &catalogue::in10_lianjia_and_lianjian, false, kLongHeader + "\n",
     row({0, 1, 2, 3}, 18), row({12, 13, 14, 15}, 18), row({96, 97, 98, 99}, 18) + "\n\n",
     kLongHeader.size() + 1 + 25 * (72 + 2)},
    {"HundredWidth19", &catalogue::in10_tiankongti_2, false, kBlankHeader + "\n\n",
     row({0, 1, 2, 3}, 19), row({12, 13, 14, 15}, 19), row({96, 97, 98, 99}, 19) + "\n\n",
     kBlankHeader.size() + 2 + 25 * (76 + 2)},
    // Fifty: exactly the problems the sheet keeps, in list order:
    // 0-12, 25-37, 50-61, 75-86; the last row has two and no break.
    {"FiftyTwoBreaksWidth18", &catalogue::in10_jia, true, kShortHeader + "\n\n",
     row({0, 1, 2, 3}, 18), row({12, 25, 26, 27}, 18), "\n\n" + row({85, 86}, 18),
     kShortHeader.size() + 2 + 12 * (72 + 2) + 36},
    {"FiftyOneBreakWidth18", &catalogue::in10_lianjia_and_lianjian, true, kLongHeader + "\n",
     row({0, 1, 2, 3}, 18), row({12, 25, 26, 27}, 18), "\n\n" + row({85, 86}, 18),
     kLongHeader.size() + 1 + 12 * (72 + 2) + 36},
    {"FiftyWidth19", &catalogue::in10_tiankongti_2, true, kBlankHeader + "\n\n",
     row({0, 1, 2, 3}, 19), row({12, 25, 26, 27}, 19), "\n\n" + row({85, 86}, 19),
     kBlankHeader.size() + 2 + 12 * (76 + 2) + 38},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Modes, Preview, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 50 opens a kept range, while 13 and 49 lie just after one range and just before another, so a
// boundary off by one shows here.
TEST(Preview, FiftyModeShowsWhatTheSheetKeepsAndNothingElse) {
    testing::FakeTextBox t2;
    render_preview(catalogue::in10_jia, numbered_problems(), 1, t2);
    EXPECT_NE(t2.text.find(padded("50 + 1 = ", 18)), std::string::npos);  // on the sheet
    EXPECT_EQ(t2.text.find("13 + 1 = "), std::string::npos);              // not on the sheet
    EXPECT_EQ(t2.text.find("49 + 1 = "), std::string::npos);
    EXPECT_EQ(fifty_mode_kept_problems().size(), 50u);
}

TEST(Preview, AFullWidthTextGetsNoBlank) {
    auto list = numbered_problems();
    // No blanks are added here, and the space before the next problem is the text's own last
    // character.
    list[0] = "(  ) + 100 - 100 = ";  // 19 characters, the width of its type
    testing::FakeTextBox t2;
    render_preview(catalogue::in100_tiankongti_2, list, 0, t2);
    EXPECT_NE(t2.text.find("\n\n(  ) + 100 - 100 = 1 + 1 = "), std::string::npos);
}

TEST(Preview, SignsThatTakeTwoColumnsArePaddedByColumns) {
    auto list = numbered_problems();
    list[0] = "38 ÷ 6 = (  )……(  )";  // 22 columns in 30 bytes
    list[1] = "7 × 8 = ";             // 9 columns in 10 bytes
    testing::FakeTextBox t2;
    render_preview(catalogue::yushu_chu, list, 0, t2);
    // Three a line, each 25 columns wide: 75, the width of the box.
    const std::string row = "38 ÷ 6 = (  )……(  )" + std::string(3, ' ') +
                            "7 × 8 = " + std::string(16, ' ') + "2 + 1 = " + std::string(17, ' ') +
                            "\n\n";
    // The row's entries take 22 + 3, 9 + 16 and 8 + 17 columns. Finding problem 3 directly after
    // the breaks shows that the line ends after three.
    EXPECT_NE(t2.text.find("\n\n" + row + "3 + 1 = "), std::string::npos) << t2.text.substr(0, 200);
}

TEST(Preview, GradeTypesLineUpInColumnsAndNeverWrap) {
    for (const ProblemType* type : catalogue::all_types()) {
        if (type->page == 1) continue;
        SCOPED_TRACE(type->key);
        for (bool fifty : {false, true}) {
            // Seeded anew for each mode, so both passes show the same list.
            testing::SeededRandom random(3u);
            ControlVariable var_chu0{0};
            const auto list = build_questions(*type, var_chu0, random);
            const std::string text = preview_text(*type, list, fifty);
            EXPECT_LE(display_columns(text.substr(0, text.find('\n'))), 75u) << "the header";
            // The header ends in title_breaks line breaks, so counting that many from the first
            // one lands on the first problem.
            const std::size_t first_row = text.find('\n') + type->title_breaks;
            std::vector<int> shown = fifty ? fifty_mode_kept_problems() : std::vector<int>{};
            if (!fifty)
                for (int i = 0; i < 100; ++i) shown.push_back(i);
            // Row by row: the problems in order, each padded to the type's width.
            std::string expected;
            const auto per_line = static_cast<std::size_t>(type->per_line);
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const std::string& problem = list[static_cast<std::size_t>(shown[i])];
                expected += problem;
                expected.append(
                    static_cast<std::size_t>(type->pad_width) - display_columns(problem), ' ');
                // With four a line, breaks follow indexes 3, 7, 11 and so on; an unfinished last
                // row gets none.
                if (i % per_line == per_line - 1) expected += "\n\n";
            }
            EXPECT_EQ(text.substr(first_row), expected);
            for (std::size_t at = first_row; at < text.size();) {
                // The last line may have no break: find then gives npos, which the minimum turns
                // into the end of the text, and the step past it ends the loop.
                const std::size_t end = std::min(text.find('\n', at), text.size());
                EXPECT_LE(display_columns(text.substr(at, end - at)), 75u);
                at = end + 1;
            }
        }
    }
}

}  // namespace
}  // namespace tovimo
