#include "worksheet/text_fit.hpp"

#include <algorithm>
#include <vector>

namespace tovimo {

namespace {

constexpr std::string_view kEllipsis = "…";

std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    return lead < 0xF0 ? 3 : 4;
}

// A stray continuation byte counts as one column of its own.
std::size_t columns_of(std::string_view character) { return character.size() >= 3 ? 2 : 1; }

std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> result;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length =
            std::min(sequence_length(static_cast<unsigned char>(text[i])), text.size() - i);
        result.push_back(text.substr(i, length));
        i += length;
    }
    return result;
}

}  // namespace

std::size_t display_columns(std::string_view utf8) {
    std::size_t width = 0;
    for (const std::string_view character : characters(utf8)) width += columns_of(character);
    return width;
}

std::string elide_middle(std::string_view text, std::size_t columns) {
    if (display_columns(text) <= columns) return std::string(text);
    const std::size_t ellipsis = display_columns(kEllipsis);
    if (columns <= ellipsis) return std::string(kEllipsis);
    const std::vector<std::string_view> chars = characters(text);
    const std::size_t room = columns - ellipsis;
    // A path keeps its file name whole where there is room for it; anything
    // else keeps two thirds of the room for its end.
    std::size_t head_room = room / 3;
    const std::size_t separator = text.find_last_of("/\\");
    if (separator != std::string_view::npos) {
        const std::size_t name = display_columns(text.substr(separator));
        if (name <= room) head_room = std::min(head_room, room - name);
    }
    std::size_t head_used = 0;
    std::size_t head = 0;  // characters kept from the front
    while (head < chars.size() && head_used + columns_of(chars[head]) <= head_room) {
        head_used += columns_of(chars[head++]);
    }
    std::size_t tail_used = 0;
    std::size_t tail = chars.size();  // first character kept at the end
    while (tail > head && tail_used + columns_of(chars[tail - 1]) <= room - head_used) {
        tail_used += columns_of(chars[--tail]);
    }
    std::string result;
    for (std::size_t i = 0; i < head; ++i) result += chars[i];
    result += kEllipsis;
    for (std::size_t i = tail; i < chars.size(); ++i) result += chars[i];
    return result;
}

std::string fit_line(std::string_view line, std::string_view part, std::size_t columns) {
    const std::size_t width = display_columns(line);
    if (width <= columns || part.empty()) return std::string(line);
    const std::size_t at = line.find(part);
    if (at == std::string_view::npos) return std::string(line);
    const std::size_t rest = width - display_columns(part);
    const std::size_t room = columns > rest ? columns - rest : 0;
    std::string fitted(line.substr(0, at));
    fitted += elide_middle(part, room);
    fitted += line.substr(at + part.size());
    return fitted;
}

}  // namespace tovimo
