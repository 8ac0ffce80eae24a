// tovimo-generate --mix: a mix made from the command line as its button
// makes it, without saving it; refused as the editor refuses it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "platform/workbook_test_support.hpp"

namespace tovimo::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string tool() { return shell_quoted(TOVIMO_GENERATE); }

// The problems of a sheet in list order: down column A, then C, E and G.
std::vector<std::string> places(const SheetCells& sheet) {
    std::vector<std::string> out;
    for (const char column : {'A', 'C', 'E', 'G'}) {
        for (int k = 0; k < 25; ++k) {
            const auto cell = sheet.find(column + std::to_string(3 + 2 * k));
            out.push_back(cell == sheet.end() ? "" : cell->second);
        }
    }
    return out;
}

// An addition whose sum is within `bound` and whose numbers are not 0.
bool addition_within(const std::string& text, int bound) {
    static const std::regex kAddition(R"(^(\d+) \+ (\d+) = $)");
    std::smatch m;
    if (!std::regex_match(text, m, kAddition)) return false;
    const int a = std::stoi(m[1]), b = std::stoi(m[2]);
    return a >= 1 && b >= 1 && a + b <= bound;
}

class GenerateToolMixTest : public TempHome {};

TEST_F(GenerateToolMixTest, MakesTheMixInOrderUnderItsName) {
    const CommandResult result =
        run_command(tool() + " --mix in10_jia:80,in20_jia:20 --name 周测 --in-order --sheets 3");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    const std::string stem = "C:/数学题/周测100题";
    EXPECT_THAT(result.output,
                StartsWith(confirmation_line(stem) +
                           "\n----\n"
                           "班级     姓名     学号     时间     得分     周测     \n\n"));
    const auto books = read_cells({workbook_file(stem)}, TOVIMO_DUMP_WORKBOOK_SCRIPT);
    ASSERT_EQ(books.size(), 1u);
    ASSERT_EQ(books[0].size(), 3u);
    for (const SheetCells& sheet : books[0]) {
        EXPECT_EQ(sheet.at("F1"), "周测");
        const std::vector<std::string> problems = places(sheet);
        for (int i = 0; i < 100; ++i) {
            const std::string& text = problems[static_cast<std::size_t>(i)];
            EXPECT_TRUE(addition_within(text, i < 80 ? 10 : 20)) << i << ": " << text;
        }
    }
    EXPECT_FALSE(fs::exists(home_ / ".config" / "tovimo")) << "the mix is not saved";
}

TEST_F(GenerateToolMixTest, AMixOfFiftyWithItsKey) {
    const CommandResult result =
        run_command(tool() +
                    " --mix in10_tiankongti_2:20,in100_lianjian:30 --name 半张 "
                    "--answers --no-repeats --allow-zero --sheets 2");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    const std::string stem = "C:/数学题/半张50题";
    EXPECT_THAT(result.output,
                StartsWith(confirmation_line(stem) + "\n已生成答案 " + stem + "答案\n----\n"));
    const auto books = read_cells({workbook_file(stem), workbook_file(stem + "答案")},
                                  TOVIMO_DUMP_WORKBOOK_SCRIPT);
    ASSERT_EQ(books.size(), 2u);
    ASSERT_EQ(books[0].size(), 2u);
    for (const SheetCells& sheet : books[0]) {
        EXPECT_EQ(sheet.size(), 56u) << "the header and 50 problems";
        EXPECT_EQ(sheet.count("A27"), 1u);
        EXPECT_EQ(sheet.count("A29"), 0u);
        EXPECT_EQ(sheet.count("E27"), 0u);
    }
    EXPECT_EQ(pair_mismatch(books[0], books[1]), "");
}

// A mix made again keeps its earlier workbook, key and PDFs together under 以前.
TEST_F(GenerateToolMixTest, AMixMadeAgainKeepsItsEarlierFiles) {
    const std::string command =
        tool() + " --mix in10_jia:50,in20_jia:50 --name 周测 --answers --pdf";
    ASSERT_EQ(run_command(command).exit_code, 0);
    const std::string stem = "C:/数学题/周测100题";
    const std::string earlier = file_bytes(workbook_file(stem + "答案"));
    const CommandResult again = run_command(command);
    ASSERT_EQ(again.exit_code, 0) << again.output;
    const std::vector<fs::path> kept = kept_generations(folder());
    ASSERT_EQ(kept.size(), 1u) << again.output;
    EXPECT_EQ(kept_names(kept[0]), (std::vector<std::string>{"周测100题.pdf", "周测100题.xlsx",
                                                             "周测100题答案.pdf",
                                                             "周测100题答案.xlsx"}));
    EXPECT_EQ(file_bytes(kept[0] / "周测100题答案.xlsx"), earlier) << "the earlier key whole";
    EXPECT_THAT(again.output, HasSubstr("上次的文件已移到 C:/数学题/以前"));
}

