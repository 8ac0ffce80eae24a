#include "mixes/mix.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "layout/page_faces.hpp"
#include "layout/page_layouts.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Characters a name may not hold anywhere: unseen, they would make a name
// that looks like another, or turn the text of a button or file name around.
struct RefusedRange {
    char32_t first;
    char32_t last;
    const char* reason;
};
constexpr RefusedRange kRefusedAnywhere[] = {
    {0x202A, 0x202E, "名称不能含文字方向控制符"},
    {0x2066, 0x2069, "名称不能含文字方向控制符"},
    {0x200B, 0x200D, "名称不能含看不见的字符"},
    {0x2060, 0x2060, "名称不能含看不见的字符"},
    {0xFEFF, 0xFEFF, "名称不能含看不见的字符"},
};
// Spaces that may stand inside a name but not at either end.
constexpr char32_t kSpaces[] = {U' ', 0x00A0, 0x3000};

// The characters of a UTF-8 text; a byte that starts no character stands for itself.
std::vector<char32_t> characters_of(std::string_view text) {
    std::vector<char32_t> result;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3
                                                     : lead >> 3 == 0x1E                   ? 4
                                                                                           : 1;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        result.push_back(c);
        i += length;
    }
    return result;
}

bool is_space(char32_t c) { return std::find(std::begin(kSpaces), std::end(kSpaces), c) != std::end(kSpaces); }

}  // namespace

int mix_total(const Mix& mix) {
    int total = 0;
    for (const MixPart& part : mix.parts) total += part.count;
    return total;
}

std::string mix_name_refusal(std::string_view name, const std::vector<std::string>& others) {
    if (name.empty()) return "请填写名称";
    for (const unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return "名称不能含控制字符";
    }
    // A C1 control character is U+0080..U+009F: C2 80 .. C2 9F in UTF-8.
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        if (static_cast<unsigned char>(name[i]) == 0xC2 &&
            static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(name[i + 1]) <= 0x9F)
            return "名称不能含控制字符";
    }
    if (name.find_first_of("\\/:*?\"<>|") != std::string_view::npos)
        return "名称不能含 \\ / : * ? \" < > | 这些字符";
    const std::vector<char32_t> characters = characters_of(name);
    for (const char32_t c : characters) {
        for (const RefusedRange& range : kRefusedAnywhere) {
            if (c >= range.first && c <= range.last) return range.reason;
        }
    }
    if (is_space(characters.front()) || is_space(characters.back())) return "名称前后不能有空格";
    // A file name that starts with a dot is hidden; "." and ".." are folders.
    if (name.front() == '.') return "名称不能以点开头";
    if (display_columns(name) > kMixNameColumns) return "名称太长：最多12个汉字或24个字母";
    // Windows takes file names in either case as one: "Abc" would overwrite "abc".
    const auto same = [name](std::string_view other) {
        return std::equal(name.begin(), name.end(), other.begin(), other.end(),
                          [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
    };
    if (std::any_of(others.begin(), others.end(), same)) return "已有同名的组合";
    // Nor a 竖式 sheet's: its files are the title's with "竖式".
    for (const ProblemType* type : catalogue::all_types()) {
        if (same(type->sheet_title) || same(std::string(type->sheet_title) + "竖式"))
            return "不能与题型同名";
    }
    return {};
}

std::string mix_name_glyph_refusal(std::string_view name, const DrawsCharacter& draws) {
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t start = at;
        const char32_t c = next_character(name, at);
        const bool drawn =
            c <= 0xFFFF && c != U'\uFFFD' && (face_of(c) == PageFace::latin || !draws || draws(c));
        if (!drawn) {
            return "名称中的“" + std::string(name.substr(start, at - start)) +
                   "”无法打印（字体里没有这个字），请换掉它";
        }
    }
    return {};
}

std::string mix_total_refusal(int total) {
    if (layout_of_count(total) != nullptr) return {};
    if (total > 100) return "多了 " + std::to_string(total - 100) + " 题，最多 100 题";
    // The next count a page in lines holds: a mix has no 竖式 page.
    int next = 100;
    for (const PageLayout& page : page_layouts())
        if (page.written.square_rows == 0 && page.problems > total && page.problems < next)
            next = page.problems;
    return "还差 " + std::to_string(next - total) + " 题才够 " + std::to_string(next) + " 题";
}

std::string mix_size_name(int total) {
    const PageLayout* page = layout_of_count(total);
    return page != nullptr ? std::string(page->name) : std::string();
}

const MixPart* unknown_part(const Mix& mix) {
    for (const MixPart& part : mix.parts) {
        if (catalogue::find_type(part.type_key) == nullptr) return &part;
    }
    return nullptr;
}

}  // namespace tovimo
