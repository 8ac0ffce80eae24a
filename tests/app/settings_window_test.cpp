// The window remembers: a first start shows the defaults, a choice made comes
// back at the next start, a damaged settings file is said once in place of
// the about text, and a configuration folder that cannot be written is said
// when a choice is made. Runs as an unprivileged user, so a read-only folder
// really is read-only.
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/startup.hpp"
#include "platform/random_source.hpp"
#include "platform/settings_file.hpp"
#include "tests/fake_printers.hpp"
#include "tests/fakes.hpp"

using namespace tovimo;

namespace {

// The check and radio buttons a teacher's choices show, as a first start has them.
struct Shown {
    const char* widget;
    bool checked;
};
// Both the first-start test and the next-start test measure against this table, so a changed
// default is edited here once. The names are Qt object names, and a name that matches no button
// fails the first-start test by name.
constexpr Shown kFirstStart[] = {
    {"yemian1", true}, {"yemian2", false}, {"yemian3", false}, {"rdb1", true},
    {"rdb40", false},  {"chu_0", true},    {"chuti_50", false}, {"daan", false},
    {"buchongfu", false}, {"pdf", false}};

}  // namespace

class SettingsWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs init and cleanup around every test function and again for every data row, so no
    // row sees a settings file left by another.
    void init();
    void cleanup();
    void a_first_start_shows_the_defaults();
    void a_choice_made_comes_back_at_the_next_start_data();
    void a_choice_made_comes_back_at_the_next_start();
    void a_damaged_file_is_said_once_and_the_window_starts_from_the_defaults();
    void a_config_folder_that_cannot_be_written_is_said_when_a_choice_is_made();

  private:
    // The window is given the caller's state and the address of its settings. Each test therefore
    // declares those two before the window, so that the window is destroyed first.
    std::unique_ptr<MainWindow> start(ProgramState& state, SettingsFile& settings) {
        return build_window(state, {spreadsheet_, printer_, random_, nullptr, nullptr, &settings});
    }
    // Gives null when no button has that object name; only the first-start test checks for it, the
    // others use the result directly.
    static QAbstractButton* button(MainWindow& window, const char* name) {
        return window.findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    static QString t1_of(MainWindow& window) {
        return window.findChild<QPlainTextEdit*>(QStringLiteral("t1"))->toPlainText();
    }

    std::unique_ptr<QTemporaryDir> scratch_;
    QString config_;
    tovimo::testing::AgreeableSpreadsheet spreadsheet_;
    tovimo::testing::CountingPrinter printer_;
    SystemRandomSource random_;
};

void SettingsWindowTest::init() {
    scratch_ = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch_->isValid());
    // Must be in the environment before a test calls settings_file(), so that the path falls
    // inside the scratch folder.
    config_ = scratch_->filePath(QStringLiteral("config"));
    QVERIFY(QDir().mkpath(config_));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_));
    qputenv("HOME", QFile::encodeName(scratch_->path()));
}

