// Fitting status lines into the 90-column box: columns counted as the box
// shows them, long paths and names shortened in the middle, causes whole.
#include "worksheet/text_fit.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tovimo {
namespace {

struct ColumnsRow {
    const char* name;
    const char* text;
    // Expected width in columns of the box, which is neither the number of bytes nor that of
    // characters: "数学题" is three characters in nine bytes and takes 6.
    std::size_t columns;
    friend void PrintTo(const ColumnsRow& r, std::ostream* os) { *os << r.name; }
};

class DisplayColumns : public ::testing::TestWithParam<ColumnsRow> {};

TEST_P(DisplayColumns, ChineseAndFullWidthTakeTwo) {
    EXPECT_EQ(display_columns(GetParam().text), GetParam().columns);
}

// The mixed row adds up as 2 for "10", 8 for four Chinese characters, 3 for "100", 2 for "题" and 5
// for ".xlsx", 20 in all. A malformed byte still counts as one column.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayColumns,
    ::testing::Values(
        ColumnsRow{"Empty", "", 0}, ColumnsRow{"Ascii", "C:/x.xlsx", 9},
        ColumnsRow{"Chinese", "数学题", 6}, ColumnsRow{"FullWidthColon", "生成失败：", 10},
        ColumnsRow{"Ellipsis", "…", 2}, ColumnsRow{"AmbiguousLatin1", "é", 2},
        ColumnsRow{"NarrowLatin1", "ÿ", 1}, ColumnsRow{"Times", "7 × 8 = ", 9},
        ColumnsRow{"Divide", "56 ÷ 8 = ", 10}, ColumnsRow{"Remainder", "38 ÷ 6 = (  )……(  )", 22},
        ColumnsRow{"HalfWidthKatakana", "ｱ", 1}, ColumnsRow{"Hangul", "한", 2},
        ColumnsRow{"Emoji", "😀", 2}, ColumnsRow{"RareIdeograph", "𠀀", 2},
        ColumnsRow{"Malformed", "\xC3", 1}, ColumnsRow{"Mixed", "10以内加法100题.xlsx", 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ElideMiddle, TextThatFitsComesBackUnchanged) {
    // The path takes 8 + 6 = 14 columns, so this is the limit at which it just fits.
    EXPECT_EQ(elide_middle("/home/a/数学题", 14), "/home/a/数学题");
    EXPECT_EQ(elide_middle("/home/a/数学题", 40), "/home/a/数学题");
}

TEST(ElideMiddle, KeepsBothEndsAndFitsExactly) {
    const std::string path = "/home/teacher/a-very-long-folder-name/数学题/10以内加法100题.xlsx";
    // Starts at 3, the ellipsis and one column more, and stops just short of the full width, where
    // nothing is cut.
    for (std::size_t columns = 3; columns < display_columns(path); ++columns) {
        SCOPED_TRACE(columns);
        const std::string elided = elide_middle(path, columns);
        EXPECT_LE(display_columns(elided), columns);
        // One column may stay free when the next character would need two.
        EXPECT_GE(display_columns(elided) + 1, columns) << "no column wasted but for a wide one";
        const std::size_t at = elided.find("…");
        ASSERT_NE(at, std::string::npos) << elided;
        EXPECT_TRUE(path.starts_with(elided.substr(0, at))) << elided;
        EXPECT_TRUE(path.ends_with(elided.substr(at + std::string("…").size()))) << elided;
    }
    // The head takes 7 columns, the ellipsis 2 and the file name with its slash 21, which makes
    // 30.
    EXPECT_EQ(elide_middle(path, 30), "/home/t…/10以内加法100题.xlsx");
}

TEST(ElideMiddle, TooLittleRoomLeavesTheEllipsis) {
    EXPECT_EQ(elide_middle("abcdef", 2), "…");
    // The ellipsis comes back even for no room at all, so a result can be wider than the limit
    // when that is below 2.
    EXPECT_EQ(elide_middle("abcdef", 0), "…");
}

TEST(ElideMiddle, NeverCutsAChineseCharacterInTwo) {
    const std::string text = "数学题数学题数学题数学题";
    for (std::size_t columns = 2; columns < 24; ++columns) {
        const std::string elided = elide_middle(text, columns);
        // The ellipsis is three bytes in UTF-8 as well, so a size that three does not divide means
        // a split character.
        EXPECT_EQ(elided.size() % 3, 0u) << elided;  // whole three-byte characters only
    }
}

TEST(FitLine, ShortensOnlyThePartAndKeepsTheCause) {
    const std::string path =
        "/home/teacher/" + std::string(60, 'x') + "/数学题/10以内加法100题.xlsx";
    const std::string cause = "：磁盘空间不足，请删除一些文件后再试";
    // The words before the path take 19 columns and the cause 36. Of 90 columns that leaves 35 for
    // a path of 102.
    const std::string line = "生成失败：无法保存 " + path + cause;
    const std::string fitted = fit_line(line, path);
    EXPECT_GE(display_columns(fitted) + 1, kStatusColumns);
    EXPECT_LE(display_columns(fitted), kStatusColumns);
    EXPECT_TRUE(fitted.starts_with("生成失败：无法保存 /home/teach")) << fitted;
    EXPECT_TRUE(fitted.ends_with("…/10以内加法100题.xlsx" + cause)) << fitted;
}

TEST(FitLine, ALineThatFitsOrLacksThePartStaysAsItIs) {
    EXPECT_EQ(fit_line("生成失败：无法保存 /a/b.xlsx：只读", "/a/b.xlsx"),
              "生成失败：无法保存 /a/b.xlsx：只读");
    // 100 columns, over the limit: without the part to shorten, the line is returned too long
    // rather than cut elsewhere.
    const std::string long_line(100, 'x');
    EXPECT_EQ(fit_line(long_line, "/not/there"), long_line);
    EXPECT_EQ(fit_line(long_line, ""), long_line);
}

TEST(FitLine, ANarrowBoxLeavesOnlyTheEllipsisOfThePart) {
    // The result takes 9 + 2 + 10 = 21 columns, one over the limit of 20, since the text around
    // the part is not shortened.
    EXPECT_EQ(fit_line("无法删除 /a/very/long/path：拒绝访问", "/a/very/long/path", 20),
              "无法删除 …：拒绝访问");
}

}  // namespace
}  // namespace tovimo
