// tovimo-generate --vertical, run as a program: every type with a 竖式 form
// over forty sheets with key, "不重复" and PDF. openpyxl reads both workbooks
// back and check_written_sheets.py checks every problem, its squares, rules
// and bracket, and every step of the key against its own working.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "platform/workbook_test_support.hpp"

namespace tovimo::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string tool() { return shell_quoted(TOVIMO_GENERATE); }

fs::path pdf_file(const std::string& stem) {
    fs::path file = real_path(stem);
    file += ".pdf";
    return file;
}

std::vector<const ProblemType*> written_types() {
    std::vector<const ProblemType*> types;
    for (const ProblemType* type : catalogue::all_types())
        if (type->shushi > 0) types.push_back(type);
    return types;
}

class GenerateVerticalTest : public TempHome,
                             public ::testing::WithParamInterface<const ProblemType*> {};

TEST_P(GenerateVerticalTest, FortySheetsWithKeyAndPdfHoldEveryStep) {
    const ProblemType& type = *GetParam();
    const CommandResult result = run_command(tool() + " " + std::string(type.key) +
                                             " --vertical --sheets 40 --answers --no-repeats --pdf");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    const std::string title = std::string(type.sheet_title) + "竖式";
    const std::string stem = workbook_path_stem(title, type.shushi);
    const std::string key_stem = stem + "答案";
    EXPECT_THAT(result.output, StartsWith(confirmation_line(stem) + "\n已生成答案 " + key_stem +
                                          "，并附PDF\n----\n"));
    // The preview shows the problems in lines, under the 竖式 title.
    EXPECT_THAT(result.output, HasSubstr("\n----\n班级     姓名     学号     时间     得分     " + title));

    const CommandResult checked =
        run_command("/usr/bin/python3 " + shell_quoted(TOVIMO_CHECK_WRITTEN_SCRIPT) + " " +
                    std::string(type.key) + " 40 " + shell_quoted(workbook_file(stem).string()) +
                    " " + shell_quoted(workbook_file(key_stem).string()) + " 2>&1");
    EXPECT_EQ(checked.exit_code, 0) << checked.output;
    EXPECT_EQ(checked.output, "ok " + std::to_string(40 * type.shushi) + "\n");

    for (const std::string& s : {stem, key_stem}) {
        const std::string info = run_command("pdfinfo " + shell_quoted(pdf_file(s).string())).output;
        EXPECT_THAT(info, HasSubstr("Pages:           40\n")) << s;
        EXPECT_THAT(info, HasSubstr("595.276 x 841.89 pts (A4)")) << s;
    }
}

INSTANTIATE_TEST_SUITE_P(WrittenTypes, GenerateVerticalTest, ::testing::ValuesIn(written_types()),
                         [](const auto& info) { return std::string(info.param->key); });

// The names of a 竖式 sheet's files are the type's title with "竖式": never
// those of the type's sheet in lines, which stands beside it unchanged.
class GenerateVerticalNames : public TempHome {};

TEST_F(GenerateVerticalNames, TheFilesNeverTakeTheNameOfASheetInLines) {
    ASSERT_EQ(run_command(tool() + " sanwei_jiajian").exit_code, 0);
    const std::string lines = workbook_path_stem(catalogue::sanwei_jiajian, 100);
    const std::string before = file_bytes(workbook_file(lines));
    const CommandResult result = run_command(tool() + " sanwei_jiajian --vertical");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    EXPECT_THAT(result.output,
                StartsWith("已生成文件 C:/数学题/三位数加减法竖式20题 (保存在C盘数学题文件夹内)\n"));
    EXPECT_EQ(file_bytes(workbook_file(lines)), before);
}

}  // namespace
}  // namespace tovimo::testing
