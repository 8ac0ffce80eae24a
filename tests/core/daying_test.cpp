#include "core/daying.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fakes.hpp"

namespace tovimo {
namespace {

using testing::FakeTextBox;

constexpr std::string_view kStem = "C:/数学题/10以内加法100题";
const std::string kConfirmation = "已生成文件 C:/数学题/10以内加法100题 (保存在C盘数学题文件夹内)";
const std::string kPrinting = "\n文件打印中...（每一张题目都不一样）";

// Records the steps in the order called; the step named in `fail` (and any
// further ones in `also_fail`) answers with a failure naming itself.
class FakePrinter : public WorkbookPrinter {
  public:
    Status start_application() override { return step("start"); }
    Status open_workbook(std::string_view path_stem) override {
        opened.emplace_back(path_stem);
        return step("open");
    }
    Status print_out() override { return step("print"); }
    Status close_workbook() override { return step("close"); }
    Status quit() override { return step("quit"); }
    std::string print_note() const override { return note; }

    std::string note;  // what print_note says
    std::vector<std::string> fail;
    std::vector<std::string> calls;
    std::vector<std::string> opened;

  private:
    Status step(const std::string& name) {
        calls.push_back(name);
        for (const auto& f : fail) {
            if (f == name) return Status::failure(name + " went wrong");
        }
        return Status::success();
    }
};

TEST(Daying, PrintsTheWorkbookSavedLastAndShowsTwoLines) {
    ProgramState state;
    state.readyfor_print = kStem;
    FakeTextBox t1;
    t1.text = "left over from before";
    FakePrinter printer;

    daying(state, t1, printer);

    EXPECT_EQ(t1.text, kConfirmation + kPrinting);
    EXPECT_EQ(printer.calls, (std::vector<std::string>{"start", "open", "print", "close", "quit"}));
    // The stem goes over exactly as saved: forward slashes, no extension.
    EXPECT_EQ(printer.opened, (std::vector<std::string>{std::string(kStem)}));
    EXPECT_EQ(state.readyfor_print, kStem);
}

TEST(Daying, PressingTwicePrintsTwiceAndShowsTheSameLines) {
    ProgramState state;
    state.readyfor_print = kStem;
    FakeTextBox t1;
    FakePrinter printer;

    daying(state, t1, printer);
    const std::string after_first = t1.text;
    daying(state, t1, printer);

    EXPECT_EQ(t1.text, after_first);
    EXPECT_EQ(t1.emptied, 2);
    EXPECT_EQ(printer.opened.size(), 2u);
    EXPECT_EQ(std::count(printer.calls.begin(), printer.calls.end(), "print"), 2);
}

// A note of the printer's (a paused printer holding the job) follows the
// printing line; a print that failed shows no note.
TEST(Daying, ThePrintersNoteFollowsThePrintingLine) {
    ProgramState state;
    state.readyfor_print = kStem;
    FakeTextBox t1;
    FakePrinter printer;
    printer.note = "打印机 P 已暂停";

    daying(state, t1, printer);
    const std::string printed = t1.text;
    printer.fail = {"print"};
    daying(state, t1, printer);

    EXPECT_EQ(printed, kConfirmation + kPrinting + "\n打印机 P 已暂停");
    EXPECT_EQ(t1.text.find("已暂停"), std::string::npos) << t1.text;
}

TEST(Daying, BeforeAnyGenerationOnlyAsksForOne) {
    const ProgramState state;
    FakeTextBox t1;
    t1.text = "old";
    FakePrinter printer;

    daying(state, t1, printer);

    EXPECT_EQ(t1.text, "请先点击题目按钮，待文件生成后再点打印按钮!!!");
    EXPECT_TRUE(printer.calls.empty());
}

struct FailureRow {
    const char* name;
    std::vector<std::string> fail;
    std::string t1_after_confirmation;
    std::vector<std::string> calls;
};

void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.name; }

class DayingFailure : public ::testing::TestWithParam<FailureRow> {};

// Each failing step keeps what t1 showed before it, adds one line saying why,
// and still lets the printer tidy up what the earlier steps started.
TEST_P(DayingFailure, KeepsEarlierLinesAddsOneReasonAndTidiesUp) {
    const FailureRow& row = GetParam();
    ProgramState state;
    state.readyfor_print = kStem;
    FakeTextBox t1;
    FakePrinter printer;
    printer.fail = row.fail;

    daying(state, t1, printer);

    EXPECT_EQ(t1.text, kConfirmation + row.t1_after_confirmation);
    EXPECT_EQ(printer.calls, row.calls);
    EXPECT_EQ(state.readyfor_print, kStem);
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, DayingFailure,
    ::testing::Values(
        FailureRow{"NoOfficeSuite", {"start"}, "\n打印失败：start went wrong", {"start", "quit"}},
        FailureRow{"WorkbookCannotBeOpened",
                   {"open"},
                   "\n打印失败：open went wrong",
                   {"start", "open", "quit"}},
        FailureRow{"PrinterRefuses",
                   {"print"},
                   "\n打印失败：print went wrong",
                   {"start", "open", "print", "close", "quit"}},
        FailureRow{"OnlyTheFirstFailureIsShown",
                   {"print", "close", "quit"},
                   "\n打印失败：print went wrong",
                   {"start", "open", "print", "close", "quit"}},
        FailureRow{"CloseFailsAfterPrinting",
                   {"close"},
                   kPrinting + "\n打印后清理失败：close went wrong",
                   {"start", "open", "print", "close", "quit"}},
        FailureRow{"QuitFailsAfterPrinting",
                   {"quit"},
                   kPrinting + "\n打印后清理失败：quit went wrong",
                   {"start", "open", "print", "close", "quit"}}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovimo
