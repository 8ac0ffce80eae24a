// The workbook writer's in-memory workbook: cell addresses, the cell map that
// the generate command lays out, sheet names and tab order, and the failures
// of single operations.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "workbook_test_support.hpp"

namespace tovimo::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// ---------------------------------------------------------------- addresses

struct RangeCase {
    const char* name;
    const char* text;
    std::optional<CellRange> expected;
};
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class ParseRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ParseRangeTest, ReadsA1Notation) {
    EXPECT_EQ(parse_range(GetParam().text), GetParam().expected);
}

constexpr CellRange cells(int r1, int c1, int r2, int c2) { return {{r1, c1}, {r2, c2}}; }

INSTANTIATE_TEST_SUITE_P(
    Table, ParseRangeTest,
    ::testing::Values(
        RangeCase{"OneCell", "A1", cells(0, 0, 0, 0)},
        RangeCase{"LowerCaseLetters", "g51", cells(50, 6, 50, 6)},
        RangeCase{"TheClearedBlock", "A29:G51", cells(28, 0, 50, 6)},
        RangeCase{"TheWidthRow", "A1:G1", cells(0, 0, 0, 6)},
        RangeCase{"CornersInEitherOrder", "G51:A29", cells(28, 0, 50, 6)},
        RangeCase{"TwoLetterColumn", "AA10", cells(9, 26, 9, 26)},
        RangeCase{"LastCellOfASheet", "XFD1048576", cells(1048575, 16383, 1048575, 16383)},
        RangeCase{"Empty", "", std::nullopt}, RangeCase{"NoRow", "A", std::nullopt},
        RangeCase{"NoColumn", "12", std::nullopt}, RangeCase{"RowZero", "A0", std::nullopt},
        RangeCase{"LeadingZero", "A01", std::nullopt},
        RangeCase{"ColumnPastXFD", "XFE1", std::nullopt},
        RangeCase{"RowPastTheLast", "A1048577", std::nullopt},
        RangeCase{"OpenEnd", "A1:", std::nullopt}, RangeCase{"OpenStart", ":G1", std::nullopt},
        RangeCase{"ThreeCorners", "A1:B2:C3", std::nullopt},
        RangeCase{"Blank", " A1", std::nullopt}, RangeCase{"Sign", "A-1", std::nullopt},
        RangeCase{"DigitsFirst", "1A", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- cell map

constexpr unsigned kSeed = 20240901;

// A group of cells of the cell map and what each shows, in either mode.
struct Shows {
    enum Kind { Nothing, Text, Title, Problems } kind = Nothing;
    const char* text = "";
    int first_problem = 0;  // the group's first cell; each next cell the next problem
};
constexpr Shows nothing() { return {}; }
constexpr Shows text(const char* t) { return {Shows::Text, t, 0}; }
constexpr Shows title() { return {Shows::Title, "", 0}; }
constexpr Shows problems(int first) { return {Shows::Problems, "", first}; }

struct CellGroup {
    const char* name;
    char first_column;
    char last_column;
    int first_row;
    int last_row;
    int row_step;
    Shows hundred;
    Shows fifty;
};
void PrintTo(const CellGroup& c, std::ostream* os) { *os << c.name; }

const CellGroup kCellMap[] = {
    {"A1", 'A', 'A', 1, 1, 1, text("班级"), text("班级")},
    {"B1", 'B', 'B', 1, 1, 1, text("姓名"), text("姓名")},
    {"C1", 'C', 'C', 1, 1, 1, text("学号"), text("学号")},
    {"D1", 'D', 'D', 1, 1, 1, text("时间"), text("时间")},
    {"E1", 'E', 'E', 1, 1, 1, text("得分"), text("得分")},
    {"F1_SheetTitle", 'F', 'F', 1, 1, 1, title(), title()},
    {"G1", 'G', 'G', 1, 1, 1, nothing(), nothing()},
    {"Row2", 'A', 'G', 2, 2, 1, nothing(), nothing()},
    {"A3_to_A27", 'A', 'A', 3, 27, 2, problems(0), problems(0)},
    {"A29_to_A51", 'A', 'A', 29, 51, 2, problems(13), nothing()},
    {"C3_to_C27", 'C', 'C', 3, 27, 2, problems(25), problems(25)},
    {"C29_to_C51", 'C', 'C', 29, 51, 2, problems(38), nothing()},
    {"E3_to_E25", 'E', 'E', 3, 25, 2, problems(50), problems(50)},
    {"E27_to_E51", 'E', 'E', 27, 51, 2, problems(62), nothing()},
    {"G3_to_G25", 'G', 'G', 3, 25, 2, problems(75), problems(75)},
    {"G27_to_G51", 'G', 'G', 27, 51, 2, problems(87), nothing()},
    {"EvenRowsOfProblemColumns", 'A', 'G', 4, 52, 2, nothing(), nothing()},
    {"ColumnB_BelowRow1", 'B', 'B', 2, 52, 1, nothing(), nothing()},
    {"ColumnD_BelowRow1", 'D', 'D', 2, 52, 1, nothing(), nothing()},
    {"ColumnF_BelowRow1", 'F', 'F', 2, 52, 1, nothing(), nothing()},
    {"ColumnH", 'H', 'H', 1, 53, 1, nothing(), nothing()},
    {"Row53", 'A', 'H', 53, 53, 1, nothing(), nothing()},
};

class CellMapTest : public TempHome,
                    public ::testing::WithParamInterface<std::tuple<CellGroup, bool>> {};

// Two sheets, so the map is checked on a sheet that is not the first one added.
TEST_P(CellMapTest, EverySheetShowsTheCellMap) {
    const auto& [group, fifty] = GetParam();
    const ProblemType& type = catalogue::in100_lianjia;
    Generation generation;
    generation.run(type, 2, fifty, kSeed);
    ASSERT_TRUE(generation.spreadsheet.saved.has_value()) << generation.t1.text;
    const auto lists = replay_lists(type, 2, kSeed);
    const Shows& shows = fifty ? group.fifty : group.hundred;

    for (std::size_t tab = 0; tab < 2; ++tab) {
        const XlsxSheet& sheet = generation.spreadsheet.saved->sheets[tab];
        const std::vector<std::string>& list = lists[1 - tab];  // tabs in reverse order
        int problem = shows.first_problem;
        for (int row = group.first_row; row <= group.last_row; row += group.row_step) {
            for (char column = group.first_column; column <= group.last_column; ++column) {
                const std::string cell = std::string(1, column) + std::to_string(row);
                std::string expected;
                switch (shows.kind) {
                    case Shows::Nothing:
                        break;
                    case Shows::Text:
                        expected = shows.text;
                        break;
                    case Shows::Title:
                        expected = type.sheet_title;
                        break;
                    case Shows::Problems:
                        expected = list[static_cast<std::size_t>(problem++)];
                        break;
                }
                EXPECT_EQ(sheet.text(cell), expected) << sheet.name << "!" << cell;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CellMapTest,
                         ::testing::Combine(::testing::ValuesIn(kCellMap), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_50" : "_100");
                         });

class SheetLayoutTest : public TempHome {};

TEST_F(SheetLayoutTest, EverySheetGetsTheWidthsAndHeights) {
    Generation generation;
    generation.run(catalogue::in10_jia, 3, false, kSeed);
    ASSERT_TRUE(generation.spreadsheet.saved.has_value()) << generation.t1.text;
    for (const XlsxSheet& sheet : generation.spreadsheet.saved->sheets) {
        // Columns A to G at 9.5; rows 1 to 51 at 13.5; row 52 keeps the default.
        for (int column = 0; column < 8; ++column) {
            EXPECT_EQ(sheet.column_width(column),
                      column < 7 ? std::optional<double>(9.5) : std::nullopt)
                << sheet.name << " column " << column;
        }
        for (int row = 0; row < 53; ++row) {
            EXPECT_EQ(sheet.row_height(row), row < 51 ? std::optional<double>(13.5) : std::nullopt)
                << sheet.name << " row " << row;
        }
    }
}

TEST(XlsxSpreadsheet, ALaterWidthOrHeightReplacesPartOfARange) {
    XlsxSpreadsheet xlsx;
    ASSERT_TRUE(xlsx.start_instance().ok());
    SpreadsheetAutomation::SheetId id = 0;
    ASSERT_TRUE(xlsx.add_sheet(id).ok());
    ASSERT_TRUE(xlsx.set_column_width(id, "A1:C1", 9.5).ok());
    ASSERT_TRUE(xlsx.set_column_width(id, "D1:G1", 9.5).ok());
    ASSERT_TRUE(xlsx.set_column_width(id, "C5:D5", 12).ok());
    ASSERT_TRUE(xlsx.set_row_height(id, "B51:A1", 13.5).ok());
    ASSERT_TRUE(xlsx.set_row_height(id, "A10", 20).ok());
    const XlsxSheet& sheet = xlsx.workbook()->sheets[0];
    EXPECT_EQ(sheet.column_widths, (std::vector<SizeSpan>{{0, 1, 9.5}, {2, 3, 12}, {4, 6, 9.5}}));
    EXPECT_EQ(sheet.row_heights, (std::vector<SizeSpan>{{0, 8, 13.5}, {9, 9, 20}, {10, 50, 13.5}}));
}

// A footer is literal text: an "&" in it is doubled so that no code starts
// there; a footer longer than the file format takes is refused, and the sheet
// keeps its setup.
TEST(XlsxSpreadsheet, AFooterIsWrittenAsLiteralTextCentredIn9Points) {
    EXPECT_EQ(footer_code(""), "");
    EXPECT_EQ(footer_code("第 3 张 / 共 40 张"), "&C&9第 3 张 / 共 40 张");
    EXPECT_EQ(footer_code("A&B&&C"), "&C&9A&&B&&&&C");

    XlsxSpreadsheet xlsx;
    ASSERT_TRUE(xlsx.start_instance().ok());
    SpreadsheetAutomation::SheetId id = 0;
    ASSERT_TRUE(xlsx.add_sheet(id).ok());
    ASSERT_TRUE(xlsx.set_page_setup(id, PageSetup{.footer = "第 1 张 / 共 1 张"}).ok());
    const Status long_one = xlsx.set_page_setup(id, PageSetup{.footer = std::string(126, '&')});
    EXPECT_FALSE(long_one.ok());
    EXPECT_EQ(long_one.message(), "页脚太长");
    ASSERT_TRUE(xlsx.workbook()->sheets[0].page_setup.has_value());
    EXPECT_EQ(xlsx.workbook()->sheets[0].page_setup->footer, "第 1 张 / 共 1 张");
}

// ---------------------------------------------------------------- sheets

class SheetOrderTest : public TempHome, public ::testing::WithParamInterface<int> {};

TEST_P(SheetOrderTest, AddedSheetsStandInReverseOrderWithoutTheInitialSheet) {
    const int n = GetParam();
    const ProblemType& type = catalogue::in20_jia_and_jian;
    Generation generation;
    generation.run(type, n, false, kSeed);
    ASSERT_TRUE(generation.spreadsheet.saved.has_value()) << generation.t1.text;
    const XlsxWorkbook& book = *generation.spreadsheet.saved;

    std::vector<std::string> names;
    for (int i = n + 1; i >= 2; --i) names.push_back("Sheet" + std::to_string(i));
    EXPECT_THAT(book.sheet_names(), ElementsAreArray(names));
    EXPECT_EQ(book.active, 0u) << "the last sheet added stays active";

    // The leftmost tab holds the last list generated, the rightmost the first.
    const auto lists = replay_lists(type, n, kSeed);
    ASSERT_EQ(book.sheets.size(), lists.size());
    for (std::size_t tab = 0; tab < book.sheets.size(); ++tab) {
        const auto& list = lists[lists.size() - 1 - tab];
        EXPECT_EQ(book.sheets[tab].text("A3"), list[0]) << book.sheets[tab].name;
        EXPECT_EQ(book.sheets[tab].text("G51"), list[99]) << book.sheets[tab].name;
    }
    EXPECT_EQ(generation.state.readyfor_print, "C:/数学题/20以内加法减法混合100题");
}

INSTANTIATE_TEST_SUITE_P(Sheets, SheetOrderTest, ::testing::Values(1, 3, 40),
                         [](const auto& info) { return std::to_string(info.param) + "Sheets"; });

struct DeleteCase {
    const char* name;
    const char* asked;
    std::vector<std::string> left;  // empty: nothing found, nothing removed
};
void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class DeleteSheetTest : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteSheetTest, FindsTheSheetWithoutRegardToLetterCase) {
    XlsxSpreadsheet xlsx;
    ASSERT_TRUE(xlsx.start_instance().ok());
    SpreadsheetAutomation::SheetId id = 0;
    ASSERT_TRUE(xlsx.add_sheet(id).ok());
    ASSERT_TRUE(xlsx.add_sheet(id).ok());
    ASSERT_THAT(xlsx.workbook()->sheet_names(), ElementsAre("Sheet3", "Sheet2", "Sheet1"));

    const Status status = xlsx.delete_sheet(GetParam().asked);
    if (GetParam().left.empty()) {
        EXPECT_FALSE(status.ok());
        EXPECT_THAT(status.message(), ::testing::HasSubstr(GetParam().asked));
        EXPECT_THAT(xlsx.workbook()->sheet_names(), ElementsAre("Sheet3", "Sheet2", "Sheet1"));
    } else {
        EXPECT_TRUE(status.ok()) << status.message();
        EXPECT_THAT(xlsx.workbook()->sheet_names(), ElementsAreArray(GetParam().left));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DeleteSheetTest,
                         ::testing::Values(DeleteCase{"LowerCase", "sheet1", {"Sheet3", "Sheet2"}},
                                           DeleteCase{"UpperCase", "SHEET1", {"Sheet3", "Sheet2"}},
                                           DeleteCase{"AsNamed", "Sheet1", {"Sheet3", "Sheet2"}},
                                           DeleteCase{"MixedCase", "sHEET2", {"Sheet3", "Sheet1"}},
                                           DeleteCase{"LongerName", "sheet10", {}},
                                           DeleteCase{"Prefix", "sheet", {}},
                                           DeleteCase{"Blank", "sheet 1", {}},
                                           DeleteCase{"Empty", "", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XlsxSpreadsheet, DeletingTheActiveSheetActivatesTheOneInItsPlace) {
    XlsxSpreadsheet xlsx;
    ASSERT_TRUE(xlsx.start_instance().ok());
    SpreadsheetAutomation::SheetId id = 0;
    ASSERT_TRUE(xlsx.add_sheet(id).ok());  // Sheet2, active, before Sheet1
    ASSERT_TRUE(xlsx.delete_sheet("sheet2").ok());
    EXPECT_THAT(xlsx.workbook()->sheet_names(), ElementsAre("Sheet1"));
    EXPECT_EQ(xlsx.workbook()->active, 0u);
    // Numbers are not reused: the next added sheet is Sheet3, before Sheet1.
    ASSERT_TRUE(xlsx.add_sheet(id).ok());
    EXPECT_THAT(xlsx.workbook()->sheet_names(), ElementsAre("Sheet3", "Sheet1"));
}

// ---------------------------------------------------------------- failures

using SheetId = SpreadsheetAutomation::SheetId;

struct OperationCase {
    const char* name;
    std::function<Status(XlsxSpreadsheet&, SheetId)> run;
    const char* message_part;
    std::function<void(XlsxSpreadsheet&, SheetId&)> prepare = [](XlsxSpreadsheet&, SheetId&) {};
    void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.name; }
};

class OperationFailureTest : public ::testing::TestWithParam<OperationCase> {};

TEST_P(OperationFailureTest, FailsWithAMessageAndChangesNothing) {
    XlsxSpreadsheet xlsx;
    ASSERT_TRUE(xlsx.start_instance().ok());
    SpreadsheetAutomation::SheetId id = 0;
    ASSERT_TRUE(xlsx.add_sheet(id).ok());
    ASSERT_TRUE(xlsx.write_row(id, "A1", {"班级", "姓名"}).ok());
    GetParam().prepare(xlsx, id);
    const XlsxWorkbook before = *xlsx.workbook();

    const Status status = GetParam().run(xlsx, id);
    EXPECT_FALSE(status.ok());
    EXPECT_THAT(status.message(), ::testing::HasSubstr(GetParam().message_part));
    ASSERT_NE(xlsx.workbook(), nullptr);
    EXPECT_EQ(xlsx.workbook()->sheet_names(), before.sheet_names());
    EXPECT_EQ(xlsx.workbook()->active, before.active);
    for (std::size_t i = 0; i < before.sheets.size(); ++i) {
        EXPECT_EQ(xlsx.workbook()->sheets[i].rows, before.sheets[i].rows);
        EXPECT_EQ(xlsx.workbook()->sheets[i].column_widths, before.sheets[i].column_widths);
        EXPECT_EQ(xlsx.workbook()->sheets[i].row_heights, before.sheets[i].row_heights);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OperationFailureTest,
    ::testing::Values(
        OperationCase{
            "BadWidthRange",
            [](XlsxSpreadsheet& x, SheetId s) { return x.set_column_width(s, "A1:", 9.5); }, "A1:"},
        OperationCase{
            "BadHeightRange",
            [](XlsxSpreadsheet& x, SheetId s) { return x.set_row_height(s, "A0:A51", 13.5); },
            "A0:A51"},
        OperationCase{"BadStartCell",
                      [](XlsxSpreadsheet& x, SheetId s) { return x.write_column(s, "3A", {"x"}); },
                      "3A"},
        OperationCase{"BadClearRange",
                      [](XlsxSpreadsheet& x, SheetId s) { return x.clear_range(s, "A29-G51"); },
                      "A29-G51"},
        OperationCase{"ColumnPastTheLastRow",
                      [](XlsxSpreadsheet& x, SheetId s) {
                          return x.write_column(s, "A1048576", {"x", "y"});
                      },
                      "A1048576"},
        OperationCase{"RowPastTheLastColumn",
                      [](XlsxSpreadsheet& x, SheetId s) {
                          return x.write_row(s, "XFD1", {"x", "y"});
                      },
                      "XFD1"},
        OperationCase{
            "NegativeWidth",
            [](XlsxSpreadsheet& x, SheetId s) { return x.set_column_width(s, "A1:G1", -1); },
            "列宽"},
        OperationCase{"HeightTooLarge",
                      [](XlsxSpreadsheet& x, SheetId s) { return x.set_row_height(s, "A1", 410); },
                      "行高"},
        OperationCase{"UnknownSheet",
                      [](XlsxSpreadsheet& x, SheetId s) { return x.write_row(s + 7, "A1", {"x"}); },
                      "编号"},
        OperationCase{"DeletedSheet",
                      [](XlsxSpreadsheet& x, SheetId s) { return x.clear_range(s, "A1"); }, "编号",
                      [](XlsxSpreadsheet& x, SheetId& s) {
                          (void)x.add_sheet(s);
                          (void)x.delete_sheet("Sheet" + std::to_string(s));
                      }},
        OperationCase{"DeleteTheOnlySheet",
                      [](XlsxSpreadsheet& x, SheetId) { return x.delete_sheet("sheet2"); }, "唯一",
                      [](XlsxSpreadsheet& x, SheetId&) { (void)x.delete_sheet("sheet1"); }},
        OperationCase{"SaveIntoAFolderThatIsNotThere",
                      [](XlsxSpreadsheet& x, SheetId) {
                          return x.save_as("/nonexistent-tovimo-folder/x", {});
                      },
                      "无法保存 /nonexistent-tovimo-folder/x.xlsx："}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XlsxSpreadsheet, NothingWorksWithoutAnOpenWorkbook) {
    XlsxSpreadsheet xlsx;
    SheetId id = 0;
    EXPECT_FALSE(xlsx.add_sheet(id).ok()) << "before the instance starts";
    ASSERT_TRUE(xlsx.start_instance().ok());
    ASSERT_TRUE(xlsx.add_sheet(id).ok());
    ASSERT_TRUE(xlsx.close_workbook().ok());
    EXPECT_EQ(xlsx.workbook(), nullptr);
    for (const Status& status :
         {xlsx.write_row(id, "A1", {"x"}), xlsx.set_column_width(id, "A1", 1),
          xlsx.delete_sheet("sheet1"), xlsx.save_as("C:/数学题/x", {}), xlsx.close_workbook()}) {
        EXPECT_FALSE(status.ok());
        EXPECT_EQ(status.message(), "没有打开的工作簿");
    }
    EXPECT_TRUE(xlsx.quit().ok());
}

}  // namespace
}  // namespace tovimo::testing
