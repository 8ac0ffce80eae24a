// What the windows say when a file stands where the output folder should be:
// the cause names the file and what to do, and every line fits the status box.

#include "core/folder_messages.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {
namespace {

using ::testing::HasSubstr;
using testing::lines_of;
using ::testing::StartsWith;

struct FolderRow {
    const char* name;
    const char* folder;  // as the user finds it
};
void PrintTo(const FolderRow& row, std::ostream* os) { *os << row.name; }

class FolderBlocked : public ::testing::TestWithParam<FolderRow> {};

TEST_P(FolderBlocked, TheCauseNamesTheFileAndWhatToDoOnOneLine) {
    const std::string reason = folder_blocked_reason(GetParam().folder);
    EXPECT_THAT(reason, StartsWith(std::string(GetParam().folder) + " "));
    EXPECT_THAT(reason, HasSubstr("不是文件夹"));
    EXPECT_THAT(reason, HasSubstr("名为“数学题”的文件"));
    EXPECT_THAT(reason, HasSubstr("改名或移走"));
    EXPECT_EQ(reason.find('\n'), std::string::npos);
    const std::string line = "生成失败：" + reason;
    EXPECT_LE(display_columns(line), kStatusColumns) << line;
}

TEST_P(FolderBlocked, TheStartNoticeSaysTheSameCauseWithinTheStatusBox) {
    const std::string notice = folder_blocked_notice(GetParam().folder);
    const std::vector<std::string> lines = lines_of(notice);
    ASSERT_EQ(lines.size(), 2u) << notice;  // the status box shows three
    EXPECT_EQ(lines[0], "题目无法保存：" + folder_blocked_reason(GetParam().folder));
    EXPECT_THAT(lines[1], HasSubstr("不必重新打开"));
    for (const std::string& line : lines) EXPECT_LE(display_columns(line), kStatusColumns) << line;
}

// A link (one to nothing, say) where the folder should be is called a link.
TEST(FolderBlockedByALink, IsCalledALink) {
    const std::string reason = folder_blocked_reason("C:/数学题", true);
    EXPECT_EQ(reason, "C:/数学题 不是文件夹，而是一个名为“数学题”的链接，请把它改名或移走");
    EXPECT_LE(display_columns("生成失败：" + reason), kStatusColumns);
    EXPECT_EQ(lines_of(folder_blocked_notice("C:/数学题", true))[0], "题目无法保存：" + reason);
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderBlocked,
                         ::testing::Values(FolderRow{"Windows", "C:/数学题"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovimo
