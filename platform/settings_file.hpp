#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings.hpp"

namespace tovimo {

// The window's choices in one JSON file beside the mixes, saved like them:
// aside, read back, then put in place with the earlier file's mode. Fields
// this version does not know (a newer one's) are kept as they were.
//
// A file that cannot be read or is damaged is moved aside as
// "settings.json.damaged-<date>" and said; the window starts from the
// defaults. Where it cannot be moved it stays, and no save replaces it.
class SettingsFile final : public SettingsStore {
  public:
    explicit SettingsFile(std::filesystem::path file);

    LoadedSettings load() override;
    Status save(const SettingValues& values) override;

    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
    std::string kept_;     // the file's fields, as JSON text: a newer version's survive
    std::string blocked_;  // why saving would overwrite a file that could not be read
};

// settings.json beside the mixes file, in the user's configuration folder.
std::filesystem::path settings_file();

// The settings of a file's text, and all of its fields as JSON text (to be
// kept); nothing when it is not a JSON object.
struct SettingsDocument {
    SettingValues values;
    std::string fields;
};
std::optional<SettingsDocument> parse_settings(std::string_view text);

// The file's text: the fields read from it, with the values in their places.
std::string settings_text(const SettingValues& values, std::string_view fields);

}  // namespace tovimo
