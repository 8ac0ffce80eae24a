// generate_workbook's steps, in order, against a recording spreadsheet, and
// what t1, t2 and readyfor_print hold after success and after each failure.
#include "worksheet/generate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <ostream>

#include "catalogue/catalogue.hpp"
#include "fakes.hpp"
#include "worksheet/key_check.hpp"
#include "worksheet/preview.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {
namespace {

using testing::FakeTextBox;
using testing::SeededRandom;

// Records every operation as one line; fails the operation named `fail_at`
// (its nth occurrence) with a message.
class RecordingSpreadsheet : public SpreadsheetAutomation {
  public:
    Status start_instance() override { return record("start"); }
    // The counter moves before the operation is recorded, so an id is handed out even when this
    // call is the one told to fail.
    Status add_sheet(SheetId& added) override {
        added = ++sheets;
        return record("add_sheet");
    }
    Status set_column_width(SheetId s, std::string_view range, double w) override {
        return record("width " + std::to_string(s) + " " + std::string(range) + " " + num(w));
    }
    Status set_row_height(SheetId s, std::string_view range, double h) override {
        return record("height " + std::to_string(s) + " " + std::string(range) + " " + num(h));
    }
    // Not in the log: the workbook tests read the page setup back from the file.
    Status set_page_setup(SheetId, const PageSetup&) override { return Status::success(); }
    // The texts are kept before the line is recorded, so a failing write still leaves its row in
    // `rows`. The log itself holds just the start cell and the number of entries, such as "row 2
    // A1 6".
    Status write_row(SheetId s, std::string_view start,
                     const std::vector<std::string>& t) override {
        rows.push_back(t);
        return record("row " + std::to_string(s) + " " + std::string(start) + " " +
                      std::to_string(t.size()));
    }
    Status write_column(SheetId s, std::string_view start,
                        const std::vector<std::string>& t) override {
        columns.push_back(t);
        return record("column " + std::to_string(s) + " " + std::string(start) + " " +
                      std::to_string(t.size()));
    }
    Status clear_range(SheetId s, std::string_view range) override {
        return record("clear " + std::to_string(s) + " " + std::string(range));
    }
    // Takes a copy of the preview as it reads at this moment. The deletion comes before the save
    // in the expected order, so the copy shows whether anything was previewed too early. Without a
    // box to watch, the copy is empty.
    Status delete_sheet(std::string_view name) override {
        t2_at_delete = t2 ? t2->text : "";
        return record("delete " + std::string(name));
    }
    // The save is logged first and the callback runs after it, so whatever the callback logs
    // stands behind the "save" line. A save told to fail returns before the callback, as a file
    // that was not written must not move the earlier ones.
    Status save_as(std::string_view stem, const BeforeReplacing& before_replacing) override {
        if (auto s = record("save " + std::string(stem)); !s) return s;
        if (before_replacing) before_replacing();
        return Status::success();
    }
    Status close_workbook() override { return record("close"); }
    Status quit() override { return record("quit"); }
    Status remove_saved(std::string_view stem) override {
        return record("remove " + std::string(stem));
    }
    Status hold_name(std::string_view stem) override { return record("hold " + std::string(stem)); }
    // There is no status to return, so a failure set for "release" would be dropped here; the line
    // in the log is what tests look at.
    void release_name() override { (void)record("release"); }
    Status check_replaceable(std::string_view file) override {
        return record("check " + std::string(file));
    }
    // Answers from `standing` and leaves that set as it is, so a later run on the same spreadsheet
    // finds the same files again unless the test changes the set.
    Status set_aside(std::string_view file, bool& there) override {
        there = standing.count(std::string(file)) != 0;
        return record("aside " + std::string(file));
    }
    Status put_back(std::string_view file) override { return record("back " + std::string(file)); }
    Status drop_aside(std::string_view file) override {
        return record("drop " + std::string(file));
    }

    std::vector<std::string> log;
    std::set<std::string> standing;  // files an earlier generation left, by name
    // Filled in writing order and over both workbooks: with one sheet and the key ticked, columns
    // 0 to 3 hold the problems and 4 to 7 the answers. Clearing the log does not empty them.
    std::vector<std::vector<std::string>> rows, columns;
    // Compared with the first word of each log line. While it is empty no operation fails, as
    // every line starts with a word.
    std::string fail_at;
    // Counts down in `record` and is not set back, so a test that wants a second failure has to
    // set it again.
    int fail_occurrence = 1;
    // Starts at 1, so the first added sheet has id 2. It runs on into the key's workbook, which is
    // why a key for one sheet is written to sheet 3.
    int sheets = 1;
    const FakeTextBox* t2 = nullptr;
    std::string t2_at_delete;

