/*
 * Decodes UTF-8 one character at a time, gives each character a face and a width, and cuts text
 * into positioned runs of one face. Face and width both come from the same table lookup, so a
 * character without a width here goes to the Chinese face at a full em. Measuring and cutting
 * share the decoder and the widths, so text centred by its measured advance fits the runs placed
 * for it.
 */
#include "layout/page_faces.hpp"

#include <array>

namespace tovimo {

namespace {

// Advances of the Calibri-compatible face in thousandths of an em, from ' '
// to '~', as its font file gives them.
constexpr std::array<short, 95> kAsciiAdvances = {
    226, 325, 400, 498, 506, 714, 682, 220, 303, 303, 498, 498, 249, 306, 252, 386, 506, 506, 506,
    506, 506, 506, 506, 506, 506, 506, 267, 267, 498, 498, 498, 463, 894, 578, 543, 533, 615, 488,
    459, 630, 623, 251, 318, 519, 420, 854, 645, 662, 516, 672, 542, 459, 487, 641, 567, 889, 519,
    487, 468, 306, 386, 306, 498, 498, 291, 479, 525, 422, 525, 497, 305, 470, 525, 229, 239, 454,
    229, 798, 525, 527, 525, 525, 348, 391, 334, 525, 451, 714, 433, 452, 395, 314, 460, 314, 498,
};

struct Advance {
    char32_t character;
    short thousandths;
};
constexpr std::array<Advance, 4> kOtherAdvances = {
    {{U'×', 498}, {U'÷', 498}, {U'…', 690}, {U'−', 498}}};

// Returns -1 for a character in neither table; callers test the sign to choose the face, so no
// width in the tables may be negative.
int latin_advance(char32_t c) {
    if (c >= U' ' && c <= U'~') return kAsciiAdvances[c - U' '];
    for (const Advance& a : kOtherAdvances) {
        if (a.character == c) return a.thousandths;
    }
    return -1;
}

}  // namespace

// The next character of `text` from `at`; a byte that starts no UTF-8
// sequence is taken as a character of its own (U+FFFD).
char32_t next_character(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const int length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
    // A sequence cut off by the end of the text also counts as one bad byte. Moving on by one
    // keeps callers' loops advancing to the end.
    if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) {
        ++at;
        return U'\uFFFD';
    }
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for two, three or four
    // bytes. For ×, bytes C3 97, 0xC3 & 0x1F is 3, and 3 << 6 | 0x17 gives 0xD7.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto follow = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
        // Only the lead is passed over, so the byte that broke the sequence is read again as a
        // possible start.
        if ((follow & 0xC0) != 0x80) {
            ++at;
            return U'\uFFFD';
        }
        c = (c << 6) | (follow & 0x3F);
    }
    at += static_cast<std::size_t>(length);
    return c;
}

PageFace face_of(char32_t character) {
    return latin_advance(character) >= 0 ? PageFace::latin : PageFace::chinese;
}

double advance_em(char32_t character) {
    const int thousandths = latin_advance(character);
    return thousandths >= 0 ? thousandths / 1000.0 : 1.0;
}

double text_advance(std::string_view utf8, double size) {
    double advance = 0;
    std::size_t at = 0;
    while (at < utf8.size()) advance += advance_em(next_character(utf8, at)) * size;
    return advance;
}

std::vector<PageText> face_runs(std::string_view utf8, double x, double baseline, double size) {
    std::vector<PageText> runs;
    bool blank_only = true;
    PageText run;
    auto finish = [&] {
        if (!run.text.empty() && !blank_only) runs.push_back(run);
        run.text.clear();
        blank_only = true;
    };
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::size_t start = at;
        const char32_t c = next_character(utf8, at);
        const PageFace face = face_of(c);
        // The empty test opens the first run even when it is Latin, the default face; otherwise it
        // would keep the default position and size.
        if (run.text.empty() || face != run.face) {
            finish();
            run = PageText{x, baseline, size, face, {}};
        }
        run.text += c == U'\uFFFD' ? std::string_view("\uFFFD") : utf8.substr(start, at - start);
        if (c != U' ') blank_only = false;
        x += advance_em(c) * size;
    }
    finish();
    return runs;
}

}  // namespace tovimo
