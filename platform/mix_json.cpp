#include "platform/mix_json.hpp"

#include <limits>
#include <nlohmann/json.hpp>

#include "platform/limited_json.hpp"

namespace tovimo {

namespace {

// Keeps the order fields were written in, so the file reads as it was saved.
using Json = nlohmann::ordered_json;

constexpr int kFormat = 1;

// The fields of `object` other than `known`, as JSON text; empty for none.
std::string others_of(const Json& object, std::initializer_list<std::string_view> known) {
    Json kept = Json::object();
    for (const auto& [key, value] : object.items()) {
        bool is_known = false;
        for (std::string_view k : known) is_known = is_known || key == k;
        if (!is_known) kept[key] = value;
    }
    return kept.empty() ? std::string() : kept.dump();
}

// `known` followed by the kept fields (known ones win over a kept one of the
// same name, which cannot come from a file this version read).
Json with_kept(Json known, const std::string& kept) {
    if (kept.empty()) return known;
    const Json others = Json::parse(kept, nullptr, false);
    if (!others.is_object()) return known;
    for (const auto& [key, value] : others.items()) {
        if (!known.contains(key)) known[key] = value;
    }
    return known;
}

bool whole_number(const Json& value, int& out) {
    if (!value.is_number_integer()) return false;
    const auto n = value.get<long long>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(n);
    return true;
}

std::optional<MixPart> part_of(const Json& json) {
    if (!json.is_object() || !json.contains("type") || !json.contains("count")) return std::nullopt;
    MixPart part;
    if (!json["type"].is_string() || !whole_number(json["count"], part.count)) return std::nullopt;
    part.type_key = json["type"].get<std::string>();
    part.kept = others_of(json, {"type", "count"});
    return part;
}

std::optional<Mix> mix_of(const Json& json) {
    if (!json.is_object() || !json.contains("name") || !json["name"].is_string() ||
        !json.contains("parts") || !json["parts"].is_array())
        return std::nullopt;
    Mix mix;
    mix.name = json["name"].get<std::string>();
    if (json.contains("shuffled")) {
        if (!json["shuffled"].is_boolean()) return std::nullopt;
        mix.shuffled = json["shuffled"].get<bool>();
    }
    for (const Json& part_json : json["parts"]) {
        std::optional<MixPart> part = part_of(part_json);
        if (!part) return std::nullopt;
        mix.parts.push_back(std::move(*part));
    }
    mix.kept = others_of(json, {"name", "shuffled", "parts"});
    return mix;
}

}  // namespace

std::string mixes_text(const std::vector<Mix>& mixes, std::string_view kept) {
    Json top = Json::object();
    top["format"] = kFormat;
    Json list = Json::array();
    for (const Mix& mix : mixes) {
        Json parts = Json::array();
        for (const MixPart& part : mix.parts) {
            Json known = Json::object();
            known["type"] = part.type_key;
            known["count"] = part.count;
            parts.push_back(with_kept(std::move(known), part.kept));
        }
        Json known = Json::object();
        known["name"] = mix.name;
        known["shuffled"] = mix.shuffled;
        known["parts"] = std::move(parts);
        list.push_back(with_kept(std::move(known), mix.kept));
    }
    top["mixes"] = std::move(list);
    // A newer version's format number stays: the file is still its file.
    Json file = with_kept(Json::object(), std::string(kept));
    for (const auto& [key, value] : top.items()) {
        if (key == "format" && file.contains(key)) continue;
        file[key] = value;
    }
    // Invalid UTF-8 in a name is written replaced rather than not at all;
    // the check after writing then finds the text changed.
    return file.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<MixesDocument> parse_mixes(std::string_view text) {
    // A file nested too deep or too big is damaged, found before it is built.
    const std::optional<Json> parsed = parse_limited_json(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const Json& json = *parsed;
    MixesDocument document;
    if (json.contains("mixes")) {
        if (!json["mixes"].is_array()) return std::nullopt;
        for (const Json& mix_json : json["mixes"]) {
            std::optional<Mix> mix = mix_of(mix_json);
            if (!mix) return std::nullopt;
            document.mixes.push_back(std::move(*mix));
        }
    }
    document.kept = others_of(json, {"mixes"});
    return document;
}

}  // namespace tovimo
