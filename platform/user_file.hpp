#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "worksheet/status.hpp"

namespace tovimo {

// A small file of the user's own (settings, mixes) beside the others in the
// user's configuration folder.

// The file as UTF-8 with forward slashes, as t1 shows it.
std::string shown_path(const std::filesystem::path& path);

// Why the system refused, in the words t1 uses ("没有权限", "磁盘已满"...).
std::string cause_of(const std::error_code& error);

// The whole file, or nothing with `why` ("无法读取（没有权限）"). Read no
// further than one byte past the JSON files' limit: a longer file is damaged.
std::optional<std::string> read_user_file(const std::filesystem::path& file, std::string& why);

// Moves a file that could not be read out of the way, under a name beside it
// that nothing holds: "<name>.damaged-<date>", then "-2", "-3"... The name it
// now has, or a failure with the system's reason.
struct KeptAside {
    Status status;
    std::filesystem::path aside;
};
KeptAside keep_aside(const std::filesystem::path& file);

// What a start says of a file it could not read, and what it tells its
// saves: the file is moved aside (keep_aside), or where that fails left as it
// is, and then `blocked` says why no save may write over it.
struct DamagedFileTexts {
    std::string_view file;        // "保存设置的文件"
    std::string_view moved_then;  // the line after the notice when moved aside
    std::string_view kept_then;   // the line after it when left as it is
    std::string_view not_saved;   // "设置没有保存"
};
struct DamagedFile {
    std::string notice;
    std::string blocked;  // empty when the file was moved aside
};
DamagedFile set_damaged_aside(const std::filesystem::path& file, const std::string& why,
                              const DamagedFileTexts& texts);

// Writes `text` in place of `file`, whole or not at all: aside, read back and
// passed to `reads_back` (the text as the next start reads it), then put in
// place with the earlier file's mode. Makes the folder if it is missing.
Status save_user_file(const std::filesystem::path& file, const std::string& text,
                      const std::function<bool(const std::string&)>& reads_back);

}  // namespace tovimo
