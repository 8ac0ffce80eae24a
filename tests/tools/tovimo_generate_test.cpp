// The developer tool tovimo-generate, run as a program: a workbook for every
// problem type in both modes, its exit codes and its usage message.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "catalogue/catalogue.hpp"
#include "platform/workbook_test_support.hpp"

namespace tovimo::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string tool() { return shell_quoted(TOVIMO_GENERATE); }

class GenerateToolTest
    : public TempHome,
      public ::testing::WithParamInterface<std::tuple<const ProblemType*, bool>> {};

TEST_P(GenerateToolTest, WritesTheWorkbookAndPrintsBothBoxes) {
    const auto& [type, fifty] = GetParam();
    // The tool makes the output folder as start-up does.
    fs::remove(folder());
    const CommandResult result = run_command(tool() + " " + std::string(type->key) + " --sheets 2" +
                                             (fifty ? " --fifty" : ""));
    ASSERT_EQ(result.exit_code, 0) << result.output;

    const std::string stem = workbook_path_stem(*type, fifty ? 50 : 100);
    const std::size_t rule = result.output.find("\n----\n");
    ASSERT_NE(rule, std::string::npos) << result.output;
    EXPECT_EQ(result.output.substr(0, rule), confirmation_line(stem));
    EXPECT_THAT(result.output.substr(rule + 6),
                StartsWith("班级     姓名     学号     时间     得分     " +
                           std::string(type->sheet_title) + "     \n"));
    EXPECT_THAT(file_bytes(workbook_file(stem)), StartsWith("PK")) << "an .xlsx file";
}

INSTANTIATE_TEST_SUITE_P(AllTypes, GenerateToolTest,
                         ::testing::Combine(::testing::ValuesIn(catalogue::all_types()),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)->key) +
                                    (std::get<1>(info.param) ? "_50" : "_100");
                         });

class GenerateToolAnswersTest : public TempHome {};

TEST_F(GenerateToolAnswersTest, AnswersTicksTheKeyAndTheStatusNamesIt) {
    const CommandResult result =
        run_command(tool() + " in100_tiankongti_2 --answers --fifty --sheets 2");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    const std::string stem = workbook_path_stem(catalogue::in100_tiankongti_2, 50);
    const std::string key_stem = answer_key_path_stem(catalogue::in100_tiankongti_2, 50);
    EXPECT_THAT(result.output,
                StartsWith(confirmation_line(stem) + "\n已生成答案 " + key_stem + "\n----\n"));
    EXPECT_THAT(file_bytes(workbook_file(stem)), StartsWith("PK"));
    EXPECT_THAT(file_bytes(workbook_file(key_stem)), StartsWith("PK"));
}

TEST_F(GenerateToolAnswersTest, AKeyThatCannotBeSavedIsTheStatusSecondLine) {
    const std::string key_stem = answer_key_path_stem(catalogue::in10_jia, 100);
    fs::create_directory(workbook_file(key_stem));
    const CommandResult result = run_command(tool() + " in10_jia --answers");
    EXPECT_EQ(result.exit_code, 0) << "the workbook was saved";
    EXPECT_THAT(result.output,
                StartsWith(confirmation_line(workbook_path_stem(catalogue::in10_jia, 100)) +
                           "\n答案生成失败：无法保存 "));
    EXPECT_THAT(result.output, HasSubstr("有同名的文件夹挡着\n----\n"));
}

class GenerateToolFailureTest : public TempHome {};

TEST_F(GenerateToolFailureTest, ExitsWithOneWhenTheSaveFails) {
    fs::remove(folder());
    std::ofstream(folder()) << "not a folder";
    const CommandResult result = run_command(tool() + " in10_jia --allow-zero 2>/dev/null");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_THAT(result.output, StartsWith("生成失败：无法保存 "));
    EXPECT_THAT(result.output, HasSubstr("有同名的文件挡住了文件夹\n----\n"));
}

struct BadArguments {
    const char* name;
    const char* arguments;
};
void PrintTo(const BadArguments& c, std::ostream* os) { *os << c.name; }

class GenerateToolUsageTest : public TempHome,
                              public ::testing::WithParamInterface<BadArguments> {};

TEST_P(GenerateToolUsageTest, ExitsWithTwoAndShowsTheUsage) {
    const CommandResult result = run_command(tool() + " " + GetParam().arguments + " 2>&1");
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_THAT(result.output,
                HasSubstr("usage: tovimo-generate KEY [--sheets N] [--allow-zero] [--fifty] "
                          "[--answers]"));
    EXPECT_TRUE(fs::is_empty(folder())) << "nothing generated";
}

INSTANTIATE_TEST_SUITE_P(Table, GenerateToolUsageTest,
                         ::testing::Values(BadArguments{"NoKey", ""},
                                           BadArguments{"NoKeyOnlyOptions", "--fifty"},
                                           BadArguments{"UnknownKey", "in10_chengfa"},
                                           BadArguments{"TwoKeys", "in10_jia in10_jian"},
                                           BadArguments{"SheetsNotAChoice", "in10_jia --sheets 4"},
                                           BadArguments{"SheetsZero", "in10_jia --sheets 0"},
                                           BadArguments{"SheetsNotANumber", "in10_jia --sheets x"},
                                           BadArguments{"SheetsMissing", "in10_jia --sheets"},
                                           BadArguments{"UnknownOption", "in10_jia --verbose"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovimo::testing
