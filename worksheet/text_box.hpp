#pragma once

#include <string_view>

namespace tovimo {

// The two output boxes, t1 (status) and t2 (preview), as the commands see them:
// they only ever empty a box or append text at its end. Nothing reads them back.
class TextBox {
  public:
    virtual ~TextBox() = default;
    virtual void empty() = 0;
    virtual void append(std::string_view utf8_text) = 0;
};

}  // namespace tovimo
