// A laid-out sheet on paper: where each text stands, and texts cut into runs
// of one face.
#include "layout/printed_page.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "layout/page_faces.hpp"
#include "layout/sheet_layout.hpp"

namespace tovimo {
namespace {

// Problem k (from 0) of a sheet reads "p<k>", so each cell can be found by its text.
std::vector<std::string> numbered_problems() {
    // The standard page fills its columns downwards, 25 problems in each of A, C, E and G on every
    // second row from row 3, so p24 ends column A at A51 and p25 opens column C at C3. All 100
    // texts are given even where a page shows fewer.
    std::vector<std::string> texts;
    for (int k = 0; k < 100; ++k) texts.push_back(std::string("p").append(std::to_string(k)));
    return texts;
}

// Matches the whole text, so "p1" is not found in "p12". The pointer reaches into page.texts and
// holds only while that page lives; null means the text was not drawn, which the fifty-problem
// test relies on.
const PageText* find_text(const PrintedPage& page, std::string_view text) {
    for (const PageText& t : page.texts) {
        if (t.text == text) return &t;
    }
    return nullptr;
}

TEST(PrintedPage, EveryTextStandsAtTheBottomOfItsCell) {
    const PrintedPage page = printed_page(sheet_layout(numbered_problems(), "加法", false));
    EXPECT_DOUBLE_EQ(page.width, 595.276);
    EXPECT_DOUBLE_EQ(page.height, 841.890);
    struct Place {
        const char* cell;
        const char* text;
        // Columns count from 0 but rows from 1, since a text stands at the foot of its row: E5 is
        // column 4 and row 5, so x is 50.4 + 216 = 266.4 and the baseline is 54 + 67.5 - 2.75 =
        // 118.75.
        double x;         // 50.4 + 54 * column
        double baseline;  // 54 + 13.5 * row, less a quarter of 11 pt
    };
    for (const Place& p : {Place{"A1", "班级", 50.4, 64.75}, Place{"E1", "得分", 266.4, 64.75},
                           Place{"F1", "加法", 320.4, 64.75}, Place{"A3", "p0", 50.4, 91.75},
                           Place{"A51", "p24", 50.4, 739.75}, Place{"C3", "p25", 158.4, 91.75},
                           Place{"E5", "p51", 266.4, 118.75}, Place{"G51", "p99", 374.4, 739.75}}) {
        SCOPED_TRACE(p.cell);
        const PageText* text = find_text(page, p.text);
        // Ends the test at a missing text, before the checks below read through the pointer.
        ASSERT_NE(text, nullptr);
        EXPECT_NEAR(text->x, p.x, 1e-9);
        EXPECT_NEAR(text->baseline, p.baseline, 1e-9);
        EXPECT_EQ(text->size, 11);
    }
    EXPECT_EQ(page.texts.size(), 6u + 100u) << "the header row and every problem, nothing else";
}

// Columns A and C keep 13 problems each, down to row 27, and E and G keep 12 each, down to row 25,
// which makes 50. So p12 and p37 are the last kept in their columns, and p13, p62 and p87 the
// first left out of theirs.
TEST(PrintedPage, FiftyProblemModeLeavesTheClearedCellsOff) {
    const PrintedPage page = printed_page(sheet_layout(numbered_problems(), "加法", true));
    EXPECT_NE(find_text(page, "p12"), nullptr) << "A27 stays";
    EXPECT_NE(find_text(page, "p37"), nullptr) << "C27 stays";
    EXPECT_EQ(find_text(page, "p13"), nullptr) << "A29 cleared";
    EXPECT_EQ(find_text(page, "p62"), nullptr) << "E27 cleared";
    EXPECT_EQ(find_text(page, "p87"), nullptr) << "G27 cleared";
    EXPECT_EQ(page.texts.size(), 6u + 50u);
}

// Every page size puts its footer on one line, centred, in 9 pt, its foot
// 0.3 inch above the page's lower edge, below every other text of the page.
TEST(PrintedPage, TheFooterStandsCentredAtTheFootOfEveryPageSize) {
    const std::string footer = "答案  第 3 张 / 共 40 张  2026-12-30 17:45";
    for (const PageLayout& page_layout : page_layouts()) {
        SCOPED_TRACE(std::string(page_layout.name) + std::to_string(page_layout.problems));
        SheetLayout sheet = sheet_layout(numbered_problems(), "加法", page_layout);
        // The count without a footer marks where the footer's runs begin, which relies on
        // printed_page placing them after all the other texts.
        const std::size_t without = printed_page(sheet).texts.size();
        sheet.footer = footer;
        const PrintedPage page = printed_page(sheet);
        // At least one run must follow, since front() and back() of foot are read below.
        ASSERT_GT(page.texts.size(), without);
        const std::vector<PageText> foot(page.texts.begin() + static_cast<std::ptrdiff_t>(without),
                                         page.texts.end());
        std::string text;
        double lowest_above = 0;
        for (std::size_t i = 0; i < without; ++i) {
            const PageText& above = page.texts[i];
            lowest_above = std::max(lowest_above, above.baseline + above.size * kPageDescentEm);
        }
        for (const PageText& run : foot) {
            EXPECT_EQ(run.size, 9);
            EXPECT_NEAR(run.baseline, 841.890 - 21.6 - 9 * 0.25, 1e-9);
            EXPECT_GT(run.baseline - 9, lowest_above) << "the foot is free of problems";
            text += run.text;
        }
        // Only the two blanks between 答案 and 第 are gone, as they lie between Chinese characters;
        // blanks beside a digit or sign stay in the Latin run. The width check at the end still
        // counts the dropped ones.
        EXPECT_EQ(text, "答案第 3 张 / 共 40 张  2026-12-30 17:45")
            << "runs of one face, the blanks between them standing as room";
        const double left = foot.front().x;
        // Equal margins mean that left equals the page width less right, so the two must add up to
        // the width.
        const double right = foot.back().x + text_advance(foot.back().text, 9);
        EXPECT_NEAR(left + right, 595.276, 1e-6) << "centred across the page";
        EXPECT_NEAR(right - left, text_advance(footer, 9), 1e-6);
    }
}

TEST(PageFaces, ATextOfBothScriptsIsCutIntoRunsPlacedOneAfterAnother) {
    const std::vector<PageText> runs = face_runs("20以内加法100题", 10, 50, 11);
    ASSERT_EQ(runs.size(), 4u);
    const double digit = 0.506 * 11;  // Carlito's figures
    struct Run {
        const char* text;
        PageFace face;
        double x;
    };
    // Each x is 10 plus the advances before it, a figure taking 5.566 pt and a Chinese character a
    // full 11 pt: "100" starts at 10 + 11.132 + 44 = 65.132.
    const Run expected[] = {{"20", PageFace::latin, 10},
                            {"以内加法", PageFace::chinese, 10 + 2 * digit},
                            {"100", PageFace::latin, 10 + 2 * digit + 4 * 11},
                            {"题", PageFace::chinese, 10 + 5 * digit + 4 * 11}};
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(runs[i].text, expected[i].text);
        EXPECT_EQ(runs[i].face, expected[i].face);
        EXPECT_NEAR(runs[i].x, expected[i].x, 1e-9);
        EXPECT_EQ(runs[i].baseline, 50);
    }
}

TEST(PageFaces, SignsOfTheProblemsAreSetInTheLatinFace) {
    for (std::string_view text :
         {"12 + 30 + 5 = ", "7 × 8 = ", "56 ÷ 7 = ", "17 ÷ 5 = 3…2", "(  ) - 4 = 9"}) {
        SCOPED_TRACE(text);
        const std::vector<PageText> runs = face_runs(text, 0, 0, 11);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].face, PageFace::latin);
        EXPECT_EQ(runs[0].text, text);
    }
    EXPECT_TRUE(face_runs("   ", 0, 0, 11).empty()) << "blanks alone are drawn as nothing";
    // The byte 0xFF occurs in no valid UTF-8, so it must come out as the replacement character;
    // at(0) throws if no run is returned at all.
    EXPECT_EQ(face_runs("\xff", 0, 0, 11).at(0).text, "\uFFFD") << "no UTF-8";
}

}  // namespace
}  // namespace tovimo
