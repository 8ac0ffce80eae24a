#pragma once

#include <string_view>
#include <vector>

#include "layout/printed_page.hpp"

namespace tovimo {

// The character of `utf8` at `at`, moving `at` past it; a byte that starts no
// UTF-8 sequence is a character of its own, U+FFFD.
char32_t next_character(std::string_view utf8, std::size_t& at);

// The face a character is set in: the Latin face for the characters it has
// metrics for here (ASCII, ×, ÷, …, −), the Chinese face for all others.
PageFace face_of(char32_t character);

// The character's advance in its face, in ems: the Calibri-compatible face's
// own widths (Carlito and Calibri share them), 1 em for the Chinese face.
double advance_em(char32_t character);

// How far a text advances at `size` points, character by character.
double text_advance(std::string_view utf8, double size);

// A text cut into runs of one face, each placed where the one before it ends.
// Runs of blanks only are left out (their room stays). Bytes that are no
// UTF-8 become U+FFFD.
std::vector<PageText> face_runs(std::string_view utf8, double x, double baseline, double size);

}  // namespace tovimo
