// Start-up for real: the icon beside a user's files in the working folder, a working folder the
// program may not write to, an output folder that cannot be made or has a file
// in its place, the program itself reaching its event loop, and a second start
// while it runs. Runs as an unprivileged user, so a read-only folder really is
// read-only.

#include "app/startup.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <memory>

#include "app/icon_data.hpp"
#include "core/folder_messages.hpp"
#include "platform/mix_store_file.hpp"
#include "platform/random_source.hpp"
#include "platform/single_instance.hpp"
#include "platform/xlsx_spreadsheet.hpp"
#include "worksheet/generate.hpp"

using namespace tovimo;

namespace {

class UnusedPrinter : public WorkbookPrinter {
  public:
    PrintOutcome print(const PrintJob&) override {
        return {false, Status::failure("not in this test"), {}};
    }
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

// tovimo-generate: beside the copied program, else the build's.
QString generate_executable() {
    const QString beside =
        QFileInfo(tovimo_executable()).dir().filePath(QStringLiteral("tovimo-generate"));
    return QFile::exists(beside) ? beside : QStringLiteral(TOVIMO_GENERATE);
}

// Whether a running copy listens on `socket` (a knock, which only brings its
// window to the front).
bool answers(const QString& socket) {
    QLocalSocket probe;
    probe.connectToServer(socket);
    return probe.waitForConnected(200);
}

// The account's home folder, as the password database gives it.
QString account_home() {
    const struct passwd* entry = ::getpwuid(::geteuid());
    return entry != nullptr ? QString::fromLocal8Bit(entry->pw_dir) : QString();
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
    void a_file_in_place_of_the_output_folder_is_said_until_it_is_moved();
    void second_start_brings_the_minimised_window_forward_and_ends();
    void start_after_a_crash_runs_data();
    void start_after_a_crash_runs();
    void a_lock_file_never_stops_start_up_data();
    void a_lock_file_never_stops_start_up();
    void without_a_session_runtime_folder_the_folder_is_the_users_own();
    void a_deleted_working_folder_never_crashes_data();
    void a_deleted_working_folder_never_crashes();
    void saved_mixes_are_read_and_a_damaged_file_is_said_once();
    void files_a_killed_generation_hid_come_back_at_start();

  private:
    std::unique_ptr<MainWindow> build(ProgramState& state) {
        return build_window(state, {spreadsheet_, printer_, random_});
    }

    // The program started as the user would, with the test's HOME and runtime folder.
    static void start_program(QProcess& program) {
        program.setWorkingDirectory(QDir::tempPath());
        program.setProgram(tovimo_executable());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start();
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
    // The user's runtime folder, where the running copy keeps its lock: the
    // test's own, never the machine's.
    const QString run = folder_of("run", *scratch_);
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
    // The user's state folder, where the running copy keeps its lock and socket.
    const QString state = folder_of("state", *scratch_);
    QFile::setPermissions(state, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
}

// The program's own state folder, made as the program makes it.
QString lock_folder() {
    const QString folder = QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME")) +
                           QStringLiteral("/tovimo");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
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
    QTRY_VERIFY_WITH_TIMEOUT(QDir(home + QStringLiteral("/数学题")).exists(), 30000);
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
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(scratch_->path());
    program.start(tovimo_executable());
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY(program.exitCode() != 0);
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(error.contains(home + QStringLiteral("/数学题")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("有同名的文件挡住了文件夹")), qPrintable(error));
}

// A teacher's file named 数学题 where the folder should be: start-up says so in
// t1, each generation says the same cause, and once the file is moved away the
// next press makes the folder and the workbook without a restart.
void StartupTest::a_file_in_place_of_the_output_folder_is_said_until_it_is_moved() {
    const QString folder = QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/数学题");
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("a teacher's notes");
    blocker.close();

    ProgramState state;
    auto window = build(state);
    auto* t1 = window->findChild<QPlainTextEdit*>(QStringLiteral("t1"));
    QVERIFY(t1 != nullptr);
    QCOMPARE(t1->toPlainText().toStdString(), folder_blocked_notice("C:/数学题"));

    auto* button = window->findChild<QPushButton*>(QStringLiteral("b_in10_jia"));
    QVERIFY(button != nullptr);
    QSignalSpy finished(window.get(), &MainWindow::command_finished);
    button->click();
    QVERIFY(finished.wait(20000));
    QCOMPARE(t1->toPlainText().toStdString(), "生成失败：" + folder_blocked_reason("C:/数学题"));
    QVERIFY(state.readyfor_print.empty());
    QVERIFY(blocker.open(QIODevice::ReadOnly));
    QCOMPARE(blocker.readAll(), QByteArray("a teacher's notes"));
    blocker.close();

    QVERIFY(blocker.rename(folder + QStringLiteral(".txt")));
    button->click();
    QVERIFY(finished.wait(20000));
    const std::string stem = "C:/数学题/10以内加法100题";
    QCOMPARE(t1->toPlainText().toStdString(), confirmation_line(stem));
    QVERIFY(QFile::exists(folder + QStringLiteral("/10以内加法100题.xlsx")));
}

// The mixes saved last time become the window's; a damaged file is put
// aside and said in t1, and the next start finds nothing to say.
void StartupTest::saved_mixes_are_read_and_a_damaged_file_is_said_once() {
    const QString config = folder_of("config", *scratch_);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    MixStoreFile store(mixes_file());
    QVERIFY(store.save({{"周测", {{"in10_jia", 80}, {"in20_jia", 20}}, true}}).ok());
    {
        ProgramState state;
        auto window = build_window(state, {spreadsheet_, printer_, random_, nullptr, &store});
        QCOMPARE(state.mixes.size(), std::size_t{1});
        QCOMPARE(state.mixes[0].name, std::string("周测"));
        auto* t1 = window->findChild<QPlainTextEdit*>(QStringLiteral("t1"));
        QCOMPARE(t1->toPlainText().toStdString(), std::string(kAboutText));
    }
    QFile damaged(config + QStringLiteral("/tovimo/mixes.json"));
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("{ \"mixes\": [");
    damaged.close();
    for (bool first : {true, false}) {
        ProgramState state;
        auto window = build_window(state, {spreadsheet_, printer_, random_, nullptr, &store});
        QVERIFY(state.mixes.empty());
        const QString t1 = window->findChild<QPlainTextEdit*>(QStringLiteral("t1"))->toPlainText();
        QCOMPARE(t1.contains(QStringLiteral("mixes.json.damaged-")), first);
    }
    qunsetenv("XDG_CONFIG_HOME");
}

// A generation ended by KILL before its workbook stood left the earlier
// workbook and key hidden and its new workbook staged: the start puts them
// back, removes the staged one and says so in one line of the status box.
void StartupTest::files_a_killed_generation_hid_come_back_at_start() {
    const QString folder = QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/数学题");
    QVERIFY(QDir().mkpath(folder));
    for (const char* name : {".~10以内加法100题.xlsx", ".~10以内加法100题答案.xlsx",
                             ".~new~10以内加法100题.xlsx"}) {
        QFile file(folder + QLatin1Char('/') + QString::fromUtf8(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(name);
    }
    ProgramState state;
    auto window = build(state);
    const QString t1 = window->findChild<QPlainTextEdit*>(QStringLiteral("t1"))->toPlainText();
    QVERIFY2(t1.startsWith(QStringLiteral("上次生成没有做完，原来的文件已放回原处：")), qPrintable(t1));
    QVERIFY2(t1.endsWith(QStringLiteral(" 等 2 个文件")), qPrintable(t1));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{QStringLiteral("10以内加法100题.xlsx"),
                          QStringLiteral("10以内加法100题答案.xlsx")}));
    QFile workbook(folder + QStringLiteral("/10以内加法100题.xlsx"));
    QVERIFY(workbook.open(QIODevice::ReadOnly));
    QCOMPARE(workbook.readAll(), QByteArray(".~10以内加法100题.xlsx"));
}

// The first copy is this test's window, minimised; the program started again
// knocks, the window comes back restored and active, and the second start ends
// having made nothing (not even the output folder). It gives up knocking after
// 4 s; the bound below also allows for a busy machine starting it slowly.
void StartupTest::second_start_brings_the_minimised_window_forward_and_ends() {
    SingleInstance first(QStringLiteral("tovimo"));
    QVERIFY(first.first());
    ProgramState state;
    auto window = build(state);
    QVERIFY(first.listen([w = window.get()] { bring_to_front(*w); }));
    window->show();
    window->showMinimized();
    QTRY_VERIFY(window->isMinimized());

    QProcess second;
    QElapsedTimer clock;
    clock.start();
    start_program(second);
    QVERIFY(second.waitForFinished(30000));
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_VERIFY(!window->isMinimized());
    QTRY_VERIFY(window->isActiveWindow());
    QVERIFY(window->isVisible());
    QVERIFY2(!QDir(QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/数学题")).exists(),
             "the second start made the output folder");
}

void StartupTest::start_after_a_crash_runs_data() {
    QTest::addColumn<bool>("other_user");  // the next start under another user's runtime folder
    QTest::newRow("after a crash, the lock and socket left behind") << false;
    QTest::newRow("another user while it runs") << true;
}

// A copy that was killed leaves its lock file and socket; the next start takes
// them over and runs, and a start after that knocks on it. Another user has a
// state folder of their own and runs their own copy meanwhile.
void StartupTest::start_after_a_crash_runs() {
    QFETCH(bool, other_user);
    const QString run = lock_folder();
    QProcess crashed;
    start_program(crashed);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(run + QStringLiteral("/tovimo.socket")), 30000);
    if (!other_user) {
        crashed.kill();
        QVERIFY(crashed.waitForFinished(30000));
        QVERIFY(QFile::exists(run + QStringLiteral("/tovimo.lock")));
    } else {
        const QString other = folder_of("state-other", *scratch_);
        QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_STATE_HOME", QFile::encodeName(other));
    }

    QProcess next;
    start_program(next);
    // Running once it answers on its socket (a crashed copy's socket file
    // answers no one); not ended meanwhile.
    const QString socket = lock_folder() + QStringLiteral("/tovimo.socket");
    QVERIFY(next.waitForStarted(30000));
    QTRY_VERIFY_WITH_TIMEOUT(next.state() != QProcess::Running || answers(socket), 30000);
    QVERIFY2(next.state() == QProcess::Running, "the next start ended instead of running");

    QProcess later;
    start_program(later);
    QVERIFY(later.waitForFinished(30000));
    QCOMPARE(later.exitCode(), 0);
    QCOMPARE(next.state(), QProcess::Running);

    for (QProcess* program : {&next, &crashed}) {
        if (program->state() == QProcess::NotRunning) continue;
        program->terminate();
        QVERIFY(program->waitForFinished(10000));
    }
}

void StartupTest::a_lock_file_never_stops_start_up_data() {
    QTest::addColumn<QString>("lock");  // what stands at tovimo.lock in the runtime folder
    QTest::addColumn<bool>("aside");    // put aside as tovimo.lock.aside, said on stderr
    QTest::newRow("empty") << QStringLiteral("empty") << false;
    QTest::newRow("garbage") << QStringLiteral("garbage") << false;
    QTest::newRow("a link to a user's file") << QStringLiteral("link") << true;
    QTest::newRow("a dangling link") << QStringLiteral("dangling") << true;
    QTest::newRow("a folder") << QStringLiteral("folder") << true;
    QTest::newRow("a FIFO") << QStringLiteral("fifo") << true;
}

// Whatever stands at the lock's name, the program starts and its window
// opens (it listens for a second start only once the window is built): what
// a lock is made of does not matter, what is not a regular file is put aside
// and said on stderr, nothing is followed and nothing is waited on.
void StartupTest::a_lock_file_never_stops_start_up() {
    QFETCH(QString, lock);
    QFETCH(bool, aside);
    const QString run = lock_folder();
    const QString path = run + QStringLiteral("/tovimo.lock");
    const QString users_file = scratch_->filePath(QStringLiteral("notes.txt"));
    const QByteArray users_text = "a user's own notes";
    {
        QFile notes(users_file);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write(users_text);
    }
    if (lock == QLatin1String("empty") || lock == QLatin1String("garbage")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (lock == QLatin1String("garbage")) file.write("\x01\xff not a lock\n-1\n");
    } else if (lock == QLatin1String("link")) {
        QVERIFY(QFile::link(users_file, path));
    } else if (lock == QLatin1String("dangling")) {
        QVERIFY(QFile::link(scratch_->filePath(QStringLiteral("gone")), path));
    } else if (lock == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }

    QProcess program;
    program.setWorkingDirectory(QDir::tempPath());
    program.setProgram(tovimo_executable());
    program.start();
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(run + QStringLiteral("/tovimo.socket")), 30000);
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(30000));
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());

