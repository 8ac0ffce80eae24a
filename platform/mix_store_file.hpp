#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "mixes/mix_store.hpp"

namespace tovimo {

// The teacher's mixes in one JSON file of the user's own, written like a
// workbook: aside, read back and checked, then put in place in one step with
// the earlier file's mode. What a newer version wrote and this one does not
// know (fields, types) is read, kept and written back as it was.
//
// A file that cannot be read or is damaged is never overwritten: load() moves
// it aside as "mixes.json.damaged-<date>" and says so; where it cannot be
// moved, it stays and save() refuses to replace it.
class MixStoreFile final : public MixStore {
  public:
    explicit MixStoreFile(std::filesystem::path file);

    LoadedMixes load() override;
    Status save(const std::vector<Mix>& mixes) override;

    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
    std::string kept_;     // the file's own fields besides the mixes, as JSON text
    std::string blocked_;  // why saving would overwrite a file that could not be read
};

// Where this user's mixes are kept: $XDG_CONFIG_HOME/tovimo/mixes.json
// (~/.config/tovimo/ when unset) on Linux, %APPDATA%\Tovimo\mixes.json on
// Windows. Nothing there is made before the first save.
std::filesystem::path mixes_file();

}  // namespace tovimo
