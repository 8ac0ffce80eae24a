// The mix editor "自选组合" as a teacher meets it: its fields and texts, the
// reasons it gives beside them, the keyboard, and what saving and deleting do.
// Run again at 150 % display scale, where every text must still fit.

#include "app/mix_editor.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/startup.hpp"
#include "catalogue/catalogue.hpp"
#include "platform/mix_store_file.hpp"
#include "platform/output_folder.hpp"
#include "platform/random_source.hpp"
#include "platform/xlsx_spreadsheet.hpp"
#include "tests/memory_store.hpp"

using namespace tovimo;

namespace {

using tovimo::testing::MemoryStore;

// One type with 100 questions is a total the editor accepts, so tests that use this need only vary
// the name.
Mix mix_of(std::string name) {
    return {.name = std::move(name), .parts = {{"in10_jia", 100}}, .shuffled = true};
}

// Finds a child by type and object name. It ends the program when there is none, because a helper
// that returns a pointer cannot use QVERIFY, which returns without a value.
template <class T>
T* find(QWidget& dialog, const char* name) {
    T* widget = dialog.findChild<T*>(QLatin1String(name));
    if (widget == nullptr) qFatal("no %s", name);
    return widget;
}

QSpinBox* count_box(QWidget& dialog, const char* key) {
    // The temporary string lives until the whole call has returned, so the pointer from c_str()
    // stays valid while find() uses it.
    return find<QSpinBox>(dialog, (std::string("mix_count_") + key).c_str());
}

// Every text shown whole: inside its widget, and the widget inside the
// dialog (or, for the rows of types, inside the scroll area's width).
void check_texts_fit(QDialog& dialog) {
    QApplication::processEvents();  // the layout follows changed texts
    auto* scroll = find<QScrollArea>(dialog, "mix_types");
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        // Asks whether the widget would show if the dialog did, which leaves out labels that are
        // hidden at the moment.
        if (!widget->isVisibleTo(&dialog)) continue;
        QString text;
        int room = widget->width();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
            room -= 2 * label->margin();
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text();
            // The tick box takes part of the width, so 20 px are kept back from the room for the
            // text.
            if (qobject_cast<QCheckBox*>(widget) != nullptr) room -= 20;  // the box
        } else {
            continue;
        }
        if (text.isEmpty()) continue;
        // A failed check returns from this helper only. The test is marked as failed, but its
        // caller goes on with the next line.
        QVERIFY2(widget->fontMetrics().horizontalAdvance(text) <= room,
                 qPrintable(text + QStringLiteral(" cut: %1 px of %2")
                                       .arg(room)
                                       .arg(widget->fontMetrics().horizontalAdvance(text))));
        // Rows of types are held against the viewport, not the scrolled content, since content
        // wider than the viewport would still be cut off on screen.
        const QWidget* bounds = scroll->widget()->isAncestorOf(widget)
                                    ? static_cast<QWidget*>(scroll->viewport())
                                    : static_cast<QWidget*>(&dialog);
        // Both rectangles are mapped to the same window, so their edges can be compared directly.
        const QRect at(widget->mapTo(bounds->window(), QPoint(0, 0)), widget->size());
        const QRect inside(bounds->mapTo(bounds->window(), QPoint(0, 0)), bounds->size());
        // Only left and right count: a row of types may lie above or below the visible part and be
        // reached by scrolling.
        QVERIFY2(at.left() >= inside.left() && at.right() <= inside.right(), qPrintable(text));
    }
}

// A printer never asked for here.
class UnusedPrinter : public WorkbookPrinter {
  public:
    PrintOutcome print(const PrintJob&) override { return {false, Status::failure("unused"), {}}; }
};

// Runs `act` on the modal widget once one shows; a modal widget still open
// ten seconds on is closed, so a failure cannot hang the test.
void when_modal(std::function<void(QWidget*)> act) {
    // Both objects live on the heap because this function returns before the modal widget opens.
    // The timer's handler frees them once it has finished waiting.
    auto* poll = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    // `act` is captured by value, as the handler runs later, from the event loop that the modal
    // widget itself runs.
    QObject::connect(poll, &QTimer::timeout, [poll, waited, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr && waited->elapsed() < 10000) return;
        // The timer stops before `act` is called. Were `act` to run an event loop of its own, a
        // timer still going could fire into this handler again, after `waited` is deleted.
        poll->stop();
        poll->deleteLater();
        delete waited;
        if (modal == nullptr) return;
        act(modal);
        // `act` may already have closed the widget. Otherwise the closing is tied to `modal`, so
        // it is dropped if the widget is destroyed within the ten seconds.
        if (modal->isVisible()) QTimer::singleShot(10000, modal, &QWidget::close);
    });
    poll->start(20);
}