struct RefusedArguments {
    const char* name;
    std::string arguments;
    std::string reason;
};
void PrintTo(const RefusedArguments& c, std::ostream* os) { *os << c.name; }

class GenerateToolMixRefusals : public TempHome,
                                public ::testing::WithParamInterface<RefusedArguments> {};

TEST_P(GenerateToolMixRefusals, ExitWithTwoAndTheReason) {
    const CommandResult result = run_command(tool() + " " + GetParam().arguments + " 2>&1");
    EXPECT_EQ(result.exit_code, 2) << result.output;
    EXPECT_THAT(result.output, StartsWith("tovimo-generate: " + GetParam().reason + "\n"));
    EXPECT_THAT(result.output, HasSubstr("tovimo-generate --mix KEY:COUNT,KEY:COUNT,..."));
    EXPECT_TRUE(fs::is_empty(folder())) << "nothing generated";
}

INSTANTIATE_TEST_SUITE_P(
    Table, GenerateToolMixRefusals,
    ::testing::Values(
        RefusedArguments{"TotalSixty", "--mix in10_jia:30,in20_jia:30 --name a",
                         "a mix has 100, 50, 30 or 20 problems, not 60: 还差 40 题才够 100 题"},
        RefusedArguments{"TotalTooBig", "--mix in10_jia:100,in20_jia:1 --name a",
                         "a mix has 100, 50, 30 or 20 problems, not 101: 多了 1 题，最多 100 题"},
        RefusedArguments{"Nothing", "--mix '' --name a",
                         "a mix has 100, 50, 30 or 20 problems, not 0: 还差 20 题才够 20 题"},
        RefusedArguments{"UnknownType", "--mix in10_jia:50,in10_chengfa:50 --name a",
                         "unknown problem type in10_chengfa"},
        RefusedArguments{"TypeTwice", "--mix in10_jia:50,in10_jia:50 --name a",
                         "in10_jia is named twice"},
        RefusedArguments{"CountNotANumber", "--mix in10_jia:x --name a",
                         "COUNT must be 0 to 100, not x"},
        RefusedArguments{"CountTooBig", "--mix in10_jia:101 --name a",
                         "COUNT must be 0 to 100, not 101"},
        RefusedArguments{"NoCount", "--mix in10_jia --name a",
                         "--mix takes KEY:COUNT, not in10_jia"},
        RefusedArguments{"NoName", "--mix in10_jia:100", "--mix needs --name NAME"},
        RefusedArguments{"EmptyName", "--mix in10_jia:100 --name ''", "--name: 请填写名称"},
        RefusedArguments{"SlashInName", "--mix in10_jia:100 --name a/b",
                         "--name: 名称不能含 \\ / : * ? \" < > | 这些字符"},
        RefusedArguments{"TrailingSpace", "--mix in10_jia:100 --name 'a '",
                         "--name: 名称前后不能有空格"},
        RefusedArguments{"ATypesTitle", "--mix in20_jia:100 --name 10以内加法",
                         "--name: 不能与题型同名"},
        RefusedArguments{"AWrittenSheetsTitle", "--mix in20_jia:100 --name 有余数的除法竖式",
                         "--name: 不能与题型同名"},
        RefusedArguments{"TooLong", "--mix in10_jia:100 --name 一二三四五六七八九十一二三",
                         "--name: 名称太长：最多12个汉字或24个字母"},
        RefusedArguments{"AnEmoji", "--mix in10_jia:100 --name 周测😀",
                         "--name: 名称中的“😀”无法打印（字体里没有这个字），请换掉它"},
        // In the BMP, and not in WenQuanYi Micro Hei: a Yi syllable.
        RefusedArguments{"NotInTheFont", "--mix in10_jia:100 --name 周测ꀀ",
                         "--name: 名称中的“ꀀ”无法打印（字体里没有这个字），请换掉它"},
        RefusedArguments{"Fifty", "--mix in10_jia:100 --name a --fifty",
                         "--fifty does not apply to a mix: a mix says its own count"},
        RefusedArguments{"KeyAndMix", "in10_jia --mix in10_jia:100 --name a",
                         "give a KEY or --mix, not both"},
        RefusedArguments{"NameWithoutMix", "in10_jia --name a",
                         "--name and --in-order go with --mix"},
        RefusedArguments{"MixWithoutValue", "--mix", "--mix needs a value"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovimo::testing
