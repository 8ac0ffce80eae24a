#pragma once

#include <string>

namespace tovimo {

// When a generation was made, in the user's local time: taken once as it
// starts and kept with it, so that a sheet and its key carry the same stamp.
struct GenerationStamp {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Where the stamps come from: the system's clock in the program, a fixed one
// in tests. The generation reads no clock of its own.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual GenerationStamp now() const = 0;
};

// "2026-12-30 17:45": the date and minute a page shows.
std::string stamp_minute(const GenerationStamp& stamp);

// The line at the foot of every page of a generation: "第 3 张 / 共 40 张
// 2026-12-30 17:45", the key's with "答案  " before it. Page-number fields
// would not do, as each sheet prints as a job of one page. Without a stamp
// (no clock handed in) the line holds the numbers only.
std::string page_footer(int number, int count, const GenerationStamp* stamp, bool key);

}  // namespace tovimo
