#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "worksheet/status.hpp"

namespace tovimo {

// Where a generation's earlier files go once newer ones take their names:
// together into "以前/<YYYY-MM-DD HH-MM-SS>/" of the output folder, under
// their own names, named by the earlier generation's time (its workbook's, or
// its first file's, modification time), " (2)" added where that name is
// taken. At most kKeptGenerations such folders stay; the oldest go first.
inline constexpr std::string_view kEarlierFolder = "以前";
inline constexpr std::size_t kKeptGenerations = 30;

// One earlier file: where it waits meanwhile (its aside name) and its own name.
struct EarlierFile {
    std::filesystem::path waiting;
    std::string name;
};

// Keeps `files` in a new folder under `earlier` (made if missing; `shown` is
// it as t1 writes it, "C:/数学题/以前"): each is
// linked there (copied where the file system has no links), so that the files
// waiting stay as they are until the swap stands and a generation ended
// midway settles as before. `folder` gets the new folder's name. On a failure
// nothing of it is left and the status says why.
Status keep_earlier_files(const std::filesystem::path& earlier, std::string_view shown,
                          const std::vector<EarlierFile>& files, std::string& folder);
// Takes a kept folder away again (the swap did not stand).
void unkeep_earlier_files(const std::filesystem::path& earlier, const std::string& folder);
// The oldest kept folders beyond `limit` go.
void prune_earlier_files(const std::filesystem::path& earlier,
                         std::size_t limit = kKeptGenerations);

}  // namespace tovimo
