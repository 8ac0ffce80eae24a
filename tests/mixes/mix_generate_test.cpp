// A mix's workbook through the generation frame: its sheets laid out from the
// mix's problems (100 places, or the 50-problem places), its name in F1 and
// in the file name, its key, its preview, and the mixes that cannot be made.
#include "mixes/mix_generate.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>

#include "fakes.hpp"
#include "mixes/mix_sheet.hpp"
#include "worksheet/key_check.hpp"
#include "worksheet/preview.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {
namespace {

using testing::FakeTextBox;
using ::testing::HasSubstr;
using testing::SeededRandom;
using ::testing::StartsWith;

// Keeps what every sheet of every workbook got, in the order added.
class KeptSheets : public SpreadsheetAutomation {
  public:
    // One sheet as it was written. Clearing is only noted in cleared and takes nothing out of
    // columns, so a test can compare the texts and the cleared ranges separately.
    struct Sheet {
        std::vector<std::string> header;
        std::map<std::string, std::vector<std::string>> columns;  // by start cell
        std::vector<std::string> cleared;
    };
    struct Workbook {
        std::vector<Sheet> sheets;
        std::string saved_as;
    };

    // Opens a new entry in books, and every later call goes to the newest one. With the answer key
    // ticked, the problems are therefore books[0] and the key books[1]. It must come before any
    // call that touches a sheet, because those use books.back().
    Status start_instance() override {
        ++operations;
        books.emplace_back();
        return Status::success();
    }
    Status add_sheet(SheetId& added) override {
        ++operations;
        books.back().sheets.emplace_back();
        // The id is the sheet's index in its own workbook, so ids start again from 0 with each
        // workbook and mean nothing in the next one.
        added = static_cast<SheetId>(books.back().sheets.size() - 1);
        return Status::success();
    }
    Status set_column_width(SheetId, std::string_view, double) override { return ok(); }
    Status set_row_height(SheetId, std::string_view, double) override { return ok(); }
    Status set_page_setup(SheetId, const PageSetup&) override { return ok(); }
    // The start cell is not kept, so a second row written to the same sheet would replace the
    // header.
    Status write_row(SheetId s, std::string_view, const std::vector<std::string>& t) override {
        sheet(s).header = t;
        return ok();
    }
    // Keeps the whole column under its start cell, blank rows included; places() depends on that
    // spacing.
    Status write_column(SheetId s, std::string_view start,
                        const std::vector<std::string>& t) override {
        sheet(s).columns[std::string(start)] = t;
        return ok();
    }
    Status clear_range(SheetId s, std::string_view range) override {
        sheet(s).cleared.emplace_back(range);
        return ok();
    }
    Status delete_sheet(std::string_view) override { return ok(); }
    // The callback runs on each save that brings one, after the name is recorded, whether or not
    // an earlier file would be replaced. Nothing reaches the disk.
    Status save_as(std::string_view stem, const BeforeReplacing& before) override {
        books.back().saved_as = stem;
        if (before) before();
        return ok();
    }
    Status close_workbook() override { return ok(); }
    Status quit() override { return ok(); }
    Status remove_saved(std::string_view) override { return ok(); }
    Status hold_name(std::string_view) override { return ok(); }
    // The one call that operations does not count; all the others add one.
    void release_name() override {}

    // The 100 places of a sheet as its four columns hold them.
    static std::vector<std::string> places(const Sheet& sheet) {
        // Problems stand on every second row, so problem k of a column is entry 2 * k and a column
        // needs at least 49 entries. The result runs down A, then C, E and G: index 24 is A51 and
        // index 25 is C3. A missing column or a short one throws from at() and fails the test.
        std::vector<std::string> out;
        for (const char* start : {"A3", "C3", "E3", "G3"}) {
            const std::vector<std::string>& column = sheet.columns.at(start);
            for (std::size_t k = 0; k < 25; ++k) out.push_back(column.at(2 * k));
        }
        return out;
    }

    std::vector<Workbook> books;
    int operations = 0;

