// What t1 says of a file in the way: the file's own name and what to do,
// naming WPS or Excel only for a workbook, which only they hold open.
#include <gtest/gtest.h>

#include "worksheet/generation_files.hpp"

namespace tovimo {
namespace {

struct Held {
    const char* name;
    const char* file;
    const char* said;
};
void PrintTo(const Held& row, std::ostream* out) { *out << row.name; }

class BusyFileReason : public ::testing::TestWithParam<Held> {};

TEST_P(BusyFileReason, NamesTheFileAndWhatToDo) {
    EXPECT_EQ(busy_file_reason(GetParam().file), GetParam().said);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BusyFileReason,
    ::testing::Values(
        Held{"Workbook", "C:/数学题/10以内加法100题.xlsx",
             "10以内加法100题.xlsx 正在被其他程序（WPS 或 Excel）打开，请关闭它后再点一次"},
        Held{"Key", "C:/数学题/10以内加法100题答案.xlsx",
             "10以内加法100题答案.xlsx 正在被其他程序（WPS 或 Excel）打开，请关闭它后再点一次"},
        Held{"Pdf", "C:/数学题/10以内加法100题.pdf",
             "10以内加法100题.pdf 正在被其他程序打开，请关闭它后再点一次"},
        Held{"KeysPdf", "C:/数学题/10以内加法100题答案.pdf",
             "10以内加法100题答案.pdf 正在被其他程序打开，请关闭它后再点一次"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovimo
