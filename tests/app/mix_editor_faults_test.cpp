// The mix editor's small faults, one row each: a refusal line that moved the
// list under the pointer, the wheel changing a count instead of scrolling, a
// count over 100 silently cut, a picked mix with its counts off-screen.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

#include "app/mix_editor.hpp"
#include "catalogue/catalogue.hpp"
#include "tests/memory_store.hpp"

using namespace tovimo;

namespace {

// Looks a child up by type and object name. A missing one ends the whole program through qFatal,
// so callers use the result without a null check.
template <class T>
T* find(QWidget& dialog, const QString& name) {
    T* widget = dialog.findChild<T*>(name);
    if (widget == nullptr) qFatal("no %s", qPrintable(name));
    return widget;
}

// The key is a string_view and need not end in a null, so its size is passed along with its data.
QSpinBox* count_box(QWidget& dialog, std::string_view key) {
    return find<QSpinBox>(dialog, QStringLiteral("mix_count_") + QString::fromUtf8(key.data(), key.size()));
}

// The place of a widget in the dialog, as the pointer finds it.
QRect place_in(QWidget& dialog, QWidget* widget) {
    return {widget->mapTo(&dialog, QPoint(0, 0)), widget->size()};
}

// One wheel notch is 120 units of angle, and a negative y turns the wheel down: 3 steps give -360,
// -2 steps give +240. The event is delivered before this returns.
void wheel(QWidget* over, int steps_down) {
    const QPoint at(over->width() / 2, over->height() / 2);
    QWheelEvent event(at, over->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps_down),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &event);
}

}  // namespace

// One data-driven test: each row gets its own mixes, store and dialog.
class MixEditorFaultsTest : public QObject {
    Q_OBJECT

  private slots:
    void faults_data();
    void faults();
};

void MixEditorFaultsTest::faults_data() {
    QTest::addColumn<QString>("fault");
    // Each text is both the row's name and the key faults() branches on, so the two places must
    // match letter for letter.
    for (const char* fault : {"a refused save moves nothing", "the wheel scrolls the list",
                              "the wheel counts in the box being typed in",
                              "a count over 100 is refused with a line",
                              "a picked mix shows its counted types"})
        QTest::newRow(fault) << QString::fromUtf8(fault);
}

void MixEditorFaultsTest::faults() {
    QFETCH(QString, fault);
    const std::string_view last_key = catalogue::all_types().back()->key;
    // The mix counts only the last type of the catalogue, so its box lies at the far end of the
    // list.
    std::vector<Mix> mixes = {{.name = "期末", .parts = {{std::string(last_key), 100}}, .shuffled = true}};
    tovimo::testing::MemoryStore store;
    MixEditorDialog dialog(mixes, store);
    dialog.resize(dialog.width(), 480);  // the types scroll
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* area = find<QScrollArea>(dialog, QStringLiteral("mix_types"));
    QScrollBar* bar = area->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QSpinBox* first = count_box(dialog, catalogue::all_types().front()->key);

    if (fault == QLatin1String("a refused save moves nothing")) {
        // Nothing is filled in yet, so the save is refused.
        const QRect before = place_in(dialog, area);
        find<QPushButton>(dialog, QStringLiteral("mix_save"))->click();
        // Layout changes are posted, not immediate; without this a moved list would still report
        // its old place.
        QApplication::processEvents();
        QVERIFY(!find<QLabel>(dialog, QStringLiteral("mix_notice"))->text().isEmpty());
        QCOMPARE(place_in(dialog, area), before);
    } else if (fault == QLatin1String("the wheel scrolls the list")) {
        // Focus in the name field keeps the count box unfocused, the case in which the wheel
        // belongs to the list.
        find<QLineEdit>(dialog, QStringLiteral("mix_name"))->setFocus();
        wheel(first, 3);
        QCOMPARE(first->value(), 0);
        QVERIFY(bar->value() > 0);
    } else if (fault == QLatin1String("the wheel counts in the box being typed in")) {
        first->setFocus();
        QApplication::processEvents();
        // Two notches up from 0 count to 2 because the box has the focus.
        wheel(first, -2);  // up
        QCOMPARE(first->value(), 2);
    } else if (fault == QLatin1String("a count over 100 is refused with a line")) {
        first->setFocus();
        // Selecting first lets the typed 150 replace the 0 already there.
        first->selectAll();
        QTest::keyClicks(first, QStringLiteral("150"));
        QCOMPARE(first->value(), 150);
        QCOMPARE(find<QLabel>(dialog, QStringLiteral("mix_total_refusal"))->text(),
                 QStringLiteral("一种题型最多 100 题（填了 150 题）"));
        find<QPushButton>(dialog, QStringLiteral("mix_save"))->click();
        QVERIFY(dialog.isVisible());  // not saved
        QCOMPARE(mixes.size(), std::size_t{1});
    } else if (fault == QLatin1String("a picked mix shows its counted types")) {
        QCOMPARE(bar->value(), 0);
        // Row 0 is not a saved mix, so row 1 is mixes[0].
        find<QListWidget>(dialog, QStringLiteral("mix_list"))->setCurrentRow(1);
        QApplication::processEvents();
        QSpinBox* counted = count_box(dialog, last_key);
        QCOMPARE(counted->value(), 100);
        // The box is measured in the viewport's coordinates, so containment means it is wholly
        // scrolled into view.
        const QRect seen(counted->mapTo(area->viewport(), QPoint(0, 0)), counted->size());
        QVERIFY(area->viewport()->rect().contains(seen));
    }
}

QTEST_MAIN(MixEditorFaultsTest)
#include "mix_editor_faults_test.moc"