  private:
    // Looks only in the newest workbook; an id it never gave out throws from at().
    Sheet& sheet(SheetId s) { return books.back().sheets.at(static_cast<std::size_t>(s)); }
    Status ok() {
        ++operations;
        return Status::success();
    }
};

class GenerateMix : public ::testing::Test {
  protected:
    // The sheets a generation with the fixture's seed lays out, in order.
    std::vector<std::vector<Problem>> replay(const Mix& mix, int sheets) {
        // Starts from the same seed as the fixture's random and draws the sheets in the same
        // order, so the problems come out the same as in the generation. One generator must serve
        // all the sheets: a fresh one for each would repeat the first sheet.
        SeededRandom same{42u};
        // The settings are read when replay is called, so a test must set state before both the
        // generation and the replay.
        const Repeats repeats =
            state.var_buchongfu.get() != 0 ? Repeats::avoided : Repeats::allowed;
        std::vector<std::vector<Problem>> out;
        for (int i = 0; i < sheets; ++i) {
            // The layout is chosen by the mix's own total. layout_of_count gives null for a count
            // without a page, so replay is only for mixes that can be made.
            out.push_back(in_sheet_places(
                mix_problems(mix_shares(mix), mix.shuffled, state.var_chu0, same, repeats),
                *layout_of_count(mix_total(mix))));
        }
        return out;
    }

