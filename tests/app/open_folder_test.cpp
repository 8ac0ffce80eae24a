// "打开文件夹": the button in its place with the real folder in its tooltip,
// the folder handed to xdg-open (a stand-in that only notes what it was given,
// so no file manager is left running), and t1's line when nothing can open it.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

#include "app/startup.hpp"
#include "platform/random_source.hpp"
#include "tests/fake_printers.hpp"
#include "tests/fakes.hpp"

using namespace tovimo;

// PATH is replaced once for the whole run, while HOME and the window are new for each test. The
// program state and the fakes are shared by the tests.
class OpenFolderTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void the_button_stands_right_of_the_banner_and_names_the_real_folder();
    void the_folder_goes_to_xdg_open();
    void a_folder_that_has_gone_is_made_again_first();
    void without_a_program_to_open_it_t1_says_so();
    void a_file_in_the_folders_place_is_said();

  private:
    // Looked up on each call, because init() builds a new window for every test.
    QPushButton* button() { return window_->findChild<QPushButton*>(QStringLiteral("b_dakai")); }
    QString t1() { return window_->findChild<QPlainTextEdit*>(QStringLiteral("t1"))->toPlainText(); }
    // The real folder behind the C:/数学题 that the messages show.
    QString folder() const { return home_->filePath(QStringLiteral("数学题")); }
    // The stand-in xdg-open, able to run or not.
    void stand_in_runs(bool runs) {
        // An earlier test's note is removed, so a note found later comes from this test's click.
        QFile::remove(noted_);
        QVERIFY(QFile::setPermissions(script_, QFile::ReadOwner | QFile::WriteOwner |
                                                   (runs ? QFile::ExeOwner : QFile::Permissions())));
    }

    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<QTemporaryDir> bin_;
    QByteArray old_home_, old_path_;
    QString script_, noted_;
    ProgramState state_;
    tovimo::testing::AgreeableSpreadsheet spreadsheet_;
    tovimo::testing::CountingPrinter printer_;
    SystemRandomSource random_;
    // Declared last, so it is destroyed before the state and the fakes it was built with.
    std::unique_ptr<MainWindow> window_;
};

// A stand-in xdg-open on PATH, alone there (no file manager of the
// machine's), that writes its arguments down. The toolkit looks for it once.
void OpenFolderTest::initTestCase() {
    bin_ = std::make_unique<QTemporaryDir>();
    old_path_ = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin_->path()));
    script_ = bin_->filePath(QStringLiteral("xdg-open"));
    noted_ = script_ + QStringLiteral(".noted");
    QFile file(script_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.noted.part\" && "
               "/bin/mv \"$0.noted.part\" \"$0.noted\"\n");
    file.close();
}

void OpenFolderTest::cleanupTestCase() {
    qputenv("PATH", old_path_);
    bin_.reset();
}

void OpenFolderTest::init() {
    home_ = std::make_unique<QTemporaryDir>();
    old_home_ = qgetenv("HOME");
    // HOME has to change before the window is built, as the tooltip names the folder under it.
    qputenv("HOME", QFile::encodeName(home_->path()));
    QVERIFY(QDir().mkpath(folder()));
    window_ = build_window(state_, {spreadsheet_, printer_, random_});
    window_->show();
}

void OpenFolderTest::cleanup() {
    // The window goes first, then HOME is put back, and only then is the folder deleted.
    window_.reset();
    qputenv("HOME", old_home_);
    home_.reset();
}

void OpenFolderTest::the_button_stands_right_of_the_banner_and_names_the_real_folder() {
    QPushButton* b = button();
    QVERIFY(b != nullptr);
    QCOMPARE(b->text(), QStringLiteral("打开文件夹"));
    QCOMPARE(b->pos(), QPoint(1030, 12));
    const QFontMetricsF metrics(b->font());
    // At least twelve digits wide, and wide enough for its own text.
    QVERIFY(b->width() >= 12 * metrics.horizontalAdvance(QLatin1Char('0')));
    QVERIFY(b->width() >= metrics.horizontalAdvance(b->text()));
    QVERIFY(b->geometry().right() < window_->width());
    QCOMPARE(b->toolTip(), QStringLiteral("打开 ") + folder());
}

void OpenFolderTest::the_folder_goes_to_xdg_open() {
    stand_in_runs(true);
    const QString before = t1();
    button()->click();
    // xdg-open runs as a separate process, so its note is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(noted_), 10000);
    QFile noted(noted_);
    QVERIFY(noted.open(QIODevice::ReadOnly));
    const QString argument = QString::fromUtf8(noted.readAll()).trimmed();
    // The folder is handed over as a URL; toLocalFile() undoes the encoding of its Chinese name.
    QCOMPARE(QUrl(argument).toLocalFile(), folder());
    QCOMPARE(t1(), before);  // nothing to say
}

void OpenFolderTest::a_folder_that_has_gone_is_made_again_first() {
    stand_in_runs(true);
    QVERIFY(QDir(folder()).removeRecursively());
    button()->click();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(noted_), 10000);
    // The note alone would not show that the folder exists again.
    QVERIFY(QFileInfo(folder()).isDir());
}

void OpenFolderTest::without_a_program_to_open_it_t1_says_so() {
    // The script stays on PATH but cannot be executed, so no program is found.
    stand_in_runs(false);
    button()->click();
    QCOMPARE(t1(), QStringLiteral("无法打开文件夹 C:/数学题：没有找到能打开文件夹的程序"));
}

void OpenFolderTest::a_file_in_the_folders_place_is_said() {
    stand_in_runs(true);
    QVERIFY(QDir(folder()).removeRecursively());
    // Opening and closing leaves an empty file under the folder's name, so the folder cannot be
    // made again.
    QFile blocker(folder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    button()->click();
    QVERIFY2(t1().startsWith(QStringLiteral("无法打开文件夹 C:/数学题：C:/数学题 不是文件夹")),
             qPrintable(t1()));
    // The refusal comes before anything is handed to xdg-open.
    QVERIFY(!QFile::exists(noted_));
}

QTEST_MAIN(OpenFolderTest)
#include "open_folder_test.moc"