  private:
    // std::to_string gives six decimals, so 13.5 arrives as "13.500000" and leaves as "13.5". The
    // decimal point stops the trimming, which keeps the zeros of the whole part: 10.0 becomes
    // "10." and not "1".
    static std::string num(double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        return s;
    }
    // The operation's name is the text up to the first space; a line without one, such as "quit",
    // is taken whole because substr accepts npos as a length. The line is logged before the
    // failure is decided, so a failing operation appears in the log too.
    Status record(std::string line) {
        const std::string op = line.substr(0, line.find(' '));
        log.push_back(line);
        // The order of the two conditions matters: the count drops just for the operation named.
        // With "column" and 5, four column writes pass and the fifth fails; after that the count
        // is below zero and later writes pass again.
        if (op == fail_at && --fail_occurrence == 0)
            return Status::failure("无法执行 " + op + "：磁盘已满");
        return Status::success();
    }
};

class GenerateWorkbook : public ::testing::Test {
  protected:
    // Lets the spreadsheet read the preview box at the moment a sheet is deleted.
    GenerateWorkbook() { spreadsheet.t2 = &t2; }
    // Drops the result; tests that check what was generated call generate_workbook themselves.
    void run(const ProblemType& type) { generate_workbook(type, context); }

    ProgramState state;
    FakeTextBox t1, t2;
    RecordingSpreadsheet spreadsheet;
    // A fixed seed, so a failing test draws the same problems when it is run again.
    SeededRandom random{1u};
    // Refers to the members above instead of copying them, so what a test sets on `state` or
    // `spreadsheet` before a run is what the run sees. It is declared last because it is built
    // from them. No PDF writer or clock is given here.
    GenerateContext context{state, t1, t2, spreadsheet, random};
};

TEST_F(GenerateWorkbook, OneSheetWithTheDefaults) {
    t1.text = "版本：v1.5.4";
    // Just the old key stands. All four names are still tried with "aside", but a single "drop"
    // follows, for the one file reported as there.
    spreadsheet.standing = {"C:/数学题/10以内加法100题答案.xlsx"};
    run(catalogue::in10_jia);
    // Each column gets 50 entries from row 3 on: 25 problems, each followed by an empty entry. The
    // last problem is entry 48, which lands in row 51, the end of the range whose height is set.
    const std::vector<std::string> expected = {
        "start",
        "add_sheet",
        "width 2 A1:G1 9.5",
        "height 2 A1:A51 13.5",
        "row 2 A1 6",
        "column 2 A3 50",
        "column 2 C3 50",
        "column 2 E3 50",
        "column 2 G3 50",
        "delete sheet1",
        "hold C:/数学题/10以内加法100题",
        // Every file of the generation is checked before any is touched.
        "check C:/数学题/10以内加法100题.xlsx",
        "check C:/数学题/10以内加法100题答案.xlsx",
        "check C:/数学题/10以内加法100题.pdf",
        "check C:/数学题/10以内加法100题答案.pdf",
        // Every new file stands written aside before any earlier one moves.
        "save C:/数学题/10以内加法100题",
        "close",
        "quit",
        "aside C:/数学题/10以内加法100题.xlsx",
        "aside C:/数学题/10以内加法100题答案.xlsx",
        "aside C:/数学题/10以内加法100题.pdf",
        "aside C:/数学题/10以内加法100题答案.pdf",
        // Gone with the swap: a key of earlier problems would mislead.
        "drop C:/数学题/10以内加法100题答案.xlsx",
        "release",
    };
    EXPECT_EQ(spreadsheet.log, expected);
    EXPECT_EQ(t1.text, "已生成文件 C:/数学题/10以内加法100题 (保存在C盘数学题文件夹内)");
    EXPECT_EQ(state.readyfor_print, "C:/数学题/10以内加法100题");
    EXPECT_EQ(spreadsheet.rows.at(0),
              (std::vector<std::string>{"班级", "姓名", "学号", "时间", "得分", "10以内加法"}));
    EXPECT_TRUE(spreadsheet.t2_at_delete.empty()) << "nothing previewed before the workbook stands";
    EXPECT_FALSE(t2.text.empty()) << "previewed once it stands";
    // With nothing gone wrong, the lines kept in the state are the whole of t1.
    EXPECT_EQ(state.saved_lines, t1.text);
    EXPECT_EQ(state.save_failure, "");
}

TEST_F(GenerateWorkbook, ColumnsHoldAQuarterOfTheListEachWithEmptyRowsBetween) {
    run(catalogue::in20_jia);
    ASSERT_EQ(spreadsheet.columns.size(), 4u);
    std::vector<std::string> problems;
    // Gathers the problems column by column while checking the gaps: even entries hold problems,
    // odd ones are empty. That leaves 25 from each of the four columns, in the order the preview
    // is expected to list them.
    for (const auto& column : spreadsheet.columns) {
        for (std::size_t i = 0; i < column.size(); ++i) {
            if (i % 2 == 1) {
                EXPECT_EQ(column[i], "") << "entry " << i;
            } else {
                problems.push_back(column[i]);
            }
        }
    }
    // The preview lists the same 100 problems in list order: column by column.
    EXPECT_EQ(t2.text, preview_text(catalogue::in20_jia, problems, false));
}

TEST_F(GenerateWorkbook, FiftyProblemModeClearsEverySheetAndNamesTheFile) {
    // Three sheets of fifty problems. The tick is set first, then timu is called, then the
    // workbook is generated; the other tests of this mode keep the same order.
    state.var.set(3);
    state.var_chuti_50.set(1);
    timu(state);
    run(catalogue::in100_tiankongti_2);
    int clears = 0;
    for (std::size_t i = 0; i < spreadsheet.log.size(); ++i) {
        // The two cleared ranges leave exactly fifty. Problems stand in columns A, C, E and G on
        // rows 3, 5 and so on; clearing from row 29 down leaves 13 rows of four, 52 in all, and
        // clearing E27:G27 takes two more. The second range has to be the next line of the log.
        if (spreadsheet.log[i].starts_with("clear") && spreadsheet.log[i].ends_with("A29:G51")) {
            ++clears;
            EXPECT_TRUE(spreadsheet.log[i + 1].ends_with("E27:G27"));
        }
    }
    EXPECT_EQ(clears, 3);
    EXPECT_EQ(state.readyfor_print, "C:/数学题/100以内填空题(2)50题");
    EXPECT_EQ(t1.text, "已生成文件 C:/数学题/100以内填空题(2)50题 (保存在C盘数学题文件夹内)");
}

TEST_F(GenerateWorkbook, EverySheetGetsAFreshListAndThePreviewShowsTheLast) {
    state.var.set(5);
    run(catalogue::in10_jia_and_jian);
    // Five sheets of four columns. Columns 0 and 4 are the first columns of the first two sheets,
    // and 16 to 19 belong to the last one.
    ASSERT_EQ(spreadsheet.columns.size(), 20u);
    EXPECT_NE(spreadsheet.columns[0], spreadsheet.columns[4]);
    std::vector<std::string> last;
    for (std::size_t c = 16; c < 20; ++c) {
        for (std::size_t i = 0; i < 50; i += 2) last.push_back(spreadsheet.columns[c][i]);
    }
    EXPECT_EQ(t2.text, preview_text(catalogue::in10_jia_and_jian, last, false));
    // The instance is gone before the swap begins.
    const auto swap = std::find_if(spreadsheet.log.begin(), spreadsheet.log.end(),
                                   [](const std::string& line) { return line.starts_with("aside"); });
    // Guards the step back to the entry before the swap. Had no file been set aside, the search
    // would give end() and the step back the last entry of the log, so the next check would fail
    // without reading outside it.
    ASSERT_NE(swap, spreadsheet.log.begin());
    EXPECT_EQ(*(swap - 1), "quit");
}

struct FailureCase {
    const char* name;
    const char* fail_at;
    // GoogleTest finds this by argument lookup and prints the case's name in its messages; without
    // it the parameter would be shown as raw bytes.
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class GenerateFailure : public GenerateWorkbook,
                        public ::testing::WithParamInterface<FailureCase> {};

// Each case stops the run at the first occurrence of one operation. The status, the preview and
// the printable workbook are given earlier values first, so the test can tell what a failed run
// replaces (t1, the reason kept in the state) from what it must leave alone.
TEST_P(GenerateFailure, SaysWhatFailedAndKeepsTheLastWorkbookForPrinting) {
    const FailureCase& c = GetParam();
    spreadsheet.standing = {"C:/数学题/10以内加法100题.xlsx", "C:/数学题/10以内加法100题答案.xlsx"};
    state.readyfor_print = "C:/数学题/10以内减法100题";
    t1.text = "earlier status";
    t2.text = "earlier preview";
    spreadsheet.fail_at = c.fail_at;

    EXPECT_EQ(generate_workbook(catalogue::in10_jia, context), Generated::kNothing);

    EXPECT_EQ(t1.text, std::string("生成失败：无法执行 ") + c.fail_at + "：磁盘已满");
    EXPECT_EQ(state.readyfor_print, "C:/数学题/10以内减法100题");
    // The reason is kept without the "生成失败：" that t1 puts before it.
    EXPECT_EQ(state.save_failure, std::string("无法执行 ") + c.fail_at + "：磁盘已满")
        << "the print button says why instead of printing older problems";
    // The preview keeps the problems that stand in a file, never ones in none.
    EXPECT_EQ(t2.text, "earlier preview");
    // No instance is left behind, and a name held is let go.
    const bool held = std::count(spreadsheet.log.begin(), spreadsheet.log.end(),
                                 "hold C:/数学题/10以内加法100题") == 1 &&
                      std::string(c.fail_at) != "hold";
    // A held name adds a "release" after the final "quit", so two entries are compared instead of
    // one. A failed hold is logged like a successful one, which is why that case is told apart by
    // its name and not by the log. When "aside" fails, a "quit" is still expected after it.
    const std::vector<std::string> end(spreadsheet.log.end() - (held ? 2 : 1),
                                       spreadsheet.log.end());
    const std::vector<std::string> expected_end =
        held ? std::vector<std::string>{"quit", "release"} : std::vector<std::string>{"quit"};
    EXPECT_EQ(end, expected_end);
    // The old files stay with a workbook that was not replaced: none is
    // dropped, and none was set aside, as the new workbook was never whole.
    EXPECT_EQ(std::count_if(spreadsheet.log.begin(), spreadsheet.log.end(),
                            [](const std::string& line) { return line.starts_with("drop"); }),
              0);
    // Nothing had been moved, so nothing is to be moved back: in the "aside" case the very first
    // file fails.
    const auto back = std::find(spreadsheet.log.begin(), spreadsheet.log.end(),
                                "back C:/数学题/10以内加法100题答案.xlsx");
    EXPECT_EQ(back, spreadsheet.log.end());
    // A failing "aside" is logged once, and the three files after it are not tried. In the other
    // cases the run ends before the swap.
    EXPECT_EQ(std::count_if(spreadsheet.log.begin(), spreadsheet.log.end(),
                            [](const std::string& line) { return line.starts_with("aside"); }),
              std::string(c.fail_at) == "aside" ? 1 : 0);
}

// clang-format off
const FailureCase kFailures[] = {
    {"StartingTheInstance", "start"},
    {"AddingASheet",        "add_sheet"},
    {"SettingWidths",       "width"},
    {"WritingAColumn",      "column"},
    {"DeletingSheet1",      "delete"},
    {"HoldingTheName",      "hold"},
    {"CheckingTheFiles",    "check"},
    {"SettingAside",        "aside"},
    {"Saving",              "save"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Steps, GenerateFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Once the workbook stands, the instance failing to close or quit changes
// nothing of it: the save is said, and the old key is gone all the same.
TEST_F(GenerateWorkbook, ClosingOrQuittingAfterTheSaveIsNoFailure) {
    for (const char* step : {"close", "quit"}) {
        // With the key ticked there are two instances to close and quit: occurrence 1 belongs to
        // the problems' workbook, 2 to the key's. Neither may change the result.
        for (const int occurrence : {1, 2}) {
            SCOPED_TRACE(std::string(step) + " " + std::to_string(occurrence));
            state.var_daan.set(1);
            // A reason left from an earlier run, to show that a workbook that stands clears it.
            state.save_failure = "earlier";
            spreadsheet.standing = {"C:/数学题/10以内加法100题答案.xlsx"};
            // The spreadsheet is shared by all four rounds, so the log is emptied to count one
            // round's removals, and the occurrence is set anew because the round before used it
            // up.
            spreadsheet.log.clear();
            spreadsheet.fail_at = step;
            spreadsheet.fail_occurrence = occurrence;
            EXPECT_EQ(generate_workbook(catalogue::in10_jia, context), Generated::kWorkbook);
            EXPECT_EQ(t1.text,
                      "已生成文件 C:/数学题/10以内加法100题 (保存在C盘数学题文件夹内)\n"
                      "已生成答案 C:/数学题/10以内加法100题答案");
            EXPECT_EQ(state.save_failure, "");
            EXPECT_EQ(std::count(spreadsheet.log.begin(), spreadsheet.log.end(),
                                 "drop C:/数学题/10以内加法100题答案.xlsx"),
                      1);
        }
    }
}

TEST_F(GenerateWorkbook, ASecondRunOfAnotherTypeTakesOverPrinting) {
    run(catalogue::in10_jia);
    run(catalogue::in20_jian);
    EXPECT_EQ(state.readyfor_print, "C:/数学题/20以内减法100题");
    // The box is emptied once in each run, so the lines of the first type do not stay above those
    // of the second.
    EXPECT_EQ(t1.emptied, 2);
}

// ---------------------------------------------------------------- the answer key

// The problem columns and the key columns a ticked command wrote pair up entry
// by entry: every problem has its right answer in the same place.
void expect_key_columns_match(const RecordingSpreadsheet& spreadsheet, std::size_t sheets) {
    // Four problem columns and four key columns per sheet, with the problems of all sheets first.
    // With three sheets, problem column 0 pairs with key column 12. A failed ASSERT here leaves
    // this function but not the test that called it.
    ASSERT_EQ(spreadsheet.columns.size(), 8 * sheets);
    for (std::size_t c = 0; c < 4 * sheets; ++c) {
        const auto& problems = spreadsheet.columns[c];
        const auto& keys = spreadsheet.columns[4 * sheets + c];
        // Has to stop the check, since the loop below reads both columns with the same index.
        ASSERT_EQ(keys.size(), problems.size());
        for (std::size_t i = 0; i < problems.size(); ++i) {
            if (i % 2 == 1) {
                EXPECT_EQ(keys[i], "") << "column " << c << " entry " << i;
            } else {
                // An empty string means that the answer fits the problem; anything else says what
                // differs and is shown on failure.
                EXPECT_EQ(testing::key_mismatch(problems[i], keys[i]), "")
                    << "column " << c << " entry " << i;
            }
        }
    }
}

TEST_F(GenerateWorkbook, WithTheKeyTickedTheKeyFollowsTheSavedWorkbook) {
    state.var_daan.set(1);
    // Both earlier workbooks stand, so both are dropped after the swap, while the two PDF names
    // are tried and found missing. The name is held once and the files checked once, although two
    // workbooks are saved.
    spreadsheet.standing = {"C:/数学题/10以内填空题100题.xlsx",
                            "C:/数学题/10以内填空题100题答案.xlsx"};
    run(catalogue::in10_tiankongti);
    const std::vector<std::string> expected = {
        "start", "add_sheet", "width 2 A1:G1 9.5", "height 2 A1:A51 13.5", "row 2 A1 6",
        "column 2 A3 50", "column 2 C3 50", "column 2 E3 50", "column 2 G3 50", "delete sheet1",
        "hold C:/数学题/10以内填空题100题", "check C:/数学题/10以内填空题100题.xlsx",
        "check C:/数学题/10以内填空题100题答案.xlsx", "check C:/数学题/10以内填空题100题.pdf",
        "check C:/数学题/10以内填空题100题答案.pdf",
        "save C:/数学题/10以内填空题100题", "close", "quit", "start", "add_sheet",
        "width 3 A1:G1 9.5", "height 3 A1:A51 13.5", "row 3 A1 6", "column 3 A3 50",
        "column 3 C3 50", "column 3 E3 50", "column 3 G3 50", "delete sheet1",
        "save C:/数学题/10以内填空题100题答案", "close", "quit",
        // The old files are set aside only once both new ones stand written.
        "aside C:/数学题/10以内填空题100题.xlsx", "aside C:/数学题/10以内填空题100题答案.xlsx",
        "aside C:/数学题/10以内填空题100题.pdf", "aside C:/数学题/10以内填空题100题答案.pdf",
        "drop C:/数学题/10以内填空题100题答案.xlsx", "drop C:/数学题/10以内填空题100题.xlsx",
        "release",  // held from the first save to the last
    };
    EXPECT_EQ(spreadsheet.log, expected);
    EXPECT_EQ(t1.text,
              "已生成文件 C:/数学题/10以内填空题100题 (保存在C盘数学题文件夹内)\n"
              "已生成答案 C:/数学题/10以内填空题100题答案");
    EXPECT_EQ(state.readyfor_print, "C:/数学题/10以内填空题100题") << "printing takes the problems";
    ASSERT_EQ(spreadsheet.rows.size(), 2u);
    EXPECT_EQ(spreadsheet.rows[1], (std::vector<std::string>{"班级", "姓名", "学号", "时间", "得分",
                                                             "10以内填空题答案"}));
    expect_key_columns_match(spreadsheet, 1);
}

TEST_F(GenerateWorkbook, TheKeyHasEverySheetInOrderAndTheSameClearing) {
    state.var.set(3);
    state.var_chuti_50.set(1);
    timu(state);
    state.var_daan.set(1);
    run(catalogue::in100_tiankongti_2);
    int clears = 0;
    for (const std::string& line : spreadsheet.log) clears += line.starts_with("clear") ? 1 : 0;
    // 2 ranges × 3 sheets × 2 workbooks = 12. The key is cleared like the problems, so no answer
    // stands without its problem.
    EXPECT_EQ(clears, 12) << "two ranges on each of three sheets, in both workbooks";
    // Counted from the end: the save, close, quit, four times "aside" and "release" make eight. No
    // earlier files stand in this test, so no "drop" lines shift the count.
    EXPECT_EQ(spreadsheet.log[spreadsheet.log.size() - 8],
              "save C:/数学题/100以内填空题(2)50题答案")
        << "the key's save, then close, quit, the four files aside, the name let go";
    EXPECT_EQ(state.saved_lines, t1.text) << "the lines a print keeps";
    EXPECT_TRUE(t1.text.ends_with("\n已生成答案 C:/数学题/100以内填空题(2)50题答案")) << t1.text;
    expect_key_columns_match(spreadsheet, 3);
    // The preview shows the problems, never the answers.
    std::vector<std::string> last;
    // Columns 0 to 11 are the problems of three sheets, so 8 to 11 are the last sheet's; from 12
    // on they hold answers.
    for (std::size_t c = 8; c < 12; ++c) {
        for (std::size_t i = 0; i < 50; i += 2) last.push_back(spreadsheet.columns[c][i]);
    }
    EXPECT_EQ(t2.text, preview_text(catalogue::in100_tiankongti_2, last, true));
}

TEST_F(GenerateWorkbook, NoRepeatsTickedDrawsEverySheetWithoutRepeats) {
    // 36 additions within 20 that carry: on every sheet each stands two or
    // three times, and the key still answers each problem in its place.
    state.var.set(3);
    state.var_daan.set(1);
    state.var_buchongfu.set(1);
    run(catalogue::in20_jinweijia);
    ASSERT_EQ(spreadsheet.columns.size(), 24u);
    // A sheet holds 100 problems and there are 36 different ones: twice each makes 72, and the
    // other 28 are third appearances. So 28 stand three times and 8 twice, and each sheet is
    // counted by itself.
    for (std::size_t sheet = 0; sheet < 3; ++sheet) {
        std::map<std::string, int> counts;
        for (std::size_t c = sheet * 4; c < sheet * 4 + 4; ++c)
            for (std::size_t i = 0; i < spreadsheet.columns[c].size(); i += 2)
                ++counts[spreadsheet.columns[c][i]];
        EXPECT_EQ(counts.size(), 36u) << "sheet " << sheet + 1;
        for (const auto& [text, n] : counts)
            EXPECT_TRUE(n == 2 || n == 3) << "sheet " << sheet + 1 << ": " << text << n << " times";
    }
    expect_key_columns_match(spreadsheet, 3);
}

TEST_F(GenerateWorkbook, NoRepeatsCountsWhatASheetOfFiftyKeeps) {
    // 45 additions within 10 for the 50 problems a sheet keeps: 45 different,
    // five of them twice; the problems cleared away don't count.
    state.var_chuti_50.set(1);
    timu(state);
    state.var_buchongfu.set(1);
    run(catalogue::in10_jia);
    ASSERT_EQ(spreadsheet.columns.size(), 4u);
    std::map<std::string, int> counts;
    // The recorded columns still hold all 100 problems, as clearing is just logged, so the kept
    // ones are picked by number. Numbers count from 0 down the columns, 25 to each: 37 is in
    // column 1 at entry 24, which is cell C27, the last row kept there.
    for (int number : fifty_mode_kept_problems()) {
        const auto& column = spreadsheet.columns[static_cast<std::size_t>(number / 25)];
        ++counts[column[static_cast<std::size_t>(number % 25 * 2)]];
    }
    EXPECT_EQ(counts.size(), 45u);
    for (const auto& [text, n] : counts) EXPECT_TRUE(n == 1 || n == 2) << text << n << " times";
}

TEST_F(GenerateWorkbook, UntickingTheKeyAgainWritesTheWorkbookAlone) {
    state.var_daan.set(1);
    run(catalogue::in10_jia);
    state.var_daan.set(0);
    // Empties the log of the first run, whose "start" lines for workbook and key would spoil the
    // count below.
    spreadsheet.log.clear();
    spreadsheet.standing = {"C:/数学题/10以内加法100题.xlsx", "C:/数学题/10以内加法100题答案.xlsx"};
    run(catalogue::in10_jia);
    EXPECT_EQ(std::count(spreadsheet.log.begin(), spreadsheet.log.end(), "start"), 1);
    // The log ends with the save, close, quit, four times "aside", two drops and "release". That
    // puts the key's removal third from the end and the save tenth.
    EXPECT_EQ(spreadsheet.log[spreadsheet.log.size() - 3], "drop C:/数学题/10以内加法100题答案.xlsx");
    EXPECT_EQ(spreadsheet.log[spreadsheet.log.size() - 10], "save C:/数学题/10以内加法100题");
    EXPECT_EQ(spreadsheet.log.back(), "release");
    EXPECT_EQ(t1.text, "已生成文件 C:/数学题/10以内加法100题 (保存在C盘数学题文件夹内)");
}

TEST_F(GenerateWorkbook, AnOldKeyThatCannotBeRemovedIsSaidOnlyWhenThereIsOne) {
    spreadsheet.fail_at = "drop";
    // The first run makes no "drop" at all, so the failure is not used up and nothing is said.
    spreadsheet.fail_occurrence = 2;  // the key's, after the workbook's
    EXPECT_EQ(generate_workbook(catalogue::in10_jia, context), Generated::kWorkbook)
        << "no old files: nothing to remove, nothing to say";
    EXPECT_EQ(t1.text, "已生成文件 C:/数学题/10以内加法100题 (保存在C盘数学题文件夹内)");

    spreadsheet.standing = {"C:/数学题/10以内加法100题.xlsx", "C:/数学题/10以内加法100题答案.xlsx"};
    spreadsheet.fail_occurrence = 2;
    EXPECT_EQ(generate_workbook(catalogue::in10_jia, context), Generated::kWorkbookWithoutItsKey);
    EXPECT_EQ(t1.text,
              "已生成文件 C:/数学题/10以内加法100题 (保存在C盘数学题文件夹内)\n"
              "无法执行 drop：磁盘已满");
    EXPECT_EQ(state.readyfor_print, "C:/数学题/10以内加法100题");
    // The kept lines leave out the failed removal that t1 shows; a key that was written would be
    // among them.
    EXPECT_EQ(state.saved_lines, "已生成文件 C:/数学题/10以内加法100题 (保存在C盘数学题文件夹内)");
}

// A spreadsheet whose saves and removals fail with a long file name in the
// message, as on a deep home folder.
class LongNamedFailures : public RecordingSpreadsheet {
  public:
    static inline const std::string kFile =
        "/home/a-teacher-with-a-long-name/Documents/school/2024/class-1/数学题/"
        "100以内连续加法连续减法融合100题答案.xlsx";
    // The base call logs the save and runs the callback for both workbooks, and its own result is
    // dropped. Then a stem ending in "答案" fails and the problems' workbook succeeds. The file's
    // name is handed over next to the message that contains it.
    Status save_as(std::string_view stem, const BeforeReplacing& before_replacing) override {
        const bool key = stem.ends_with("答案");
        (void)RecordingSpreadsheet::save_as(stem, before_replacing);
        if (!key) return Status::success();
        return Status::failure("无法保存 " + kFile + "：磁盘已满（No space left on device）",
                               kFile);
    }
    // Each removal fails, so the test below needs an earlier file standing for this message to
    // appear.
    Status drop_aside(std::string_view file) override {
        (void)RecordingSpreadsheet::drop_aside(file);
        return Status::failure("无法删除旧文件 " + kFile + "：没有写入权限（Permission denied）",
                               kFile);
    }
};

TEST(GenerateLines, EveryLineFitsTheBoxWithItsCauseWhole) {
    ProgramState state;
    state.var_daan.set(1);
    FakeTextBox t1, t2;
    LongNamedFailures spreadsheet;
    // Without an old key nothing would be dropped, and the third line would be missing.
    spreadsheet.standing = {"C:/数学题/100以内连续加法连续减法融合100题答案.xlsx"};
    SeededRandom random{1u};
    GenerateContext context{state, t1, t2, spreadsheet, random};
    EXPECT_EQ(generate_workbook(catalogue::in100_lianjia_and_lianjian_ronghe, context),
              Generated::kWorkbookWithoutItsKey);

    std::vector<std::string> lines;
    // Splits t1 at its line breaks. The last line has no break after it, so npos is cut down to
    // the text's length, and the start then moves past the end and stops the loop. Using <= keeps
    // an empty last line, which the count of three would then show.
    for (std::size_t start = 0; start <= t1.text.size();) {
        const std::size_t end = std::min(t1.text.find('\n', start), t1.text.size());
        lines.push_back(t1.text.substr(start, end - start));
        start = end + 1;
    }
    // The confirmation, the key's failure and the failed removal, in this order.
    ASSERT_EQ(lines.size(), 3u) << t1.text;
    for (const std::string& line : lines) {
        EXPECT_LE(display_columns(line), kStatusColumns) << line;
    }
    // The beginning of the path, the end of the file's name and the whole cause must all be there,
    // so whatever is left out to fit the box has to come from the middle of the path.
    EXPECT_TRUE(lines[1].starts_with("答案生成失败：无法保存 /home/")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("答案.xlsx：磁盘已满（No space left on device）")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("无法删除旧文件 /")) << lines[2];
    EXPECT_TRUE(lines[2].ends_with(".xlsx：没有写入权限（Permission denied）")) << lines[2];
}

TEST_F(GenerateWorkbook, AFailedWorkbookMakesNoKey) {
    state.var_daan.set(1);
    spreadsheet.fail_at = "save";
    run(catalogue::in10_jia);
    EXPECT_EQ(t1.text, "生成失败：无法执行 save：磁盘已满");
    // One start means that no instance was opened for a key after the problems' workbook failed.
    EXPECT_EQ(std::count(spreadsheet.log.begin(), spreadsheet.log.end(), "start"), 1);
    EXPECT_EQ(state.readyfor_print, "");
}

struct KeyFailureCase {
    const char* name;
    const char* fail_at;
    // The problems' workbook uses up the earlier occurrences: it makes four column writes, so the
    // key's first one is number 5, while operations done once for each workbook fail at 2.
    int occurrence;  // counted over both workbooks: the first of the key's
    friend void PrintTo(const KeyFailureCase& c, std::ostream* os) { *os << c.name; }
};

class KeyFailure : public GenerateWorkbook, public ::testing::WithParamInterface<KeyFailureCase> {};

// The counterpart of GenerateFailure: here the first workbook is complete when the failure comes,
// so the swap still goes ahead and printing moves to the new problems.
TEST_P(KeyFailure, TheWorkbookStandsAndT1SaysWhyTheKeyFailed) {
    const KeyFailureCase& c = GetParam();
    state.var_daan.set(1);
    spreadsheet.standing = {"C:/数学题/10以内加法100题答案.xlsx"};
    spreadsheet.fail_at = c.fail_at;
    spreadsheet.fail_occurrence = c.occurrence;

    EXPECT_EQ(generate_workbook(catalogue::in10_jia, context), Generated::kWorkbookWithoutItsKey);

    EXPECT_EQ(t1.text,
              std::string("已生成文件 C:/数学题/10以内加法100题 (保存在C盘数学题文件夹内)\n"
                          "答案生成失败：无法执行 ") +
                  c.fail_at + "：磁盘已满");
    EXPECT_EQ(state.readyfor_print, "C:/数学题/10以内加法100题");
    int seen = 0;
    std::size_t failed = 0;
    for (std::size_t i = 0; i < spreadsheet.log.size(); ++i) {
        // Takes the operation's name the way `record` does and counts just the matching lines,
        // which finds the entry that was made to fail.
        if (spreadsheet.log[i].substr(0, spreadsheet.log[i].find(' ')) == c.fail_at &&
            ++seen == c.occurrence) {
            failed = i;
        }
    }
    // The index stays 0 if no such entry was found, and this catches that too. In this run the
    // problems' workbook fills entries 0 to 17, up to its "quit", so the key's part begins with
    // the second "start" at 18.
    ASSERT_GT(failed, 12u) << "the failure is in the key's part";
    // Begins one past the failing entry, so the comparison holds what was done because of the
    // failure and not the failure itself.
    const std::vector<std::string> after(spreadsheet.log.begin() + static_cast<long>(failed) + 1,
                                         spreadsheet.log.end());
    // After the failing operation: quitting the key's instance, the swap, in
    // which the key of earlier problems goes for good, and letting go of the name.
    const std::vector<std::string> expected = {
        "quit", "aside C:/数学题/10以内加法100题.xlsx", "aside C:/数学题/10以内加法100题答案.xlsx", "aside C:/数学题/10以内加法100题.pdf",
        "aside C:/数学题/10以内加法100题答案.pdf", "drop C:/数学题/10以内加法100题答案.xlsx", "release"};
    EXPECT_EQ(after, expected);
}

// clang-format off
const KeyFailureCase kKeyFailures[] = {
    {"StartingTheInstance", "start",     2},
    {"AddingASheet",        "add_sheet", 2},
    {"SettingWidths",       "width",     2},
    {"WritingAColumn",      "column",    5},
    {"DeletingSheet1",      "delete",    2},
    {"Saving",              "save",      2},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(KeySteps, KeyFailure, ::testing::ValuesIn(kKeyFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovimo
