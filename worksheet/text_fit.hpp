#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovimo {

// The status box t1 is 90 columns wide; a line longer than that wraps.
inline constexpr std::size_t kStatusColumns = 90;

// The columns a UTF-8 text takes in a box of fixed-width font (the status box,
// the preview, a sheet's slot): Unicode's East Asian Width, with Wide,
// Fullwidth and Ambiguous characters (Chinese, "：", "×", "÷", "…") as two.
// The one measure for every place that pads, fits or measures a text.
std::size_t display_columns(std::string_view utf8);

// `text` in at most `columns`: unchanged when it fits, otherwise its middle
// replaced by "…" so that its beginning and its end stay readable
// ("/home/lehrer/…/10以内加法100题.xlsx"); a path keeps its file name whole
// where there is room for it. Never cuts a character in two.
std::string elide_middle(std::string_view text, std::size_t columns);

// `line` in at most `columns`, made to fit by eliding the middle of `part`
// (a path or a name within the line; its first occurrence) and nothing else:
// the rest of the line, the cause of a failure above all, stays whole.
// Unchanged when it fits or when `part` is not in it.
std::string fit_line(std::string_view line, std::string_view part,
                     std::size_t columns = kStatusColumns);

}  // namespace tovimo
