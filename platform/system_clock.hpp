#pragma once

#include <ctime>

#include "worksheet/generation_stamp.hpp"

namespace tovimo {

// The program's clock: the system's time in the user's own time zone.
class SystemClock final : public Clock {
  public:
    GenerationStamp now() const override {
        const std::time_t seconds = std::time(nullptr);
        std::tm local{};
#ifdef _WIN32
        localtime_s(&local, &seconds);
#else
        localtime_r(&seconds, &local);
#endif
        return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour,        local.tm_min,     local.tm_sec};
    }
};

}  // namespace tovimo