// Entries of a read-only folder cannot be deleted, so write access comes back before the scratch
// folder is removed. In tests that never made the folder the call merely returns false, which is
// ignored.
void SettingsWindowTest::cleanup() {
    QFile::setPermissions(config_ + QStringLiteral("/tovimo"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qunsetenv("XDG_CONFIG_HOME");
    scratch_.reset();
}

void SettingsWindowTest::a_first_start_shows_the_defaults() {
    SettingsFile settings(settings_file());
    ProgramState state;
    auto window = start(state, settings);
    for (const Shown& shown : kFirstStart) {
        QAbstractButton* b = button(*window, shown.widget);
        QVERIFY2(b != nullptr, shown.widget);
        QVERIFY2(b->isChecked() == shown.checked, shown.widget);
    }
    QCOMPARE(t1_of(*window).toStdString(), std::string(kAboutText));
    QCOMPARE(state.tishu, 100);
    // Merely opening the window must not write a settings file.
    QVERIFY(!QFile::exists(QString::fromStdString(settings_file().string())));
}

void SettingsWindowTest::a_choice_made_comes_back_at_the_next_start_data() {
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QStringList>("flipped");  // shown otherwise than at a first start
    QTest::addColumn<int>("tishu");
    const auto row = [](const char* name, const char* clicked, QStringList flipped, int tishu) {
        QTest::newRow(name) << QString::fromLatin1(clicked) << flipped << tishu;
    };
    // Choosing one page button also releases yemian1, the default, so two buttons differ from the
    // first start.
    row("the third page", "yemian3", {"yemian3", "yemian1"}, 100);
    row("the second page", "yemian2", {"yemian2", "yemian1"}, 100);
    row("40 sheets", "rdb40", {"rdb40", "rdb1"}, 100);
    row("chu_0 off", "chu_0", {"chu_0"}, 100);
    row("50 problems", "chuti_50", {"chuti_50"}, 50);
    row("answer key", "daan", {"daan"}, 100);
    row("no repeats", "buchongfu", {"buchongfu"}, 100);
    row("pdf", "pdf", {"pdf"}, 100);
}

void SettingsWindowTest::a_choice_made_comes_back_at_the_next_start() {
    QFETCH(QString, clicked);
    QFETCH(QStringList, flipped);
    QFETCH(int, tishu);
    {
        // This scope ends the first run completely: window, state and settings object are gone
        // before the second start, leaving the file as the only carrier of the choice.
        SettingsFile settings(settings_file());
        ProgramState state;
        auto window = start(state, settings);
        button(*window, clicked.toLatin1().constData())->click();
    }
    SettingsFile settings(settings_file());
    ProgramState state;
    auto window = start(state, settings);
    for (const Shown& shown : kFirstStart) {
        // The inequality acts as exclusive or: a listed button must show the opposite of its
        // default. For "the third page", yemian1 gives true != true, so off; yemian3 gives false
        // != true, so on; yemian2 gives false != false, so off.
        const bool expected = shown.checked != flipped.contains(QLatin1String(shown.widget));
        QVERIFY2(button(*window, shown.widget)->isChecked() == expected, shown.widget);
    }
    QCOMPARE(state.tishu, tishu);
    QCOMPARE(t1_of(*window).toStdString(), std::string(kAboutText));
}

void SettingsWindowTest::a_damaged_file_is_said_once_and_the_window_starts_from_the_defaults() {
    QVERIFY(QDir().mkpath(config_ + QStringLiteral("/tovimo")));
    QFile damaged(QString::fromStdString(settings_file().string()));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // Cut off in the middle of a key. The 40 before the cut is still legible, yet rdb1 must be
    // checked below, so nothing is salvaged from a broken file.
    damaged.write("{\"zhangshu\": 40, \"pd");
    damaged.close();
    // Two starts over the same folder: the first must name the damaged copy in t1, the second must
    // show exactly the about text.
    for (bool first : {true, false}) {
        SettingsFile settings(settings_file());
        ProgramState state;
        auto window = start(state, settings);
        QVERIFY(button(*window, "rdb1")->isChecked());
        const QString t1 = t1_of(*window);
        QCOMPARE(t1.contains(QStringLiteral("settings.json.damaged-")), first);
        QCOMPARE(t1 == QString::fromUtf8(kAboutText.data(), kAboutText.size()), !first);
        // Three pieces mean at most two line breaks, which keeps the notice short.
        QVERIFY(t1.split(QLatin1Char('\n')).size() <= 3);
    }
}

void SettingsWindowTest::a_config_folder_that_cannot_be_written_is_said_when_a_choice_is_made() {
    if (geteuid() == 0) QSKIP("root writes a read-only folder; the test command runs as nobody");
    const QString folder = config_ + QStringLiteral("/tovimo");
    QVERIFY(QDir().mkpath(folder));
    // Read and execute still let the folder be entered and listed, but no file can be created in
    // it.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    SettingsFile settings(settings_file());
    ProgramState state;
    auto window = start(state, settings);
    button(*window, "daan")->click();
    const QString t1 = t1_of(*window);
    QVERIFY2(t1.startsWith(QStringLiteral("设置没有保存：无法保存 ")), qPrintable(t1));
    QVERIFY(t1.contains(QStringLiteral("下次启动时从默认设置开始")));
    QVERIFY(state.var_daan.get() == 1);  // the choice holds for this run
}

// Supplies main with the application object that widgets need. The moc include follows because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(SettingsWindowTest)
#include "settings_window_test.moc"
