#include "platform/qt_text_box.hpp"

#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>

namespace tovimo {

void QtTextBox::empty() { widget_.clear(); }

void QtTextBox::append(std::string_view utf8_text) {
    // appendPlainText would start a new paragraph; a cursor at the end adds
    // the text to the last line instead, wherever the user's cursor stands.
    QTextCursor cursor(widget_.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(
        QString::fromUtf8(utf8_text.data(), static_cast<qsizetype>(utf8_text.size())));
}

}  // namespace tovimo