    QCOMPARE(error.contains(QStringLiteral("锁文件")), aside);
    if (aside) QVERIFY2(error.contains(path), qPrintable(error));
    QCOMPARE(QFileInfo::exists(path + QStringLiteral(".aside")) ||
                 QFileInfo(path + QStringLiteral(".aside")).isSymLink(),
             aside);
    QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
    QFile notes(users_file);
    QVERIFY(notes.open(QIODevice::ReadOnly));
    QCOMPARE(notes.readAll(), users_text);
}

// One window, whether a start has XDG_RUNTIME_DIR (a desktop session) or not
// (a terminal): the lock is in the user's state folder, made 0700 and owned
// by the user. A lock in the session's runtime folder is not looked at.
void StartupTest::without_a_session_runtime_folder_the_folder_is_the_users_own() {
    const QString run = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    QFile stray(run + QStringLiteral("/tovimo.lock"));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.close();

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // Without one, Qt makes a runtime folder of its own in the temporary
    // folder: the test's, so that none stays behind under /tmp.
    const QString temporary = run + QStringLiteral("/tmp");
    QVERIFY(QDir().mkpath(temporary));
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    program.setProcessEnvironment(environment);
    start_program(program);
    const QString own = QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME")) + QStringLiteral("/tovimo");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(own + QStringLiteral("/tovimo.socket")), 30000);
    QCOMPARE(program.state(), QProcess::Running);
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(own).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(st.st_mode & 0777, 0700u);
    QCOMPARE(st.st_uid, ::geteuid());

    // A start from the desktop, with the runtime folder set, knocks and ends.
    QProcess second;
    start_program(second);
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(30000));
}