    // The context works on these very objects: tests change state after it is built and read the
    // results from t1, t2 and spreadsheet. It stands last because members are initialized in the
    // order they are declared.
    ProgramState state;
    FakeTextBox t1, t2;
    KeptSheets spreadsheet;
    // Must keep the seed used in replay. A second generation in one test would go on from where
    // the first stopped and no longer match it.
    SeededRandom random{42u};
    GenerateContext context{state, t1, t2, spreadsheet, random};
};

// Both fill a page exactly: 80 + 20 = 100 in the order of the parts, and 20 + 30 = 50 shuffled.
// The total alone decides the page and the number in the file name.
const Mix kTwo{"周测加法", {{"in10_jia", 80}, {"in20_jia", 20}}, false};
const Mix kFifty{"半张练习", {{"in10_tiankongti_2", 20}, {"in100_lianjian", 30}}, true};

TEST_F(GenerateMix, FortySheetsOfTheMixNamedAfterIt) {
    state.var.set(40);
    ASSERT_EQ(generate_mix(kTwo, context), Generated::kWorkbook);
    const auto expected = replay(kTwo, 40);
    ASSERT_EQ(spreadsheet.books.size(), 1u);
    const KeptSheets::Workbook& book = spreadsheet.books[0];
    ASSERT_EQ(book.sheets.size(), 40u);
    for (std::size_t i = 0; i < 40; ++i) {
        SCOPED_TRACE("sheet " + std::to_string(i));
        EXPECT_EQ(book.sheets[i].header,
                  (std::vector<std::string>{"班级", "姓名", "学号", "时间", "得分", "周测加法"}));
        EXPECT_EQ(KeptSheets::places(book.sheets[i]), texts_of(expected[i]));
        EXPECT_TRUE(book.sheets[i].cleared.empty()) << "a mix of 100 keeps every place";
    }
    const std::string stem = "C:/数学题/周测加法100题";
    EXPECT_EQ(book.saved_as, stem);
    EXPECT_EQ(state.readyfor_print, stem);
    EXPECT_EQ(t1.text, confirmation_line(stem));
    // The preview shows the last sheet generated, hence expected.back().
    EXPECT_EQ(t2.text, mix_preview_text(kTwo.name, mix_shares(kTwo), texts_of(expected.back())));
    EXPECT_THAT(t2.text,
                StartsWith("班级     姓名     学号     时间     得分     周测加法     \n\n"));
}

// The replay already puts the problems in their sheet places, with empty texts at the places not
// used, so the two lists of places can be compared directly.
TEST_F(GenerateMix, AMixOfFiftyUsesTheFiftyProblemPlacesAndSaysFifty) {
    state.var.set(3);
    ASSERT_EQ(generate_mix(kFifty, context), Generated::kWorkbook);
    const auto expected = replay(kFifty, 3);
    const KeptSheets::Workbook& book = spreadsheet.books.at(0);
    ASSERT_EQ(book.sheets.size(), 3u);
    const std::vector<int> kept = fifty_mode_kept_problems();
    for (std::size_t i = 0; i < 3; ++i) {
        const std::vector<std::string> places = KeptSheets::places(book.sheets[i]);
        EXPECT_EQ(places, texts_of(expected[i]));
        // Problems 0 to 49 of the mix in the kept places, down the columns.
        int filled = 0;
        for (std::size_t p = 0; p < places.size(); ++p) filled += places[p].empty() ? 0 : 1;
        EXPECT_EQ(filled, 50);
        for (int place : kept) EXPECT_FALSE(places[static_cast<std::size_t>(place)].empty());
        // Rows 3 to 27 leave 13 problems in each of the four columns; clearing E27:G27 takes one
        // each from E and G, so 13 + 13 + 12 + 12 = 50.
        EXPECT_EQ(book.sheets[i].cleared, (std::vector<std::string>{"A29:G51", "E27:G27"}));
    }
    EXPECT_EQ(book.saved_as, "C:/数学题/半张练习50题");
    EXPECT_EQ(state.tishu, 100) << "the mix says its own count; \"50 题\" is untouched";
    // The preview: 12 rows of four and a last row of two, the widest pad (19).
    const std::vector<std::string> lines = testing::lines_of(t2.text);
    // The title line and a blank one make 2, twelve full rows with a blank line after each make
    // 24, and the short last row has none after it: 27 lines.
    ASSERT_EQ(lines.size(), 2u + 12 * 2 + 1);
    // Bytes can stand for columns here because these problems are written in ASCII alone: four
    // texts of 19 make 76.
    EXPECT_EQ(lines[2].size(), 4u * 19);
    EXPECT_EQ(lines.back().size(), 2u * 19);
    const std::string& first = expected.back()[0].text;
    EXPECT_EQ(lines[2].substr(0, 19), first + std::string(19 - first.size(), ' '));
}

TEST_F(GenerateMix, FiftyTickedDoesNotApplyToAMix) {
    // The tick is set and timu run on it before the generation, yet the mix must still take the
    // page of its own total, 100.
    state.var_chuti_50.set(1);
    timu(state);
    ASSERT_EQ(generate_mix(kTwo, context), Generated::kWorkbook);
    EXPECT_TRUE(spreadsheet.books.at(0).sheets.at(0).cleared.empty());
    EXPECT_EQ(spreadsheet.books[0].saved_as, "C:/数学题/周测加法100题");
    // A full last row keeps its blank line, unlike the short one of the fifty-problem preview: 2 +
    // 25 * 2 = 52 lines.
    EXPECT_EQ(testing::lines_of(t2.text).size(), 2u + 25 * 2) << "all 100 in the preview";
}

// Goes through both workbooks place by place. The key must clear the same ranges, leave the same
// places empty and answer the very problem asked there, so that the two sheets can be laid side by
// side.
TEST_F(GenerateMix, TheKeyAnswersEveryProblemInItsPlace) {
    state.var.set(5);
    state.var_daan.set(1);
    state.var_buchongfu.set(1);
    ASSERT_EQ(generate_mix(kFifty, context), Generated::kWorkbook);
    ASSERT_EQ(spreadsheet.books.size(), 2u);
    const KeptSheets::Workbook& problems = spreadsheet.books[0];
    const KeptSheets::Workbook& key = spreadsheet.books[1];
    EXPECT_EQ(key.saved_as, "C:/数学题/半张练习50题答案");
    ASSERT_EQ(key.sheets.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(key.sheets[i].header.back(), "半张练习答案");
        EXPECT_EQ(key.sheets[i].cleared, problems.sheets[i].cleared);
        const auto asked = KeptSheets::places(problems.sheets[i]);
        const auto answered = KeptSheets::places(key.sheets[i]);
        for (std::size_t p = 0; p < asked.size(); ++p) {
            if (asked[p].empty()) {
                EXPECT_EQ(answered[p], "") << "place " << p;
                continue;
            }
            // key_mismatch gives an empty text when the answer agrees with the problem; otherwise
            // its text shows up in the failure.
            EXPECT_EQ(testing::key_mismatch(asked[p], answered[p]), "") << "place " << p;
        }
    }
    EXPECT_EQ(t1.text, confirmation_line("C:/数学题/半张练习50题") +
                           answer_key_line("C:/数学题/半张练习50题答案"));
}

// The second page's types: the key works out × and ÷ with remainders, and
// the preview takes three to a line where the widest type needs it.
TEST_F(GenerateMix, TypesOfTheSecondPageWithTheirKeyAndPreview) {
    // 40 + 30 + 30 fills all 100 places, so no place has to be skipped as empty in the loop below.
    const Mix mix{"乘除法", {{"cheng_19", 40}, {"yushu_chu", 30}, {"in20_jia", 30}}, true};
    state.var_daan.set(1);
    ASSERT_EQ(generate_mix(mix, context), Generated::kWorkbook);
    ASSERT_EQ(spreadsheet.books.size(), 2u);
    const auto asked = KeptSheets::places(spreadsheet.books[0].sheets.at(0));
    const auto answered = KeptSheets::places(spreadsheet.books[1].sheets.at(0));
    for (std::size_t p = 0; p < asked.size(); ++p)
        EXPECT_EQ(testing::key_mismatch(asked[p], answered[p]), "") << "place " << p;
    const std::vector<std::string> lines = testing::lines_of(t2.text);
    ASSERT_GE(lines.size(), 3u);
    // Measured in display columns, not bytes, since signs such as ÷ take more than one byte in
    // UTF-8. Three texts padded to 25 columns make 75.
    EXPECT_EQ(display_columns(lines[2]), 3u * 25) << lines[2];
    // Three to a line, 100 problems take 33 full lines and one with the last problem: 2 + 33 * 2 +
    // 1 = 69.
    EXPECT_EQ(lines.size(), 2u + 34 * 2 - 1) << "33 lines of three and one of one";
}

struct RefusedMix {
    // Becomes part of the test's name, so it may hold only letters and digits and must differ from
    // row to row.
    const char* row;
    Mix mix;
    const char* said;  // within t1
};
// GoogleTest prints a failing parameter through this overload; without it the struct would be
// shown as raw bytes.
void PrintTo(const RefusedMix& r, std::ostream* os) { *os << r.row; }

// GenerateMix already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in Test a second time.
class RefusedMixes : public GenerateMix, public ::testing::WithParamInterface<RefusedMix> {};

TEST_P(RefusedMixes, SayWhyInT1AndChangeNothingElse) {
    // Stands for an earlier successful generation. With values in place beforehand, a refusal that
    // emptied or replaced them would be noticed.
    state.readyfor_print = "C:/数学题/10以内加法100题";
    t2.text = "earlier preview";
    EXPECT_EQ(generate_mix(GetParam().mix, context), Generated::kNothing);
    // Zero means that the spreadsheet was not even started and no file name was held: the refusal
    // comes before any of that work.
    EXPECT_EQ(spreadsheet.operations, 0);
    EXPECT_EQ(state.readyfor_print, "C:/数学题/10以内加法100题");
    EXPECT_EQ(t2.text, "earlier preview");
    EXPECT_THAT(t1.text, StartsWith("生成失败："));
    EXPECT_THAT(t1.text, HasSubstr(GetParam().said));
    const auto lines = testing::lines_of(t1.text);
    // The message has to fit the status box whatever the mix holds, which is why one row brings a
    // type name of 120 letters.
    EXPECT_LE(lines.size(), 3u);
    for (const std::string& line : lines) EXPECT_LE(display_columns(line), kStatusColumns) << line;
}

// Each row is wrong in one respect, so the reason given can be told apart. The name rows total 100
// problems, and ANegativeCount adds up to 50, a valid total, so the parts must be checked one by
// one as well as their sum.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedMixes,
    ::testing::Values(
        RefusedMix{"UnknownType",
                   {"新题型", {{"in10_jia", 50}, {"in1000_jia", 50}}, true},
                   "本版本没有的题型 in1000_jia"},
        RefusedMix{"LongUnknownType",
                   {"新题型", {{"in10_jia", 50}, {std::string(120, 'x'), 50}}, true},
                   "本版本没有的题型 xxx"},
        RefusedMix{"TotalSeventy", {"七十", {{"in10_jia", 70}}, true}, "每张共 70 题"},
        RefusedMix{"NoParts", {"空的", {}, true}, "每张共 0 题"},
        RefusedMix{"ANegativeCount",
                   {"负数", {{"in10_jia", -50}, {"in20_jia", 100}}, true},
                   "必须正好是 100、50、30 或 20 题"},
        RefusedMix{"ASlashInTheName", {"a/b", {{"in10_jia", 100}}, true}, "不能用作文件名"},
        RefusedMix{"ATypesTitle", {"10以内加法", {{"in20_jia", 100}}, true}, "不能与题型同名"},
        // Saved before the type came: pressed, it asks for a new name.
        RefusedMix{"ANewTypesTitle",
                   {"三位数乘一位数", {{"in20_jia", 100}}, true},
                   "不能与题型同名）。\n请点“编辑组合…”"}),
    [](const auto& info) { return std::string(info.param.row); });

