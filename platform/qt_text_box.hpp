#pragma once

#include <string_view>

#include "worksheet/text_box.hpp"

class QPlainTextEdit;

namespace tovimo {

// A text box of the window as the commands see it: emptied, or added to at
// its very end. Nothing is read back from the widget.
class QtTextBox final : public TextBox {
  public:
    explicit QtTextBox(QPlainTextEdit& widget) : widget_(widget) {}

    void empty() override;
    // Adds the text exactly as given: a line break only where the text has one.
    void append(std::string_view utf8_text) override;

  private:
    QPlainTextEdit& widget_;
};

}  // namespace tovimo