void StartupTest::a_deleted_working_folder_never_crashes_data() {
    QTest::addColumn<bool>("window");    // the window, else tovimo-generate
    QTest::addColumn<bool>("home_set");  // HOME set, else unset
    QTest::newRow("window, HOME set") << true << true;
    QTest::newRow("window, HOME unset") << true << false;
    QTest::newRow("tovimo-generate, HOME set") << false << true;
    QTest::newRow("tovimo-generate, HOME unset") << false << false;
}

// Started in a working folder that has since been deleted, with or without
// HOME: neither program ends in an unhandled exception. Without HOME the
// output folder is the account's (the password database's), and that is
// where the message says it is. The unprivileged runner's account has a
// home that does not exist, so nothing is made there.
void StartupTest::a_deleted_working_folder_never_crashes() {
    QFETCH(bool, window);
    QFETCH(bool, home_set);
    const QString home = home_set ? QString::fromLocal8Bit(qgetenv("HOME")) : account_home();
    if (!home_set && QFileInfo(home).isWritable())
        QSKIP("the account's home is writable: the test would write into it");
    const QString gone = scratch_->filePath(QStringLiteral("gone"));

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!home_set) environment.remove(QStringLiteral("HOME"));
    program.setProcessEnvironment(environment);
    // The shell deletes its working folder and then becomes the program.
    program.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("mkdir \"$1\" && cd \"$1\" && rmdir \"$1\" && exec \"$2\" $3"),
                   QStringLiteral("sh"), gone, window ? tovimo_executable() : generate_executable(),
                   window ? QString() : QStringLiteral("in10_jia")});
    QVERIFY(program.waitForStarted());
    const QString folder = home + QStringLiteral("/数学题");
    if (window && home_set) {
        const QString run = lock_folder();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(run + QStringLiteral("/tovimo.socket")), 30000);
        QCOMPARE(program.state(), QProcess::Running);
        QVERIFY(QFileInfo(folder).isDir());
        program.terminate();
        QVERIFY(program.waitForFinished(30000));
        return;
    }
    QVERIFY(program.waitForFinished(60000));
    const QString output =
        QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    if (home_set) {
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(QFile::exists(folder + QStringLiteral("/10以内加法100题.xlsx")));
    } else {
        // Where the status says: the account's home, which cannot be written.
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(output.contains(folder), qPrintable(output));
    }
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
