#pragma once

#include <string_view>

namespace tovimo {

// The window icon: base64 (standard alphabet, padded, no line breaks) of a
// 3,262-byte .ico file holding one 32 x 32 image at 24 bits per pixel.
extern const std::string_view img1;

}  // namespace tovimo
