/*
 * Words a generation's time to the minute and the foot line of a page that carries it.
 */
#include "worksheet/generation_stamp.hpp"

#include <cstdio>

namespace tovimo {

std::string stamp_minute(const GenerationStamp& stamp) {
    char text[40];
    // 2026, 3, 5, 7 and 4 give "2026-03-05 07:04"; the seconds are left out.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", stamp.year, stamp.month, stamp.day,
                  stamp.hour, stamp.minute);
    return text;
}

std::string page_footer(int number, int count, const GenerationStamp* stamp, bool key) {
    std::string line = key ? "答案  " : "";
    line += "第 " + std::to_string(number) + " 张 / 共 " + std::to_string(count) + " 张";
    if (stamp != nullptr) line += "  " + stamp_minute(*stamp);
    return line;
}

}  // namespace tovimo