// Every sheet's cell texts, as an independent reader sees them.
QJsonArray read_sheets(const QString& file) {
    QProcess reader;
    // The script prints one JSON list per sheet, row by row. Empty cells are left out and every
    // value is turned into text, so numbers also arrive as strings.
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
print(json.dumps([[str(c.value) for row in sheet.iter_rows() for c in row
                   if c.value not in (None, "")] for sheet in book.worksheets]))
)"),
                                                      file});
    // A reader that fails or takes over a minute gives an empty array and a warning with its error
    // output. The caller's check on the number of sheets then fails.
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        qWarning() << reader.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
}

}  // namespace

// Apart from the test through the main window, each test opens the dialog directly on its own
// vector of mixes and a MemoryStore, and then checks the widgets, the vector and the store.
class MixEditorTest : public QObject {
    Q_OBJECT

  private slots:
    void fields_and_groups() {
        std::vector<Mix> mixes = {mix_of("周一复习")};
        MemoryStore store;
        MixEditorDialog dialog(mixes, store);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("自选组合"));
        QVERIFY(dialog.isModal());
        // Exactly one spin box per catalogue type: a spin box added to the dialog for anything
        // else would break this count.
        QCOMPARE(dialog.findChildren<QSpinBox*>().size(),
                 static_cast<qsizetype>(catalogue::all_types().size()));
        QCOMPARE(find<QLabel>(dialog, "mix_page_1")->text(), QStringLiteral("100以内加减"));
        QSpinBox* box = count_box(dialog, "in10_jia");
        QCOMPARE(box->minimum(), 0);
        QCOMPARE(box->maximum(), kMixCountTyped);  // over 100 refused with a line
        auto* list = find<QListWidget>(dialog, "mix_list");
        // One saved mix gives two rows: row 0 is for a new mix, and mixes[i] stands at row i + 1.
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(1)->text(), QStringLiteral("周一复习"));
        QVERIFY(find<QCheckBox>(dialog, "mix_shuffled")->isChecked());
        QCOMPARE(find<QLabel>(dialog, "mix_total")->text(), QStringLiteral("合计 0 题"));
        QCOMPARE(find<QPushButton>(dialog, "mix_save")->text(), QStringLiteral("保存"));
        QCOMPARE(find<QPushButton>(dialog, "mix_delete")->text(), QStringLiteral("删除"));
        QCOMPARE(find<QPushButton>(dialog, "mix_cancel")->text(), QStringLiteral("取消"));
        // Within the window it opens over; the types scroll.
        QVERIFY2(dialog.width() <= 1200, qPrintable(QString::number(dialog.width())));
        check_texts_fit(dialog);
    }

    void reasons_beside_the_name_and_under_the_total_fit() {
        std::vector<Mix> mixes = {mix_of("周一复习")};
        MemoryStore store;
        MixEditorDialog dialog(mixes, store);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* name = find<QLineEdit>(dialog, "mix_name");
        auto* reason = find<QLabel>(dialog, "mix_name_refusal");
        // The refused names are an empty one, one with a bar, one with a leading space, the name
        // of the mix already there, one that no mix here has, and one too long: 13 characters of
        // two columns each make 26, over the 24 allowed. The last row shows that the reason goes
        // away again.
        const struct {
            QString name;
            bool refused;
        } rows[] = {{QString(), true},
                    {QStringLiteral("a|b"), true},
                    {QStringLiteral(" 周二"), true},
                    {QStringLiteral("周一复习"), true},
                    {QStringLiteral("10以内加法"), true},
                    {QStringLiteral("一二三四五六七八九十一二三"), true},
                    {QStringLiteral("周二复习"), false}};
        for (const auto& row : rows) {
            name->setText(row.name);
            QCOMPARE(!reason->text().isEmpty(), row.refused);
            // Checked for each row, because each reason is a different text with its own width.
            check_texts_fit(dialog);
        }
        auto* total = find<QLabel>(dialog, "mix_total");
        auto* missing = find<QLabel>(dialog, "mix_total_refusal");
        // 40 is 10 short of 50, the nearest total that is accepted.
        count_box(dialog, "in10_jia")->setValue(40);
        QCOMPARE(total->text(), QStringLiteral("合计 40 题"));
        QVERIFY(missing->text().contains(QStringLiteral("还差 10 题")));
        check_texts_fit(dialog);
        // 40 + 10 = 50, so the total is marked as standard and the reason is cleared.
        count_box(dialog, "in20_jian")->setValue(10);
        QCOMPARE(total->text(), QStringLiteral("合计 50 题（标准）"));
        QVERIFY(missing->text().isEmpty());
        check_texts_fit(dialog);
        // This replaces the 10, so the total is 40 + 100 = 140, which is 40 over 100.
        count_box(dialog, "in20_jian")->setValue(100);
        QVERIFY(missing->text().contains(QStringLiteral("多了 40 题")));
        check_texts_fit(dialog);
    }

    void tab_moves_through_the_fields_and_enter_saves() {
        std::vector<Mix> mixes;
        MemoryStore store;
        MixEditorDialog dialog(mixes, store);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        auto* name = find<QLineEdit>(dialog, "mix_name");
        // Activation comes from the window system some time after the request, so the focus is
        // waited for. The name field must have it without a click.
        QTRY_VERIFY(name->hasFocus());
        QTest::keyClicks(name, QStringLiteral("Week 5"));
        // Keys go to whichever widget has the focus, not to a named one, so the tab order itself
        // is under test.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QSpinBox* first = count_box(dialog, "in10_jia");
        QCOMPARE(QApplication::focusWidget(), first);
        // Tabbing into a spin box selects its content, so the typed digits replace the 0.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("60"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QSpinBox* second = count_box(dialog, "in10_jian");
        QCOMPARE(QApplication::focusWidget(), second);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("40"));
        QCOMPARE(find<QLabel>(dialog, "mix_total")->text(), QStringLiteral("合计 100 题（标准）"));
        // Return is pressed in a count box, which must save just as the button does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog.result(), static_cast<int>(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.changed());
        // A save has to reach both the caller's vector and the store.
        QCOMPARE(mixes.size(), std::size_t{1});
        QCOMPARE(mixes[0].name, std::string("Week 5"));
        QCOMPARE(mix_total(mixes[0]), 100);
        QCOMPARE(store.kept.size(), std::size_t{1});
    }

    void enter_on_a_refused_mix_says_why_and_stays() {
        std::vector<Mix> mixes;
        MemoryStore store;
        MixEditorDialog dialog(mixes, store);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        find<QLineEdit>(dialog, "mix_name")->setText(QStringLiteral("周五"));
        // One below the smallest accepted total of 50, so the notice must say that 1 is missing.
        count_box(dialog, "in10_jia")->setValue(49);
        QTest::keyClick(find<QLineEdit>(dialog, "mix_name"), Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(store.saves, 0);
        QVERIFY(find<QLabel>(dialog, "mix_notice")->text().contains(QStringLiteral("还差 1 题")));
    }

    void escape_cancels() {
        std::vector<Mix> mixes;
        MemoryStore store;
        MixEditorDialog dialog(mixes, store);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        find<QLineEdit>(dialog, "mix_name")->setText(QStringLiteral("周五"));
        // With a name and 50 questions the mix could be saved, so only Escape accounts for nothing
        // being kept.
        count_box(dialog, "in10_jia")->setValue(50);
        QTest::keyClick(find<QLineEdit>(dialog, "mix_name"), Qt::Key_Escape);
        QCOMPARE(dialog.result(), static_cast<int>(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(store.saves, 0);
        QVERIFY(mixes.empty());
    }

    void a_failed_save_is_said_and_nothing_changes() {
        std::vector<Mix> mixes = {mix_of("A")};
        MemoryStore store;
        store.refusal = "无法写入 mixes.json：磁盘已满";
        MixEditorDialog dialog(mixes, store);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        find<QLineEdit>(dialog, "mix_name")->setText(QStringLiteral("B"));
        // The mix itself is acceptable, so the refusal comes from the store alone, and the store's
        // own reason has to reach the notice.
        count_box(dialog, "in10_jia")->setValue(50);
        find<QPushButton>(dialog, "mix_save")->click();
        QVERIFY(dialog.isVisible());
        auto* notice = find<QLabel>(dialog, "mix_notice");
        QVERIFY(notice->isVisible());
        QVERIFY2(notice->text().contains(QStringLiteral("磁盘已满")), qPrintable(notice->text()));
        // The caller's vector must not gain the mix when the store could not keep it.
        QCOMPARE(mixes.size(), std::size_t{1});
        check_texts_fit(dialog);
    }

    void a_saved_mix_is_changed_copied_under_a_new_name_and_deleted() {
        std::vector<Mix> mixes = {mix_of("A"), mix_of("B")};
        MemoryStore store;
        {
            // This dialog lives in a block of its own, so it is gone before the second one is
            // built on the same mixes and store.
            MixEditorDialog dialog(mixes, store);
            dialog.show();
            // Row 2 is mixes[1], the mix B.
            find<QListWidget>(dialog, "mix_list")->setCurrentRow(2);
            QCOMPARE(find<QLineEdit>(dialog, "mix_name")->text(), QStringLiteral("B"));
            QCOMPARE(count_box(dialog, "in10_jia")->value(), 100);
            // Saving under a new name adds a mix and leaves the picked one alone: B stays shuffled
            // while B2, at the end, is not.
            find<QLineEdit>(dialog, "mix_name")->setText(QStringLiteral("B2"));
            find<QCheckBox>(dialog, "mix_shuffled")->setChecked(false);
            find<QPushButton>(dialog, "mix_save")->click();
            QVERIFY(!dialog.isVisible());
        }
        QCOMPARE(mixes.size(), std::size_t{3});
        QCOMPARE(mixes[1].name, std::string("B"));
        QVERIFY(mixes[1].shuffled);
        QCOMPARE(mixes[2].name, std::string("B2"));
        QVERIFY(!mixes[2].shuffled);

        MixEditorDialog dialog(mixes, store);
        dialog.show();
        auto* list = find<QListWidget>(dialog, "mix_list");
        list->setCurrentRow(1);
        // Asked first, with "删除" and "取消" and nothing else; "取消" keeps it.
        const auto answer = [](const QString& button) {
            // Queued before the delete button is clicked, because that click does not return until
            // the question is answered. The timer fires inside the message box's own event loop.
            QTimer::singleShot(0, [button] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box != nullptr);
                QVERIFY(box->text().contains(QStringLiteral("A")));
                QStringList texts;
                for (QAbstractButton* b : box->buttons()) texts << b->text();
                // The order of the buttons depends on the platform's style, so the texts are
                // sorted before they are compared.
                texts.sort();
                QCOMPARE(texts, QStringList({QStringLiteral("删除"), QStringLiteral("取消")}));
                // Escape must mean keeping the mix.
                QCOMPARE(box->escapeButton()->text(), QStringLiteral("取消"));
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == button) b->click();
            });
        };
        answer(QStringLiteral("取消"));
        find<QPushButton>(dialog, "mix_delete")->click();
        QCOMPARE(mixes.size(), std::size_t{3});
        answer(QStringLiteral("删除"));
        find<QPushButton>(dialog, "mix_delete")->click();
        QCOMPARE(mixes.size(), std::size_t{2});
        // With A gone, B moves up to index 0. The list then has three rows: the one for a new mix,
        // B and B2.
        QCOMPARE(mixes[0].name, std::string("B"));
        QCOMPARE(list->count(), 3);
        // The deleted mix must not stay in the fields, so the editor goes back to the empty new
        // mix and remains open.
        QCOMPARE(list->currentRow(), 0);
        QVERIFY(find<QLineEdit>(dialog, "mix_name")->text().isEmpty());
        QVERIFY(dialog.isVisible());
    }

    void a_mix_made_in_the_window_is_saved_pressed_and_written();

    void says_when_the_page_is_full() {
        std::vector<Mix> mixes;
        // The number makes each name different, so the page is filled without duplicates.
        for (std::size_t i = 0; i < kMaxMixes; ++i)
            mixes.push_back(mix_of(std::to_string(i) + "号"));
        MemoryStore store;
        MixEditorDialog dialog(mixes, store);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* notice = find<QLabel>(dialog, "mix_notice");
        // The notice is there as soon as the dialog opens, before anything is typed or clicked.
        QVERIFY(notice->isVisible());
        QVERIFY2(notice->text().contains(QStringLiteral("30")), qPrintable(notice->text()));
        check_texts_fit(dialog);
    }
};

