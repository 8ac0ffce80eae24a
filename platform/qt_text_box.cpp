#include "platform/qt_text_box.hpp"

#include <QMetaObject>
#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <QThread>

namespace tovimo {

namespace {

// Commands run off the window's thread: their changes to a box are queued to
// it, in the order they were made.
template <class Change>
void on_window_thread(QPlainTextEdit& widget, Change change) {
    if (QThread::currentThread() == widget.thread()) {
        change();
        return;
    }
    QMetaObject::invokeMethod(&widget, std::move(change), Qt::QueuedConnection);
}

}  // namespace

void QtTextBox::empty() {
    on_window_thread(widget_, [&widget = widget_] { widget.clear(); });
}

void QtTextBox::append(std::string_view utf8_text) {
    on_window_thread(widget_, [&widget = widget_,
                               text = QString::fromUtf8(utf8_text.data(),
                                                        static_cast<qsizetype>(utf8_text.size()))] {
        // appendPlainText would start a new paragraph; a cursor at the end adds
        // the text to the last line instead, wherever the user's cursor stands.
        QTextCursor cursor(widget.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    });
}

}  // namespace tovimo
