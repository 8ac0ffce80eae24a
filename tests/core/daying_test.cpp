#include "core/daying.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fakes.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {
namespace {

using testing::FakeTextBox;

constexpr std::string_view kStem = "C:/数学题/10以内加法100题";
const std::string kConfirmation = "已生成文件 C:/数学题/10以内加法100题 (保存在C盘数学题文件夹内)";
const std::string kPrinting = "\n文件打印中...（每一张题目都不一样）";

SheetLayout sheet_saying(const std::string& text) {
    return sheet_layout(std::vector<std::string>(100, text), "10以内加法", false);
}

// A generation saved with two sheets.
void generated(ProgramState& state) {
    state.readyfor_print = kStem;
    state.print_sheets = {sheet_saying("1 + 2 ="), sheet_saying("3 + 4 =")};
}

bool page_says(const PrintedPage& page, std::string_view text) {
    return std::any_of(page.texts.begin(), page.texts.end(),
                       [&](const PageText& t) { return t.text == text; });
}

// Records every job and answers with `outcome`.
class FakePrinter : public WorkbookPrinter {
  public:
    PrintOutcome print(const PrintJob& job) override {
        stems.emplace_back(job.path_stem);
        jobs.push_back(job.pages);
        return outcome;
    }

    PrintOutcome outcome{true, Status::success(), {}};
    std::vector<std::string> stems;
    std::vector<std::vector<PrintedPage>> jobs;
};

TEST(Daying, PrintsThePagesSavedLastAndShowsTwoLines) {
    ProgramState state;
    generated(state);
    FakeTextBox t1;
    t1.text = "left over from before";
    FakePrinter printer;

    daying(state, t1, printer);

    EXPECT_EQ(t1.text, kConfirmation + kPrinting);
    ASSERT_EQ(printer.jobs.size(), 1u);
    ASSERT_EQ(printer.jobs[0].size(), 2u);
    // Each sheet's page, in the order saved.
    EXPECT_TRUE(page_says(printer.jobs[0][0], "1 + 2 ="));
    EXPECT_TRUE(page_says(printer.jobs[0][1], "3 + 4 ="));
    // The stem goes over exactly as saved: forward slashes, no extension.
    EXPECT_EQ(printer.stems, (std::vector<std::string>{std::string(kStem)}));
    EXPECT_EQ(state.readyfor_print, kStem);
}

TEST(Daying, PressingTwicePrintsTwiceAndShowsTheSameLines) {
    ProgramState state;
    generated(state);
    FakeTextBox t1;
    FakePrinter printer;

    daying(state, t1, printer);
    const std::string after_first = t1.text;
    daying(state, t1, printer);

    EXPECT_EQ(t1.text, after_first);
    EXPECT_EQ(t1.emptied, 2);
    EXPECT_EQ(printer.jobs.size(), 2u);
}

// Nothing generated in this run, or a run whose generation left no sheets:
// only the hint, and nothing goes to the printer.
TEST(Daying, BeforeAnyGenerationOnlyAsksForOne) {
    for (const bool saved_without_sheets : {false, true}) {
        ProgramState state;
        if (saved_without_sheets) {
            generated(state);
            state.print_sheets.clear();
        }
        FakeTextBox t1;
        t1.text = "old";
        FakePrinter printer;

        daying(state, t1, printer);

        EXPECT_EQ(t1.text, "请先点击题目按钮，待文件生成后再点打印按钮!!!");
        EXPECT_TRUE(printer.jobs.empty());
    }
}

struct OutcomeRow {
    const char* name;
    PrintOutcome outcome;
    std::string t1_after_confirmation;
};

void PrintTo(const OutcomeRow& row, std::ostream* os) { *os << row.name; }

class DayingOutcome : public ::testing::TestWithParam<OutcomeRow> {};

// A print that failed adds one line saying why and no note; one that printed
// says so, then the printer's note, then what went wrong afterwards.
TEST_P(DayingOutcome, ShowsWhatThePrinterSaid) {
    const OutcomeRow& row = GetParam();
    ProgramState state;
    generated(state);
    FakeTextBox t1;
    FakePrinter printer;
    printer.outcome = row.outcome;

    daying(state, t1, printer);

    EXPECT_EQ(t1.text, kConfirmation + row.t1_after_confirmation);
    EXPECT_EQ(state.readyfor_print, kStem);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, DayingOutcome,
    ::testing::Values(OutcomeRow{"Refused",
                                 {false, Status::failure("没有默认打印机"), "ignored"},
                                 "\n打印失败：没有默认打印机"},
                      OutcomeRow{"RefusedWithWhatToDo",
                                 {false, Status::failure("找不到 WPS\n请安装"), {}},
                                 "\n打印失败：找不到 WPS\n请安装"},
                      OutcomeRow{"PrintedWithANote",
                                 {true, Status::success(), "打印机 P 已暂停"},
                                 kPrinting + "\n打印机 P 已暂停"},
                      OutcomeRow{"TidyUpFailedAfterPrinting",
                                 {true, Status::failure("无法删除临时文件"), {}},
                                 kPrinting + "\n打印后清理失败：无法删除临时文件"}),
    [](const ::testing::TestParamInfo<OutcomeRow>& info) { return std::string(info.param.name); });

// Under the workbook's line and the key's, the print's lines join into one, so
// that the box's three lines hold them all.
TEST(Daying, UnderTheKeysLineThePrintTakesTheThirdLine) {
    const std::string key_line = "\n已生成答案 C:/数学题/10以内加法100题答案，并附PDF";
    struct Row {
        const char* name;
        PrintOutcome outcome;
        std::string third;
    };
    const Row rows[] = {
        {"printed", {true, Status::success(), {}}, "文件打印中...（每一张题目都不一样）"},
        {"with a note",
         {true, Status::success(), "已由 Excel 打印"},
         "文件打印中...（每一张题目都不一样），已由 Excel 打印"},
        {"refused with what to do",
         {false, Status::failure("找不到 WPS\n请安装"), {}},
         "打印失败：找不到 WPS，请安装"},
        {"a long note shortened in the middle",
         {true, Status::success(), "打印机 " + std::string(60, 'P') + " 已暂停，请在打印机设置中恢复打印"},
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProgramState state;
        generated(state);
        state.saved_lines = kConfirmation + key_line;
        FakeTextBox t1;
        FakePrinter printer;
        printer.outcome = row.outcome;
        daying(state, t1, printer);
        ASSERT_TRUE(t1.text.starts_with(kConfirmation + key_line + "\n")) << t1.text;
        const std::string third = t1.text.substr(kConfirmation.size() + key_line.size() + 1);
        EXPECT_EQ(third.find('\n'), std::string::npos) << third;
        EXPECT_LE(display_columns(third), kStatusColumns) << third;
        if (!row.third.empty()) {
            EXPECT_EQ(third, row.third);
        }
    }
}

}  // namespace
}  // namespace tovimo
