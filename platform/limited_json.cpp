#include "platform/limited_json.hpp"

namespace tovimo {

std::optional<nlohmann::ordered_json> parse_limited_json(std::string_view text,
                                                         std::size_t max_bytes, int max_depth) {
    using Json = nlohmann::ordered_json;
    if (text.size() > max_bytes) return std::nullopt;
    bool too_deep = false;
    // The parser itself keeps no call stack per level; the callback refuses
    // every object or array past the limit before it is built.
    const Json::parser_callback_t watch = [&](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            depth >= max_depth) {
            too_deep = true;
        }
        return !too_deep;
    };
    Json json = Json::parse(text.begin(), text.end(), watch, false);
    if (too_deep || json.is_discarded()) return std::nullopt;
    return json;
}

}  // namespace tovimo
