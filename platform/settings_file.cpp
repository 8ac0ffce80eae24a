#include "platform/settings_file.hpp"

#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/limited_json.hpp"
#include "platform/mix_store_file.hpp"
#include "platform/user_file.hpp"

namespace tovimo {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json;

constexpr int kFormat = 1;

// The one place the file's text becomes JSON: within the size and nesting
// depth a settings file can have, so that no file can stop the program.
Json parsed(std::string_view text) {
    std::optional<Json> json = parse_limited_json(text);
    return json ? std::move(*json) : Json(Json::value_t::discarded);
}

}  // namespace

std::optional<SettingsDocument> parse_settings(std::string_view text) {
    const Json json = parsed(text);
    if (!json.is_object()) return std::nullopt;
    SettingsDocument document;
    for (const SettingEntry& setting : remembered_settings()) {
        const auto it = json.find(std::string(setting.key));
        if (it == json.end() || !it->is_number_integer()) continue;
        const auto value = it->get<long long>();
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            continue;
        document.values.emplace(setting.key, static_cast<int>(value));
    }
    document.fields = json.dump();
    return document;
}

std::string settings_text(const SettingValues& values, std::string_view fields) {
    Json json = Json::object();
    json["format"] = kFormat;
    const Json kept = fields.empty() ? Json::object() : parsed(fields);
    // A newer version's file stays marked as its own.
    if (kept.is_object() && kept.contains("format") && kept["format"].is_number_integer() &&
        kept["format"].get<long long>() > kFormat)
        json["format"] = kept["format"];
    for (const SettingEntry& setting : remembered_settings()) {
        const auto it = values.find(setting.key);
        if (it != values.end()) json[std::string(setting.key)] = it->second;
    }
    // Then whatever else the file held, in its order.
    if (kept.is_object()) {
        for (const auto& [key, value] : kept.items())
            if (!json.contains(key)) json[key] = value;
    }
    return json.dump(2) + "\n";
}

SettingsFile::SettingsFile(fs::path file) : file_(std::move(file)) {}

LoadedSettings SettingsFile::load() {
    kept_.clear();
    blocked_.clear();
    std::error_code error;
    if (fs::symlink_status(file_, error).type() == fs::file_type::not_found) return {};

    std::string why;
    if (const std::optional<std::string> text = read_user_file(file_, why)) {
        if (std::optional<SettingsDocument> document = parse_settings(*text)) {
            kept_ = std::move(document->fields);
            return {std::move(document->values), {}};
        }
        why = "内容已损坏";
    }
    DamagedFile damaged =
        set_damaged_aside(file_, why,
                          {.file = "保存设置的文件",
                           .moved_then = "本次从默认设置开始。",
                           .kept_then = "本次从默认设置开始，所做的选择不会保存。",
                           .not_saved = "设置没有保存"});
    blocked_ = std::move(damaged.blocked);
    return {{}, std::move(damaged.notice)};
}

Status SettingsFile::save(const SettingValues& values) {
    if (!blocked_.empty()) return Status::failure(blocked_, shown_path(file_));
    const std::string text = settings_text(values, kept_);
    return save_user_file(file_, text, [&](const std::string& back) {
        const std::optional<SettingsDocument> document = parse_settings(back);
        return document && settings_text(document->values, document->fields) == text;
    });
}

fs::path settings_file() { return mixes_file().parent_path() / "settings.json"; }

}  // namespace tovimo