// The whole way in the window: "编辑组合…" on the third page opens the
// editor, a mix is made and saved, its button appears and makes its workbook.
void MixEditorTest::a_mix_made_in_the_window_is_saved_pressed_and_written() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray old_home = qgetenv("HOME");
    const QByteArray old_config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // A set XDG_CONFIG_HOME would take precedence over the .config folder under HOME, and the
    // mixes would be written outside the temporary folder.
    qunsetenv("XDG_CONFIG_HOME");
    // A failed check returns early from the test, so the environment is put back by a guard. It
    // runs before `home` is removed, as locals are destroyed in reverse order.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", old_home);
        if (old_config.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", old_config);
    });
    QVERIFY(ensure_output_folder().ok());

    ProgramState state;
    XlsxSpreadsheet spreadsheet;
    UnusedPrinter printer;
    SystemRandomSource random;
    // The path is asked for only after HOME has been changed, so that it points into the temporary
    // folder.
    MixStoreFile store(mixes_file());
    std::unique_ptr<MainWindow> window =
        build_window(state, {spreadsheet, printer, random, nullptr, &store});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTest::mouseClick(window->findChild<QWidget*>(QStringLiteral("yemian3")), Qt::LeftButton);

    // The editor is modal: it is filled in and saved once it shows.
    bool filled = false;
    // Must be set up before the click below, which returns only when the editor has closed.
    when_modal([&](QWidget* modal) {
        auto* dialog = qobject_cast<MixEditorDialog*>(modal);
        // If some other modal widget shows, `filled` stays false and the check after the click
        // fails.
        if (dialog == nullptr) return;
        find<QLineEdit>(*dialog, "mix_name")->setText(QStringLiteral("周五复习"));
        // 30 + 20 = 50, a standard total. The two types can be told apart by their sums when the
        // workbook is read back.
        count_box(*dialog, "in10_jia")->setValue(30);
        count_box(*dialog, "in20_jinweijia")->setValue(20);
        find<QCheckBox>(*dialog, "mix_shuffled")->setChecked(false);
        filled = true;
        // Return saves and closes the editor, which lets the click on its button return.
        QTest::keyClick(find<QLineEdit>(*dialog, "mix_name"), Qt::Key_Return);
    });
    QTest::mouseClick(window->findChild<QWidget*>(QStringLiteral("b_bianji_zuhe")), Qt::LeftButton);
    QVERIFY(filled);
    QCOMPARE(state.mixes.size(), std::size_t{1});
    QVERIFY(QFile::exists(home.path() + QStringLiteral("/.config/tovimo/mixes.json")));
    auto* button = window->findChild<QPushButton*>(QStringLiteral("b_zuhe1"));
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("周五复习"));

    // The spy is connected before the click, so a command that finishes during the click is
    // counted too.
    QSignalSpy finished(window.get(), &MainWindow::command_finished);
    QTest::mouseClick(button, Qt::LeftButton);
    // The count is looked at first, because wait() only notices signals that arrive after it is
    // called.
    QVERIFY(finished.count() == 1 || finished.wait(60000));
    // The file is named after the mix and its total, 周五复习 and 50. workbook_file() turns the C:/
    // path shown to the user into the real one.
    const QString file = QString::fromStdString(workbook_file("C:/数学题/周五复习50题").string());
    QVERIFY2(QFile::exists(file), qPrintable(file));
    const QJsonArray sheets = read_sheets(file);
    QCOMPARE(sheets.size(), 1);
    const QJsonArray cells = sheets[0].toArray();
    QVERIFY(cells.contains(QStringLiteral("周五复习")));
    // The counts of the editor: thirty sums within 10, twenty with carrying.
    const QRegularExpression problem(QStringLiteral("^(\\d+) \\+ (\\d+) = $"));
    int within_ten = 0;
    int carrying = 0;
    for (const QJsonValue& cell : cells) {
        const auto m = problem.match(cell.toString());
        if (!m.hasMatch()) continue;
        const int a = m.captured(1).toInt();
        const int b = m.captured(2).toInt();
        // "3 + 4 = " gives 7 and counts as within ten; "8 + 5 = " gives 13 from two single digits
        // and counts as carrying. No problem can count as both, since one needs a sum up to 10 and
        // the other a sum above it.
        if (a + b <= 10) ++within_ten;
        if (a < 10 && b < 10 && a + b > 10) ++carrying;
    }
    QCOMPARE(within_ten, 30);
    QCOMPARE(carrying, 20);
    // The window goes while the store, the spreadsheet and the temporary HOME it works with are
    // still there.
    window.reset();
}

QTEST_MAIN(MixEditorTest)
#include "mix_editor_test.moc"
