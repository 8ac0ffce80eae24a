// The line at the foot of a generation's pages: its place, the count and the
// generation's minute, the key's saying so.
#include "worksheet/generation_stamp.hpp"

#include <gtest/gtest.h>

namespace tovimo {
namespace {

TEST(PageFooter, SaysThePlaceTheCountAndTheMinute) {
    const GenerationStamp stamp{2026, 12, 30, 17, 45, 59};
    const GenerationStamp early{2027, 1, 2, 8, 5, 0};
    struct Row {
        const char* name;
        int number;
        int count;
        const GenerationStamp* stamp;
        bool key;
        const char* footer;
    };
    for (const Row& row : {
             Row{"a sheet", 3, 40, &stamp, false, "第 3 张 / 共 40 张  2026-12-30 17:45"},
             Row{"its key", 3, 40, &stamp, true, "答案  第 3 张 / 共 40 张  2026-12-30 17:45"},
             Row{"one digit padded", 1, 1, &early, false, "第 1 张 / 共 1 张  2027-01-02 08:05"},
             Row{"no clock handed in", 2, 5, nullptr, false, "第 2 张 / 共 5 张"},
         }) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(page_footer(row.number, row.count, row.stamp, row.key), row.footer);
    }
}

}  // namespace
}  // namespace tovimo
