// The window on the screen it opens on: drawn whole within the screen's free
// room where 75 % is enough, every control inside the window and every text
// whole in its control. Run on 1366x768 and 1920x1080 screens at 100, 125
// and 150 % (the test command sets the screen and the scale).
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTest>

#include "app/startup.hpp"
#include "platform/random_source.hpp"
#include "tests/fake_printers.hpp"
#include "tests/fakes.hpp"

using namespace tovimo;

class WindowFitTest : public QObject {
    Q_OBJECT

  private slots:
    void whole_on_the_screen_with_every_text_whole();
};

void WindowFitTest::whole_on_the_screen_with_every_text_whole() {
    ProgramState state;
    tovimo::testing::AgreeableSpreadsheet spreadsheet;
    tovimo::testing::CountingPrinter printer;
    SystemRandomSource random;
    auto window = build_window(state, {spreadsheet, printer, random});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QRect room = window->screen()->availableGeometry();
    // Whole on the screen where 75 % of the full size fits it (a usual frame allowed).
    const bool room_enough = scale_pixels(kWindowWidth, kSmallestLayoutDpi) + 16 <= room.width() &&
                             scale_pixels(kWindowHeight, kSmallestLayoutDpi) + 48 <= room.height();
    if (room_enough) {
        QVERIFY2(window->width() + 16 <= room.width() && window->height() + 48 <= room.height(),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4").arg(window->width()).arg(window->height())
                                .arg(room.width()).arg(room.height())));
    }
    if (window->width() + 16 <= room.width() && kWindowWidth + 16 <= room.width() &&
        kWindowHeight + 48 <= room.height())
        QCOMPARE(window->size(), QSize(kWindowWidth, kWindowHeight));  // full size where it fits
    for (int page : {1, 2, 3}) {
        state.var_yemian.set(page);
        for (QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible()) continue;
            const QString name = w->objectName();
            QVERIFY2(window->rect().contains(w->geometry()), qPrintable(name + " outside the window"));
            QString text;
            int room_px = w->width();
            if (auto* label = qobject_cast<QLabel*>(w)) {
                text = label->text();
                room_px -= 2 * label->margin();
            } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                text = button->text();
                if (qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w)) {
                    QStyleOptionButton option;
                    option.initFrom(button);
                    option.text = text;
                    room_px = w->style()
                                  ->subElementRect(qobject_cast<QRadioButton*>(w)
                                                       ? QStyle::SE_RadioButtonContents
                                                       : QStyle::SE_CheckBoxContents,
                                                   &option, w)
                                  .width();
                }
            }
            if (text.isEmpty()) continue;
            const qreal width = QFontMetricsF(w->font()).horizontalAdvance(text);
            QVERIFY2(width <= room_px,
                     qPrintable(QStringLiteral("%1: %2 px of text in %3").arg(name).arg(width).arg(room_px)));
        }
    }
    // The boxes keep their characters and lines: the preview inside the
    // window, the type buttons and the status box left of it.
    auto* t2 = window->findChild<QPlainTextEdit*>(QStringLiteral("t2"));
    QVERIFY(window->rect().contains(t2->geometry()));
    for (int page : {1, 2}) {
        state.var_yemian.set(page);
        for (QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible() || w->y() < t2->y() || w == t2) continue;
            QVERIFY2(w->geometry().right() < t2->x(), qPrintable(w->objectName() + " over the preview"));
        }
    }
}

QTEST_MAIN(WindowFitTest)
#include "window_fit_test.moc"
