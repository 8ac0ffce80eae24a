#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tovimo {

// A teacher's own mix of problem types, saved under a name and shown as a
// button on the third page. Types are named by catalogue key; a key this
// version does not know (saved by a newer one) is kept as it is.
struct MixPart {
    std::string type_key;
    int count = 0;  // problems of this type on every sheet, 1 to 100
    // What a newer version saved with the part and this one does not know,
    // as the store read it; the store writes it back unchanged. Copy it along.
    std::string kept{};
};

struct Mix {
    std::string name;            // the button's text, the sheet title and the file name
    std::vector<MixPart> parts;  // in the editor's order of types
    bool shuffled = true;        // "打乱顺序": problems shuffled over the sheet
    // As MixPart::kept, for the mix. An editor that changes a mix keeps this
    // and the parts of types it does not list.
    std::string kept{};
};

// The most mixes the third page has places for.
inline constexpr std::size_t kMaxMixes = 30;
// A mix's name fits its button: at most this many display columns.
inline constexpr std::size_t kMixNameColumns = 24;

}  // namespace tovimo
