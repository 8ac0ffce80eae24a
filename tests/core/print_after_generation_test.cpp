// What the print button shows after a generation: the generation's lines (the
// workbook's and its key's) kept above the print line, within the box; and,
// after a generation that saved nothing, why, instead of printing older
// problems.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "core/daying.hpp"
#include "fakes.hpp"
#include "worksheet/generate.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {
namespace {

using testing::FakeTextBox;
using testing::lines_of;
using testing::SeededRandom;

// Every operation succeeds, except a save when `failing_save` names a cause.
class QuietSpreadsheet : public testing::AgreeableSpreadsheet {
  public:
    Status save_as(std::string_view stem, const BeforeReplacing&) override {
        if (failing_save.empty()) return ok();
        const std::string file = std::string(stem) + ".xlsx";
        return Status::failure("无法保存 " + file + "：" + failing_save, file);
    }
    std::string failing_save;  // the cause every save fails with; empty: saves succeed
};

using testing::CountingPrinter;

class PrintAfterGeneration : public ::testing::Test {
  protected:
    Generated generate(const ProblemType& type) { return generate_workbook(type, context); }

    ProgramState state;
    FakeTextBox t1, t2;
    QuietSpreadsheet spreadsheet;
    SeededRandom random{3u};
    GenerateContext context{state, t1, t2, spreadsheet, random};
    CountingPrinter printer;
};

void expect_within_the_box(const std::string& text, std::size_t lines) {
    const std::vector<std::string> split = lines_of(text);
    EXPECT_EQ(split.size(), lines) << text;
    for (const std::string& line : split) EXPECT_LE(display_columns(line), kStatusColumns) << line;
}

TEST_F(PrintAfterGeneration, ThePrintKeepsTheLinesOfTheWorkbookAndItsKey) {
    // The longest name of all, in 50-problem mode.
    const ProblemType& type = catalogue::in100_lianjia_and_lianjian_ronghe;
    state.var_daan.set(1);
    state.var_chuti_50.set(1);
    timu(state);
    ASSERT_EQ(generate(type), Generated::kWorkbook);
    const std::string generation_lines = t1.text;

    daying(state, t1, printer);

    EXPECT_EQ(t1.text, generation_lines + "\n文件打印中...（每一张题目都不一样）");
    EXPECT_EQ(lines_of(t1.text)[1], "已生成答案 " + answer_key_path_stem(type, 50));
    expect_within_the_box(t1.text, 3);
}

TEST_F(PrintAfterGeneration, AfterAFailedGenerationNothingIsPrintedAndTheCauseIsSaid) {
    ASSERT_EQ(generate(catalogue::in10_jian), Generated::kWorkbook);
    // The disk fills up: the preview shows problems that were never saved.
    spreadsheet.failing_save = "磁盘已满（No space left on device）";
    ASSERT_EQ(generate(catalogue::in100_lianjia_and_lianjian_ronghe), Generated::kNothing);

    daying(state, t1, printer);

    EXPECT_EQ(printer.steps, 0) << "not the older workbook either";
    // The file's name is shortened in the middle to fit; the cause stays whole.
    EXPECT_TRUE(t1.text.starts_with("上次生成没有保存成功：无法保存 C:/数")) << t1.text;
    EXPECT_TRUE(t1.text.ends_with("100题.xlsx：磁盘已满（No space left on device）")) << t1.text;
    expect_within_the_box(t1.text, 1);

    // The next generation that saves lets the print button print again.
    spreadsheet.failing_save.clear();
    ASSERT_EQ(generate(catalogue::in10_jia), Generated::kWorkbook);
    daying(state, t1, printer);
    EXPECT_GT(printer.steps, 0);
    EXPECT_EQ(lines_of(t1.text)[0],
              confirmation_line(workbook_path_stem(catalogue::in10_jia, 100)));
}

}  // namespace
}  // namespace tovimo