// --------------------------------------------------------- names and totals

struct NameRow {
    const char* row;
    std::string name;
    std::string refusal;  // empty: accepted
};
void PrintTo(const NameRow& r, std::ostream* os) { *os << r.row; }

class MixNames : public ::testing::TestWithParam<NameRow> {};

TEST_P(MixNames, AreRefusedForTheirReason) {
    // The list holds the names already taken. Only an equal name is a duplicate: "第三周复习" and
    // "复习.2" both contain "复习" and are accepted.
    EXPECT_EQ(mix_name_refusal(GetParam().name, {"周测", "复习"}), GetParam().refusal);
}

// A Chinese character counts as two letters, so 12 of them or 24 letters just fit and 13 do not.
// An ideographic space is refused at either end but allowed inside. In C1Control the literal is
// split because "b" is a hex digit and would otherwise be read as part of the \x85 escape.
INSTANTIATE_TEST_SUITE_P(
    Table, MixNames,
    ::testing::Values(NameRow{"Plain", "第三周复习", ""},
                      NameRow{"TwelveChinese", "一二三四五六七八九十一二", ""},
                      NameRow{"TwentyFourLetters", std::string(24, 'a'), ""},
                      NameRow{"Empty", "", "请填写名称"},
                      NameRow{"ThirteenChinese", "一二三四五六七八九十一二三",
                              "名称太长：最多12个汉字或24个字母"},
                      NameRow{"Backslash", "a\\b", "名称不能含 \\ / : * ? \" < > | 这些字符"},
                      NameRow{"Slash", "a/b", "名称不能含 \\ / : * ? \" < > | 这些字符"},
                      NameRow{"Colon", "a:b", "名称不能含 \\ / : * ? \" < > | 这些字符"},
                      NameRow{"Star", "a*", "名称不能含 \\ / : * ? \" < > | 这些字符"},
                      NameRow{"Question", "?", "名称不能含 \\ / : * ? \" < > | 这些字符"},
                      NameRow{"Quote", "\"x\"", "名称不能含 \\ / : * ? \" < > | 这些字符"},
                      NameRow{"Angles", "<x>", "名称不能含 \\ / : * ? \" < > | 这些字符"},
                      NameRow{"Bar", "a|b", "名称不能含 \\ / : * ? \" < > | 这些字符"},
                      NameRow{"LeadingSpace", " 复习", "名称前后不能有空格"},
                      NameRow{"TrailingSpace", "复习 ", "名称前后不能有空格"},
                      NameRow{"Taken", "周测", "已有同名的组合"},
                      NameRow{"ATypesTitle", "20以内进位加法", "不能与题型同名"},
                      NameRow{"AWrittenSheetsTitle", "三位数加减法竖式", "不能与题型同名"},
                      NameRow{"ANewTypesTitle", "两位数乘两位数", "不能与题型同名"},
                      NameRow{"Tab", "a\tb", "名称不能含控制字符"},
                      NameRow{"Newline", "a\nb", "名称不能含控制字符"},
                      NameRow{"C1Control",
                              "a\xC2\x85"
                              "b",
                              "名称不能含控制字符"},
                      NameRow{"RightToLeftOverride", "复习\u202E", "名称不能含文字方向控制符"},
                      NameRow{"LeftToRightEmbedding", "\u202A复习", "名称不能含文字方向控制符"},
                      NameRow{"RightToLeftIsolate", "复\u2067习", "名称不能含文字方向控制符"},
                      NameRow{"PopDirectionalIsolate", "复习\u2069", "名称不能含文字方向控制符"},
                      // A look-alike twin of "周测" would pass the duplicate check.
                      NameRow{"ZeroWidthSpaceTwin", "周\u200B测", "名称不能含看不见的字符"},
                      NameRow{"ZeroWidthJoiner", "周测\u200D", "名称不能含看不见的字符"},
                      NameRow{"WordJoiner", "\u2060周测", "名称不能含看不见的字符"},
                      NameRow{"ByteOrderMark", "\uFEFF周测", "名称不能含看不见的字符"},
                      NameRow{"LeadingNoBreakSpace", "\u00A0复习", "名称前后不能有空格"},
                      NameRow{"TrailingNoBreakSpace", "复习\u00A0", "名称前后不能有空格"},
                      NameRow{"LeadingIdeographicSpace", "\u3000复习", "名称前后不能有空格"},
                      NameRow{"TrailingIdeographicSpace", "复习\u3000", "名称前后不能有空格"},
                      NameRow{"IdeographicSpaceInside", "第三周\u3000复习", ""},
                      NameRow{"Dot", ".", "名称不能以点开头"},
                      NameRow{"TwoDots", "..", "名称不能以点开头"},
                      NameRow{"LeadingDot", ".复习", "名称不能以点开头"},
                      NameRow{"DotInside", "复习.2", ""}),
    [](const auto& info) { return std::string(info.param.row); });

