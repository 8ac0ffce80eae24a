#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "worksheet/status.hpp"

namespace tovimo {

// The output folder as every text shows it: "C:/数学题". On Windows it is used as
// written; elsewhere "C:/" stands for the user's home folder.
inline constexpr std::string_view kOutputFolderText = "C:/数学题";

// The real path for a text that starts with "C:/" (a folder or a path stem).
// Other texts are taken as they are.
std::filesystem::path real_path(std::string_view text);

// The saved workbook of a path stem: the real path with ".xlsx" appended.
std::filesystem::path workbook_file(std::string_view path_stem);

// Start-up: creates the output folder with its missing parents when nothing
// stands at its path; changes nothing when anything stands there.
Status ensure_output_folder();

// The output folder as every text of the status box writes it: "C:/数学题",
// as the window's own texts do.
std::string shown_output_folder();

// Whether something other than a folder (a file, a dangling link) stands at
// the output folder's path, so that no workbook can be saved in it.
bool output_folder_blocked();
// Whether what stands there is a link (perhaps one to nothing), not a file.
bool output_folder_is_link();

// Before each save into the output folder: a failure naming the file when one
// stands in its place, and the folder made again when it has gone since
// start-up (the user moved the file away, as start-up asked).
Status prepare_output_folder();

}  // namespace tovimo
