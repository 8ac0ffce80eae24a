#pragma once

#include <string>
#include <vector>

namespace tovimo {

// Start-up: settles every generation in the output folder that was ended
// midway (KILL, a power cut, a crash) and is not under way in another
// process. Returns the files whose earlier content came back, as written
// ("C:/数学题/10以内加法100题.xlsx").
std::vector<std::string> settle_ended_generations();

}  // namespace tovimo