// A name every page can show: a character beyond U+FFFF never, one of the
// Chinese face's only if the face has it; digits and signs are the Latin face's.
TEST(MixNames, WithACharacterNoFaceDrawsAreRefused) {
    // Plays a Chinese face that lacks just 龘. It answers yes for 😀 too, so the refusal of that
    // name has to come from the rule on characters beyond U+FFFF and not from the face.
    const DrawsCharacter draws = [](char32_t c) { return c != U'龘'; };
    struct Row {
        const char* name;
        const char* refusal;
    };
    for (const Row& row :
         {Row{"周末练习 2+3", ""}, Row{"周测😀", "名称中的“😀”无法打印（字体里没有这个字），请换掉它"},
          Row{"龘字", "名称中的“龘”无法打印（字体里没有这个字），请换掉它"}}) {
        EXPECT_EQ(mix_name_glyph_refusal(row.name, draws), row.refusal) << row.name;
    }
    // An empty function stands for fonts that are not at hand: the face cannot be asked, so 龘
    // passes.
    EXPECT_EQ(mix_name_glyph_refusal("龘字", {}), "") << "without the fonts, only what none draws";
}

TEST(MixTotals, OnlyTheCountsOfAPageSave) {
    struct Row {
        int total;
        const char* refusal;
    };
    // A total between two pages is measured against the next larger one: 31 has passed 30, so it
    // lacks 50 - 31 = 19. Above 100 there is no larger page and the surplus is named instead: 540
    // - 100 = 440. An empty mix counts towards the smallest page, 20.
    for (const Row& row :
         {Row{100, ""}, Row{50, ""}, Row{30, ""}, Row{20, ""}, Row{0, "还差 20 题才够 20 题"},
          Row{19, "还差 1 题才够 20 题"}, Row{21, "还差 9 题才够 30 题"},
          Row{31, "还差 19 题才够 50 题"}, Row{49, "还差 1 题才够 50 题"},
          Row{51, "还差 49 题才够 100 题"}, Row{99, "还差 1 题才够 100 题"},
          Row{101, "多了 1 题，最多 100 题"}, Row{540, "多了 440 题，最多 100 题"}}) {
        EXPECT_EQ(mix_total_refusal(row.total), row.refusal) << row.total;
    }
}

}  // namespace
}  // namespace tovimo
