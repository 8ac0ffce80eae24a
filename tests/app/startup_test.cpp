// Start-up for real: the icon beside a user's files in the working folder, a working folder the
// program may not write to, an output folder that cannot be made, and the
// program itself reaching its event loop. Runs as an unprivileged user, so a
// read-only folder really is read-only.

#include "app/startup.hpp"

#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <memory>

#include "app/icon_data.hpp"
#include "platform/random_source.hpp"
#include "platform/xlsx_spreadsheet.hpp"

using namespace tovimo;

namespace {

class UnusedPrinter : public WorkbookPrinter {
  public:
    Status start_application() override { return Status::failure("not in this test"); }
    Status open_workbook(std::string_view) override { return Status::success(); }
    Status print_out() override { return Status::success(); }
    Status close_workbook() override { return Status::success(); }
    Status quit() override { return Status::success(); }
};

template <class T>
T read_le(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

// The program under test: the copy the unprivileged runner made, else the build's.
QString tovimo_executable() {
    const QByteArray copied = qgetenv("TOVIMO_EXECUTABLE");
    return copied.isEmpty() ? QStringLiteral(TOVIMO_EXECUTABLE) : QString::fromLocal8Bit(copied);
}

QString folder_of(const char* leaf, const QTemporaryDir& parent) {
    const QString path = parent.filePath(QLatin1String(leaf));
    QDir().mkpath(path);
    return path;
}

bool make_read_only(const QString& path) {
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void icon_data_is_a_32_pixel_24_bit_icon();
    void window_gets_the_icon_and_a_users_file_survives_data();
    void window_gets_the_icon_and_a_users_file_survives();
    void read_only_working_folder_still_reaches_the_event_loop();
    void program_runs_from_a_read_only_working_folder();
    void program_reports_an_output_folder_it_cannot_create();

  private:
    std::unique_ptr<MainWindow> build(ProgramState& state) {
        return build_window(state, {spreadsheet_, printer_, random_});
    }

    std::unique_ptr<QTemporaryDir> scratch_;
    XlsxSpreadsheet spreadsheet_;
    UnusedPrinter printer_;
    SystemRandomSource random_;
};

void StartupTest::initTestCase() {
    // As root every folder is writable and the read-only cases would prove
    // nothing: the test command runs this binary as an unprivileged user.
    QVERIFY2(geteuid() != 0, "run as an unprivileged user (the test command uses setpriv)");
}

void StartupTest::init() {
    scratch_ = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch_->isValid());
    qputenv("HOME", QFile::encodeName(folder_of("home", *scratch_)));
}

void StartupTest::cleanup() {
    QDir::setCurrent(QDir::tempPath());
    // Writable again, so the scratch folder can be removed.
    for (const QString& leaf :
         QDir(scratch_->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile::setPermissions(scratch_->filePath(leaf),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    scratch_.reset();
}

void StartupTest::icon_data_is_a_32_pixel_24_bit_icon() {
    QCOMPARE(img1.size(), std::size_t{4352});
    const QByteArray raw(img1.data(), static_cast<qsizetype>(img1.size()));
    const auto decoded =
        QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
    QVERIFY(decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok);
    const QByteArray& ico = decoded.decoded;
    QCOMPARE(ico.size(), 3262);

    // Icon directory: reserved, type 1 (icon), one entry.
    QCOMPARE(read_le<quint16>(ico, 0), quint16{0});
    QCOMPARE(read_le<quint16>(ico, 2), quint16{1});
    QCOMPARE(read_le<quint16>(ico, 4), quint16{1});
    // The entry: 32 x 32, no palette, one plane, 24 bits, 3,240 bytes at 22.
    QCOMPARE(quint8(ico[6]), quint8{32});
    QCOMPARE(quint8(ico[7]), quint8{32});
    QCOMPARE(quint8(ico[8]), quint8{0});
    QCOMPARE(read_le<quint16>(ico, 10), quint16{1});
    QCOMPARE(read_le<quint16>(ico, 12), quint16{24});
    QCOMPARE(read_le<quint32>(ico, 14), quint32{3240});
    QCOMPARE(read_le<quint32>(ico, 18), quint32{22});
    // The bitmap header: 40 bytes, 32 wide, height field 64 (colours and
    // mask), 24 bits, uncompressed; then 32 rows of 96 bytes and the mask.
    QCOMPARE(read_le<quint32>(ico, 22), quint32{40});
    QCOMPARE(read_le<qint32>(ico, 26), qint32{32});
    QCOMPARE(read_le<qint32>(ico, 30), qint32{64});
    QCOMPARE(read_le<quint16>(ico, 36), quint16{24});
    QCOMPARE(read_le<quint32>(ico, 38), quint32{0});
    QCOMPARE(22 + 40 + 32 * 96 + 32 * 4, 3262);

    const QImage image = QImage::fromData(ico, "ICO");
    QCOMPARE(image.size(), QSize(32, 32));
}

void StartupTest::window_gets_the_icon_and_a_users_file_survives_data() {
    QTest::addColumn<QString>("present");  // what stands at "tovimo.ico" in the working folder
    QTest::newRow("nothing") << QString();
    QTest::newRow("a user's own file") << QStringLiteral("file");
    QTest::newRow("a link to a user's file") << QStringLiteral("link");
}

// The icon comes from memory: a user's "tovimo.ico", or a link of that name
// pointing at another file, is neither followed, written nor removed.
void StartupTest::window_gets_the_icon_and_a_users_file_survives() {
    QFETCH(QString, present);
    const QString working = folder_of("work", *scratch_);
    const QString elsewhere = folder_of("elsewhere", *scratch_);
    QVERIFY(QDir::setCurrent(working));
    const QByteArray users_text = "a user's own notes, not an icon";
    const QString users_file = present == QLatin1String("link")
                                   ? elsewhere + QStringLiteral("/notes.txt")
                                   : working + QStringLiteral("/tovimo.ico");
    if (!present.isEmpty()) {
        QFile file(users_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(users_text);
        file.close();
    }
    if (present == QLatin1String("link"))
        QVERIFY(QFile::link(users_file, working + QStringLiteral("/tovimo.ico")));
    const QStringList before = QDir(working).entryList(QDir::AllEntries | QDir::System |
                                                       QDir::NoDotAndDotDot | QDir::Hidden);

    ProgramState state;
    auto window = build(state);
    QCOMPARE(window->windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
    QCOMPARE(QDir(working).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot |
                                     QDir::Hidden),
             before);
    if (!present.isEmpty()) {
        QFile file(users_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), users_text);
    }
}

void StartupTest::read_only_working_folder_still_reaches_the_event_loop() {
    const QString working = folder_of("read-only", *scratch_);
    QVERIFY(make_read_only(working));
    QVERIFY(QDir::setCurrent(working));
    QVERIFY2(!QFile(QStringLiteral("probe")).open(QIODevice::WriteOnly),
             "folder must be read-only");

    ProgramState state;
    auto window = build(state);
    QVERIFY(!window->windowIcon().isNull());  // loaded in memory, not from the folder
    QVERIFY(window->findChild<QWidget*>(QStringLiteral("b_daying")) != nullptr);
    window->show();
    bool ran = false;
    QTimer::singleShot(0, window.get(), [&] {
        ran = true;
        QCoreApplication::exit(7);
    });
    QCOMPARE(QCoreApplication::exec(), 7);
    QVERIFY(ran);
    QVERIFY(QDir(working).isEmpty());
}

void StartupTest::program_runs_from_a_read_only_working_folder() {
    const QString working = folder_of("read-only", *scratch_);
    QVERIFY(make_read_only(working));
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));

    QProcess program;
    program.setWorkingDirectory(working);
    program.setProgram(tovimo_executable());
    program.start();
    QVERIFY(program.waitForStarted());
    // The window is up once the output folder exists and the process is
    // still waiting for input a while later.
    QTRY_VERIFY_WITH_TIMEOUT(QDir(home + QStringLiteral("/数学题")).exists(), 10000);
    QVERIFY2(!program.waitForFinished(3000), program.readAllStandardError().constData());
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QVERIFY(QDir(working).isEmpty());
}

void StartupTest::program_reports_an_output_folder_it_cannot_create() {
    // "C:/" stands for HOME; with a file there, no folder can be made under it.
    const QString home = scratch_->filePath(QStringLiteral("not-a-folder"));
    QFile file(home);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));  // reasons in English
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(scratch_->path());
    program.start(tovimo_executable());
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY(program.exitCode() != 0);
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(error.contains(home + QStringLiteral("/数学题")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("Not a directory")), qPrintable(error));
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
