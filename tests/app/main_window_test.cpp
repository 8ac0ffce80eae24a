// The main window as a teacher meets it: every widget where it belongs, with
// its text, colours and size, the defaults after start-up, and what the
// controls do when they are clicked.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/startup.hpp"
#include "catalogue/catalogue.hpp"
#include "platform/cups_printer.hpp"
#include "platform/output_folder.hpp"
#include "platform/random_source.hpp"
#include "platform/xlsx_spreadsheet.hpp"
#include "tests/type_buttons.hpp"
#include "worksheet/text_fit.hpp"

using namespace tovimo;

namespace {

const QString kConfirmationHead = QStringLiteral("已生成文件 ");
const QString kConfirmationTail = QStringLiteral(" (保存在C盘数学题文件夹内)");

// A printer that records what it was asked to print and what the mouse
// cursor looked like meanwhile; it can be made to refuse.
class RecordingPrinter : public WorkbookPrinter {
  public:
    PrintOutcome print(const PrintJob& job) override {
        steps << QStringLiteral("print");
        opened =
            QString::fromUtf8(job.path_stem.data(), static_cast<qsizetype>(job.path_stem.size()));
        pages = job.pages.size();
        const QCursor* cursor = QApplication::overrideCursor();
        if (cursor == nullptr || cursor->shape() != Qt::WaitCursor) busy_throughout = false;
        while (hold_print) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (refuse) return {false, Status::failure("打印机不在"), {}};
        return {true, Status::success(), {}};
    }

    QStringList steps;
    QString opened;
    std::size_t pages = 0;
    bool refuse = false;
    bool busy_throughout = true;
    std::atomic<bool> hold_print = false;  // print waits while this is set
};

// The 34 type buttons in creation order: name, text, x, y, and whether it is
// one of the gray fill-in buttons.
using TypeButton = tovimo::testing::TypeButton;
const TypeButton kTypeButtons[] = {
    {"b_in10_jia", "10以内-加法", 10, 140, false},
    {"b_in10_jian", "10以内-减法", 10, 175, false},
    {"b_in10_jia_and_jian", "10以内-加法减法混合", 10, 210, false},
    {"b_in10_lianjia", "10以内-连续加法", 10, 245, false},
    {"b_in10_lianjian", "10以内-连续减法", 10, 280, false},
    {"b_in10_lianjia_and_lianjian", "10以内-连续加法连续减法混合", 10, 315, false},
    {"b_in10_lianjia_and_lianjian_ronghe", "10以内-连续加法连续减法融合", 10, 350, false},
    {"b_in20_bujinweijia", "20以内-不进位加法", 10, 385, false},
    {"b_in20_butuiweijian", "20以内-不退位减法", 10, 420, false},
    {"b_in20_bujinweijia_and_butuiweijian", "20以内-不进位加法不退位减法混合", 10, 455, false},
    {"b_in20_jinweijia", "20以内-进位加法", 10, 490, false},
    {"b_in20_tuiweijian", "20以内-退位减法", 10, 525, false},
    {"b_in20_jinweijia_and_tuiweijian", "20以内-进位加法退位减法混合", 230, 140, false},
    {"b_in20_jia", "20以内-加法", 230, 175, false},
    {"b_in20_jian", "20以内-减法", 230, 210, false},
    {"b_in20_jia_and_jian", "20以内-加法减法混合", 230, 245, false},
    {"b_in20_lianjia", "20以内-连续加法", 230, 280, false},
    {"b_in20_lianjian", "20以内-连续减法", 230, 315, false},
    {"b_in20_lianjia_and_lianjian", "20以内-连续加法连续减法混合", 230, 350, false},
    {"b_in20_lianjia_and_lianjian_ronghe", "20以内-连续加法连续减法融合", 230, 385, false},
    {"b_in100_jinweijia_1w", "100以内-进位加法（1位数）", 230, 420, false},
    {"b_in100_jinweijia_2w", "100以内-进位加法（2位数）", 230, 455, false},
    {"b_in100_tuiweijian_1w", "100以内-退位减法（1位数）", 230, 490, false},
    {"b_in100_tuiweijian_2w", "100以内-退位减法（2位数）", 230, 525, false},
    {"b_in100_lianjia", "100以内-连续加法", 450, 140, false},
    {"b_in100_lianjian", "100以内-连续减法", 450, 175, false},
    {"b_in100_lianjia_and_lianjian", "100以内-连续加法连续减法混合", 450, 210, false},
    {"b_in100_lianjia_and_lianjian_ronghe", "100以内-连续加法连续减法融合", 450, 245, false},
    {"b_in10_tiankongti", "10以内-填空题", 450, 280, true},
    {"b_in10_tiankongti_2", "10以内-填空题(2)", 450, 315, true},
    {"b_in20_tiankongti", "20以内-填空题", 450, 350, true},
    {"b_in20_tiankongti_2", "20以内-填空题(2)", 450, 385, true},
    {"b_in100_tiankongti", "100以内-填空题", 450, 420, true},
    {"b_in100_tiankongti_2", "100以内-填空题(2)", 450, 455, true},
};

using tovimo::testing::kPageTwoButtons;

// The page radio buttons: name, text, x (all at y 15).
struct PageRadio {
    const char* name;
    const char* text;
    int x;
};
const PageRadio kPageRadios[] = {
    {"yemian1", "100以内加减", 12}, {"yemian2", "乘除与多位数", 115}, {"yemian3", "自选组合", 225}};

// The third page: 30 places for mix buttons, the editor's button, the hint.
QStringList page_three_names() {
    QStringList names;
    for (int i = 1; i <= 30; ++i) names << QStringLiteral("b_zuhe%1").arg(i);
    return names << QStringLiteral("b_bianji_zuhe") << QStringLiteral("l_zuhe_tishi");
}

Mix named(const char* name) {
    Mix mix;
    mix.name = name;
    return mix;
}

// The sheet title behind a button text: the hyphen after "以内" out, the
// full-width brackets of the digit counts back to ASCII.
QString sheet_title_of(QString button_text) {
    button_text.replace(QStringLiteral("以内-"), QStringLiteral("以内"));
    button_text.replace(QStringLiteral("（"), QStringLiteral("("));
    button_text.replace(QStringLiteral("）"), QStringLiteral(")"));
    return button_text;
}

QString text_of(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (auto* box = qobject_cast<const QPlainTextEdit*>(widget)) return box->toPlainText();
    return {};
}

const QRegularExpression kAboutTextPattern(
    QStringLiteral("\\A版本：v1\\.5\\.4\n作者：\\S.*\n发布时间：\\d{4}年\\d{1,2}月\\d{1,2}日 "
                   "{12}原帖地址:\\S+\\z"));

// An operand 0 standing on its own in a problem text.
const QRegularExpression kZeroOperand(QStringLiteral("(?<![0-9])0(?![0-9])"));

// The workbook as an independent reader sees it: sheet names and cell texts.
std::optional<QJsonObject> read_workbook(const QString& file) {
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
print(json.dumps({"sheets": book.sheetnames,
                  "first": {c.coordinate: c.value for row in book.worksheets[0].iter_rows()
                            for c in row if c.value not in (None, "")}}))
)"),
                                                      file});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        qWarning() << reader.readAllStandardError();
        return std::nullopt;
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void widget_table_data();
    void widget_table();
    void later_widgets_lie_on_top();
    void sizes_count_characters_data();
    void sizes_count_characters();
    void text_boxes_hold_their_characters_and_lines_data();
    void text_boxes_hold_their_characters_and_lines();
    void top_banner_stays_centred();
    void preview_box_scrolls();
    void controls_overlap_only_where_they_do_at_full_size();
    void window_size_follows_the_display_scale();
    void row_of_choices_stays_clear();
    void pages_show_their_own_buttons();
    void the_third_page_follows_the_saved_mixes();
    void the_editors_button_opens_what_start_up_set();
    void defaults_after_start_up();
    void every_type_button_writes_its_own_workbook_data();
    void every_type_button_writes_its_own_workbook();
    void forty_sheets_then_a_button_makes_forty_sheets();
    void fifty_problems_changes_file_name_and_preview();
    void unticking_exclude_zero_lets_zeros_in();
    void the_size_group_greys_fifty_and_names_the_file();
    void shushi_greys_what_has_no_written_form_and_writes_squares();
    void typing_into_the_boxes_changes_nothing_read();
    void controls_and_variables_never_disagree();
    void print_button_data();
    void print_button();
    void input_during_a_command_is_dropped();
    void closing_during_a_hung_print_ends_it();
    void a_full_disk_keeps_the_earlier_pair_data();
    void a_full_disk_keeps_the_earlier_pair();

  private:
    template <class W = QWidget>
    W* widget(const char* name) {
        W* found = window_->findChild<W*>(QLatin1String(name));
        if (found == nullptr) qWarning("no widget %s", name);
        return found;
    }
    QString t1() { return widget<QPlainTextEdit>("t1")->toPlainText(); }
    QString t2() { return widget<QPlainTextEdit>("t2")->toPlainText(); }
    // A click, then the wait until the command it started has ended.
    void click(const char* name) {
        QTest::mouseClick(widget(name), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window_->busy(), 60000);
    }
    QString workbook(const QString& stem) {
        return QString::fromStdString(workbook_file(stem.toStdString()).string());
    }

    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<QTemporaryDir> working_folder_;
    std::unique_ptr<ProgramState> state_;
    std::unique_ptr<XlsxSpreadsheet> spreadsheet_;
    std::unique_ptr<RecordingPrinter> printer_;
    std::unique_ptr<CupsPrinter> cups_printer_;  // for the window of one test
    std::unique_ptr<SystemRandomSource> random_;
    std::unique_ptr<MainWindow> window_;
};

void MainWindowTest::init() {
    home_ = std::make_unique<QTemporaryDir>();
    working_folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid() && working_folder_->isValid());
    qputenv("HOME", QFile::encodeName(home_->path()));
    QVERIFY(QDir::setCurrent(working_folder_->path()));
    QVERIFY(ensure_output_folder().ok());

    state_ = std::make_unique<ProgramState>();
    spreadsheet_ = std::make_unique<XlsxSpreadsheet>();
    printer_ = std::make_unique<RecordingPrinter>();
    random_ = std::make_unique<SystemRandomSource>();
    window_ = build_window(*state_, {*spreadsheet_, *printer_, *random_});
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void MainWindowTest::cleanup() {
    window_.reset();  // before the state its controls observe
    cups_printer_.reset();
    state_.reset();
    QDir::setCurrent(QDir::tempPath());
    working_folder_.reset();
    home_.reset();
}

void MainWindowTest::widget_table_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("position");  // x -1: packed at the top edge, centred
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("foreground");

    auto row = [](const char* name, const char* kind, const char* text, QPoint at,
                  const char* background = "", const char* foreground = "") {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind)
                            << QString::fromUtf8(text) << at << QString::fromLatin1(background)
                            << QString::fromLatin1(foreground);
    };
    row("l", "QLabel", "电脑必须已经安装了wps或office", {-1, 0}, "red", "white");
    row("l2", "QLabel", "            1.选择张数        2.选择题型        3.开始打印            ",
        {320, 25}, "red", "white");
    row("l3", "QLabel", "|", {500, 50});
    row("l5", "QLabel", "--- 打 印 预 览 ---", {845, 58});
    row("t1", "QPlainTextEdit", "(the about text)", {12, 85});
    row("t2", "QPlainTextEdit", "", {660, 84});
    for (const PageRadio& r : kPageRadios) row(r.name, "QRadioButton", r.text, {r.x, 15});
    row("rdb1", "QRadioButton", "1张", {27, 50});
    row("rdb2", "QRadioButton", "2张", {83, 50});
    row("rdb3", "QRadioButton", "3张", {139, 50});
    row("rdb5", "QRadioButton", "5张", {196, 50});
    row("rdb10", "QRadioButton", "10张", {256, 50});
    row("rdb20", "QRadioButton", "20张", {316, 50});
    row("rdb30", "QRadioButton", "30张", {376, 50});
    row("rdb40", "QRadioButton", "40张", {441, 50});
    row("chu_0", "QCheckBox", "除 '0'", {515, 50});
    row("chuti_50", "QCheckBox", "50 题", {571, 50});
    row("daan", "QCheckBox", "附答案", {640, 50});
    row("buchongfu", "QCheckBox", "不重复", {710, 50});
    row("pdf", "QCheckBox", "附PDF", {775, 50});
    for (const TypeButton& b : kTypeButtons) {
        row(b.name, "QPushButton", b.text, {b.x, b.y}, b.gray ? "gray" : "", b.gray ? "white" : "");
    }
    for (const TypeButton& b : kPageTwoButtons) {
        row(b.name, "QPushButton", b.text, {b.x, b.y}, b.gray ? "gray" : "", b.gray ? "white" : "");
    }
    row("b_bianji_zuhe", "QPushButton", "编辑组合…", {10, 140});
    row("l_zuhe_tishi", "QLabel", "还没有组合：点“编辑组合…”，选好题型和题数，起名保存",
        {230, 145});
    row("b_daying", "QPushButton", "开 始 打 印", {450, 491}, "green", "white");
}

void MainWindowTest::widget_table() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QPoint, position);
    QFETCH(QString, background);
    QFETCH(QString, foreground);

    QWidget* w = widget(name.toLatin1().constData());
    QVERIFY(w != nullptr);
    QCOMPARE(w->parentWidget(), window_.get());
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), kind);
    if (name == QLatin1String("t1")) {
        QVERIFY2(kAboutTextPattern.match(text_of(w)).hasMatch(), qPrintable(text_of(w)));
    } else {
        QCOMPARE(text_of(w), text);
    }

    if (position.x() < 0) {
        QCOMPARE(w->y(), 0);
        QCOMPARE(w->x(), (window_->width() - w->width()) / 2);
    } else {
        QCOMPARE(w->pos(), position);
    }

    if (background.isEmpty()) {
        QVERIFY(w->styleSheet().isEmpty());
        QCOMPARE(w->palette().color(w->backgroundRole()),
                 QApplication::palette(w).color(w->backgroundRole()));
        QCOMPARE(w->palette().color(w->foregroundRole()),
                 QApplication::palette(w).color(w->foregroundRole()));
        return;
    }
    QCOMPARE(w->palette().color(w->foregroundRole()), QColor(foreground));
    // The colour on screen: in a label's margin, or inside a button's border
    // left of its centred text.
    const QPoint sample = qobject_cast<QLabel*>(w) ? QPoint(1, 1) : QPoint(4, w->height() / 2);
    const QImage image = w->grab().toImage();
    QCOMPARE(image.pixelColor(sample * image.devicePixelRatio()), QColor(background));
}

void MainWindowTest::later_widgets_lie_on_top() {
    QStringList expected = {"l",     "l2",       "l3",   "l5",        "t1",    "t2",    "rdb1",
                            "rdb2",  "rdb3",     "rdb5", "rdb10",     "rdb20", "rdb30", "rdb40",
                            "chu_0", "chuti_50", "daan", "buchongfu", "pdf", "b_dakai"};
    for (const TypeButton& b : kTypeButtons) expected << QLatin1String(b.name);
    // The page buttons come right after the boxes.
    for (const PageRadio& r : kPageRadios)
        expected.insert(expected.indexOf(QStringLiteral("rdb1")), QLatin1String(r.name));
    // Then the 字号 group.
    for (const char* name : {"zihao0", "zihao1", "zihao2", "shushi"})
        expected.insert(expected.indexOf(QStringLiteral("rdb1")), QLatin1String(name));
    for (const TypeButton& b : kPageTwoButtons) expected << QLatin1String(b.name);
    expected << page_three_names() << QStringLiteral("b_daying");

    // The stacking order of siblings, bottom first.
    QStringList stacking;
    std::vector<QWidget*> widgets;
    for (QObject* child : window_->children()) {
        if (auto* w = qobject_cast<QWidget*>(child)) {
            stacking << w->objectName();
            widgets.push_back(w);
        }
    }
    QCOMPARE(stacking, expected);

    // Where two shown ones overlap, the later one is the one under the mouse.
    std::erase_if(widgets, [](const QWidget* w) { return !w->isVisible(); });
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        for (std::size_t j = i + 1; j < widgets.size(); ++j) {
            const QRect overlap = widgets[i]->geometry() & widgets[j]->geometry();
            if (overlap.isEmpty()) continue;
            QWidget* top = window_->childAt(overlap.center());
            while (top != nullptr && top->parentWidget() != window_.get())
                top = top->parentWidget();
            QCOMPARE(top, widgets[j]);
        }
    }
}

void MainWindowTest::sizes_count_characters_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("columns");  // 0: fits its text
    QTest::addColumn<int>("lines");

    for (const char* name :
         {"l", "l2", "l3", "l5", "rdb1", "rdb2", "rdb3", "rdb5", "rdb10", "rdb20", "rdb30", "rdb40",
          "chu_0", "chuti_50", "daan", "buchongfu", "pdf"}) {
        QTest::newRow(name) << QString::fromLatin1(name) << 0 << 0;
    }
    for (const char* name : {"yemian1", "yemian2", "yemian3", "l_zuhe_tishi"})
        QTest::newRow(name) << QString::fromLatin1(name) << 0 << 0;
    for (const TypeButton& b : kTypeButtons) {
        QTest::newRow(b.name) << QString::fromLatin1(b.name) << 27 << 1;
    }
    for (const TypeButton& b : kPageTwoButtons) {
        QTest::newRow(b.name) << QString::fromLatin1(b.name) << 27 << 1;
    }
    QTest::newRow("b_bianji_zuhe") << QStringLiteral("b_bianji_zuhe") << 27 << 1;
    QTest::newRow("b_daying") << QStringLiteral("b_daying") << 27 << 3;
}

void MainWindowTest::sizes_count_characters() {
    QFETCH(QString, name);
    QFETCH(int, columns);
    QFETCH(int, lines);

    QWidget* w = widget(name.toLatin1().constData());
    QVERIFY(w != nullptr);
    const QFontMetricsF metrics(w->font());
    const qreal text_width = metrics.horizontalAdvance(text_of(w));
    QVERIFY2(w->width() >= text_width && w->height() >= metrics.height(),
             qPrintable(QStringLiteral("%1 does not fit its text").arg(name)));
    // A radio button or check box draws its text beside its indicator.
    if (auto* button = qobject_cast<QAbstractButton*>(w);
        button != nullptr && !qobject_cast<QPushButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool radio = qobject_cast<QRadioButton*>(w) != nullptr;
        const QRect contents = w->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, w);
        QVERIFY2(contents.width() >= text_width,
                 qPrintable(QStringLiteral("%1: %2 pixels beside the indicator for %3")
                                .arg(name)
                                .arg(contents.width())
                                .arg(text_width)));
    }
    QVERIFY(QRect(0, 0, kWindowWidth, kWindowHeight).contains(w->geometry()));
    if (columns == 0) return;

    // A character-cell toolkit: characters are counted in widths of "0" and
    // lines in line spacings of the widget's own font, plus a few pixels of
    // padding and border.
    const qreal column_width = metrics.horizontalAdvance(QLatin1Char('0'));
    QVERIFY2(w->width() >= columns * column_width && w->width() <= columns * column_width + 8,
             qPrintable(QString::number(w->width())));
    QVERIFY2(w->height() >= lines * metrics.lineSpacing() &&
                 w->height() <= lines * metrics.lineSpacing() + 12,
             qPrintable(QString::number(w->height())));
}

void MainWindowTest::text_boxes_hold_their_characters_and_lines_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("lines");
    QTest::newRow("t1") << QStringLiteral("t1") << 90 << 3;
    QTest::newRow("t2") << QStringLiteral("t2") << 75 << 36;
}

void MainWindowTest::text_boxes_hold_their_characters_and_lines() {
    QFETCH(QString, name);
    QFETCH(int, columns);
    QFETCH(int, lines);

    auto* box = widget<QPlainTextEdit>(name.toLatin1().constData());
    QVERIFY(box != nullptr);
    QVERIFY(QFontInfo(box->font()).fixedPitch());
    QVERIFY2(QRect(0, 0, kWindowWidth, kWindowHeight).contains(box->geometry()),
             "the whole box must lie inside the window");

    auto laid_out_lines = [&](const QString& text) {
        box->setPlainText(text);
        QCoreApplication::processEvents();
        return box->document()->lineCount();
    };
    // `columns` characters stand on one line, one more wraps.
    QCOMPARE(laid_out_lines(QString(columns, QLatin1Char('0'))), 1);
    QCOMPARE(laid_out_lines(QString(columns + 1, QLatin1Char('0'))), 2);
    // `lines` lines are all in view, one more needs scrolling.
    QStringList full;
    for (int i = 0; i < lines; ++i) full << QString::number(i);
    laid_out_lines(full.join(QLatin1Char('\n')));
    QCOMPARE(box->verticalScrollBar()->maximum(), 0);
    full << QStringLiteral("one more");
    laid_out_lines(full.join(QLatin1Char('\n')));
    QVERIFY(box->verticalScrollBar()->maximum() > 0);
}

void MainWindowTest::top_banner_stays_centred() {
    auto* l = widget("l");
    window_->resize(900, 570);
    QCoreApplication::processEvents();
    QCOMPARE(l->pos(), QPoint((900 - l->width()) / 2, 0));
}

// A preview longer than the box shows its scroll bar, beside the 75 columns,
// and the mouse wheel scrolls it; the status box has none.
void MainWindowTest::preview_box_scrolls() {
    auto* box = widget<QPlainTextEdit>("t2");
    QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(widget<QPlainTextEdit>("t1")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(box->verticalScrollBar()->isVisible());
    QCOMPARE(box->verticalScrollBar()->maximum(), 0);  // nothing to scroll yet

    click("b_in10_jia");
    QCOMPARE(t2().count(QStringLiteral(" = ")), 100);
    QScrollBar* bar = box->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    const QRect viewport = box->viewport()->geometry();
    // Inside the box, right of the text: the columns keep their width.
    const QRect bar_in_box(bar->mapTo(box, QPoint(0, 0)), bar->size());
    QVERIFY2(box->rect().contains(bar_in_box), "the bar inside the box");
    QVERIFY(bar_in_box.left() > viewport.right());

    const QPointF at = box->viewport()->rect().center();
    QWheelEvent down(at, box->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box->viewport(), &down);
    QVERIFY(bar->value() > 0);
}

// The pairs of shown widgets that overlap at 100 %, on every page: at any
// display scale no others.
void MainWindowTest::controls_overlap_only_where_they_do_at_full_size() {
    const QSet<QPair<QString, QString>> at_full_size = {};
    for (auto [page, mixes] : {std::pair{1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 30}}) {
        // The longest name a mix may have.
        state_->mixes.assign(static_cast<std::size_t>(mixes), named("一二三四五六七八九十一二"));
        window_->refresh_mixes();
        QTest::mouseClick(widget(qPrintable(QStringLiteral("yemian%1").arg(page))), Qt::LeftButton);
        QSet<QPair<QString, QString>> overlapping;
        auto widgets = window_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        widgets.removeIf([](const QWidget* w) { return !w->isVisible(); });
        for (qsizetype i = 0; i < widgets.size(); ++i) {
            for (qsizetype j = i + 1; j < widgets.size(); ++j) {
                if (widgets[i]->geometry().intersects(widgets[j]->geometry()))
                    overlapping.insert({widgets[i]->objectName(), widgets[j]->objectName()});
            }
        }
        QCOMPARE(overlapping, at_full_size);
    }
}

// QT_SCALE_FACTOR scales the whole window: the table's 1200 x 570 in the
// window's own pixels, that many times the factor on the screen.
void MainWindowTest::window_size_follows_the_display_scale() {
    const double factor = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                              ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                              : 1.0;
    QCOMPARE(window_->windowHandle()->devicePixelRatio(), factor);
    QCOMPARE(window_->size(), QSize(kWindowWidth, kWindowHeight));
    const QImage shot = window_->grab().toImage();
    QCOMPARE(shot.size(), QSize(qRound(kWindowWidth * factor), qRound(kWindowHeight * factor)));
}

void MainWindowTest::row_of_choices_stays_clear() {
    // Each control of the row at y 50 ends before the next begins, and the last
    // before the preview heading, which stands lower but overlaps it in height.
    const char* row[] = {"rdb1",     "rdb2",  "rdb3",      "rdb5", "rdb10",
                         "rdb20",    "rdb30", "rdb40",     "l3",   "chu_0",
                         "chuti_50", "daan",  "buchongfu", "pdf",  "l5"};
    for (std::size_t i = 0; i + 1 < std::size(row); ++i) {
        const QRect left = widget(row[i])->geometry();
        const QRect right = widget(row[i + 1])->geometry();
        QVERIFY2(left.x() + left.width() <= right.x(),
                 qPrintable(QStringLiteral("%1 runs into %2").arg(row[i], row[i + 1])));
    }
    // The page buttons end before the steps banner, which stands a little
    // lower, and above the row of choices.
    const char* pages[] = {"yemian1", "yemian2", "yemian3", "l2"};
    for (std::size_t i = 0; i + 1 < std::size(pages); ++i) {
        const QRect left = widget(pages[i])->geometry();
        QVERIFY2(left.x() + left.width() <= widget(pages[i + 1])->x(), pages[i]);
        QVERIFY(left.bottom() < widget("rdb1")->y());
    }
}

// Name and place of every shown widget, for comparing one page with another.
QMap<QString, QRect> shown_widgets(QWidget& window) {
    QMap<QString, QRect> shown;
    for (QWidget* w : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible()) shown.insert(w->objectName(), w->geometry());
    return shown;
}

// Choosing a page hides the other pages' type buttons and shows its own, in
// their places; the sheet count, the options, the boxes and the last workbook
// stay as they were, and the first page comes back exactly as it was.
void MainWindowTest::pages_show_their_own_buttons() {
    QCOMPARE(state_->var_yemian.get(), 1);
    QVERIFY(widget<QRadioButton>("yemian1")->isChecked());
    const QMap<QString, QRect> first_page = shown_widgets(*window_);
    for (const TypeButton& b : kTypeButtons) QVERIFY(first_page.contains(QLatin1String(b.name)));
    for (const TypeButton& b : kPageTwoButtons)
        QVERIFY(!first_page.contains(QLatin1String(b.name)));
    for (const QString& name : page_three_names()) QVERIFY(!first_page.contains(name));

    click("rdb5");
    click("daan");
    state_->readyfor_print = "C:/数学题/10以内加法100题";
    const QString status = t1();

    click("yemian2");
    QCOMPARE(state_->var_yemian.get(), 2);
    const QMap<QString, QRect> second_page = shown_widgets(*window_);
    for (const TypeButton& b : kTypeButtons) QVERIFY(!second_page.contains(QLatin1String(b.name)));
    for (const TypeButton& b : kPageTwoButtons) {
        QVERIFY2(second_page.contains(QLatin1String(b.name)), b.name);
        QCOMPARE(second_page[QLatin1String(b.name)].topLeft(), QPoint(b.x, b.y));
    }
    QCOMPARE(second_page.size(), first_page.size() - 34 + 23);
    // The sheet count is a group of its own: choosing a page leaves it.
    QVERIFY(widget<QRadioButton>("rdb5")->isChecked());
    QCOMPARE(state_->var.get(), 5);
    QVERIFY(widget<QCheckBox>("daan")->isChecked());
    QCOMPARE(t1(), status);
    QCOMPARE(state_->readyfor_print, "C:/数学题/10以内加法100题");
    QCOMPARE(second_page.value(QStringLiteral("b_daying")), first_page.value("b_daying"));

    // Set from elsewhere, the page follows the value.
    state_->var_yemian.set(3);
    QVERIFY(widget<QRadioButton>("yemian3")->isChecked());
    QVERIFY(!widget<QRadioButton>("yemian2")->isChecked());
    QVERIFY(!widget("b_cheng_16")->isVisible());
    QVERIFY(widget("b_bianji_zuhe")->isVisible());
    // "50 题" has no say over a mix: greyed on this page alone.
    QVERIFY(!widget("chuti_50")->isEnabled());
    QVERIFY(widget("daan")->isEnabled());

    click("yemian1");
    QVERIFY(widget("chuti_50")->isEnabled());
    QCOMPARE(shown_widgets(*window_), first_page);
    QVERIFY(widget<QRadioButton>("rdb5")->isChecked());
    QCOMPARE(t1(), status);
}

void MainWindowTest::the_third_page_follows_the_saved_mixes() {
    click("yemian3");
    // None saved: the editor's button in the first place, the hint beside it.
    QVERIFY(widget("b_bianji_zuhe")->isVisible());
    QCOMPARE(widget("b_bianji_zuhe")->pos(), QPoint(10, 140));
    auto* hint = widget<QLabel>("l_zuhe_tishi");
    QVERIFY(hint->isVisible());
    QVERIFY(hint->x() >= widget("b_bianji_zuhe")->geometry().right());
    QVERIFY(hint->geometry().right() < widget("t2")->x());
    const QRect editor = widget("b_bianji_zuhe")->geometry();
    QVERIFY(editor.top() <= hint->geometry().center().y() &&
            hint->geometry().center().y() <= editor.bottom());  // on the button's line
    for (int i = 1; i <= 30; ++i)
        QVERIFY(!widget(qPrintable(QStringLiteral("b_zuhe%1").arg(i)))->isVisible());
    QVERIFY(widget("b_daying")->isVisible());

    // Three saved: their buttons in order, the editor's after them, no hint.
    state_->mixes = {named("第一周复习"), named("乘法口诀"), named("期末")};
    window_->refresh_mixes();
    const char* names[] = {"第一周复习", "乘法口诀", "期末"};
    for (int i = 0; i < 3; ++i) {
        auto* button = widget<QPushButton>(qPrintable(QStringLiteral("b_zuhe%1").arg(i + 1)));
        QVERIFY(button->isVisible());
        QCOMPARE(button->text(), QString::fromUtf8(names[i]));
        QCOMPARE(button->pos(), QPoint(10, 140 + 35 * i));
        QCOMPARE(button->size(), widget("b_in10_jia")->size());
    }
    QVERIFY(!widget("b_zuhe4")->isVisible());
    QCOMPARE(widget("b_bianji_zuhe")->pos(), QPoint(10, 245));
    QVERIFY(!hint->isVisible());

    // A mix button runs its command like a type button: off the window's
    // thread, the window busy meanwhile.
    QSignalSpy finished(window_.get(), &MainWindow::command_finished);
    QTest::mouseClick(widget("b_zuhe2"), Qt::LeftButton);
    QVERIFY(finished.count() == 1 || finished.wait(60000));

    // Hidden on the other pages, whatever is saved.
    click("yemian2");
    for (const QString& name : page_three_names()) QVERIFY(!widget(qPrintable(name))->isVisible());

    // Thirty saved, a full page: the editor's button after the last.
    state_->mixes.assign(30, named("组合"));
    window_->refresh_mixes();
    click("yemian3");
    for (int i = 1; i <= 30; ++i)
        QVERIFY(widget(qPrintable(QStringLiteral("b_zuhe%1").arg(i)))->isVisible());
    QCOMPARE(widget("b_zuhe30")->pos(), QPoint(450, 315));
    QCOMPARE(widget("b_bianji_zuhe")->pos(), QPoint(450, 350));

    // All deleted again: back to the hint.
    state_->mixes.clear();
    window_->refresh_mixes();
    QVERIFY(hint->isVisible());
    QCOMPARE(widget("b_bianji_zuhe")->pos(), QPoint(10, 140));
}

void MainWindowTest::the_editors_button_opens_what_start_up_set() {
    click("yemian3");
    const QString status = t1();
    click("b_bianji_zuhe");  // no editor set: nothing happens
    QCOMPARE(t1(), status);

    int opened = 0;
    window_->set_mix_editor([&](MainWindow& window) {
        QCOMPARE(&window, window_.get());
        QVERIFY(!window.busy());  // on the window's thread, not as a long command
        ++opened;
    });
    click("b_bianji_zuhe");
    QCOMPARE(opened, 1);
    QCOMPARE(t1(), status);
}

void MainWindowTest::defaults_after_start_up() {
    QCOMPARE(window_->objectName(), QStringLiteral("windows"));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Tovimo-小学数学出题机v1.5.4"));
    QCOMPARE(window_->size(), QSize(1200, 570));
    QVERIFY(!window_->windowIcon().availableSizes().isEmpty());

    QCOMPARE(state_->var.get(), 1);
    for (const char* name : {"rdb1", "rdb2", "rdb3", "rdb5", "rdb10", "rdb20", "rdb30", "rdb40"}) {
        QCOMPARE(widget<QRadioButton>(name)->isChecked(), QByteArray(name) == "rdb1");
    }
    QCOMPARE(state_->var_yemian.get(), 1);
    for (const PageRadio& r : kPageRadios)
        QCOMPARE(widget<QRadioButton>(r.name)->isChecked(), QByteArray(r.name) == "yemian1");
    QCOMPARE(state_->var_chu0.get(), 1);
    QVERIFY(widget<QCheckBox>("chu_0")->isChecked());
    QCOMPARE(state_->var_chuti_50.get(), 0);
    QVERIFY(!widget<QCheckBox>("chuti_50")->isChecked());
    QCOMPARE(state_->var_buchongfu.get(), 0);
    QVERIFY(!widget<QCheckBox>("buchongfu")->isChecked());
    QCOMPARE(state_->tishu, 100);
    QVERIFY(state_->readyfor_print.empty());
    QVERIFY2(kAboutTextPattern.match(t1()).hasMatch(), qPrintable(t1()));
    QVERIFY(t2().isEmpty());
    QVERIFY(!QFile::exists(QStringLiteral("tovimo.ico")));
    QVERIFY(QDir(working_folder_->path()).isEmpty());
}

void MainWindowTest::every_type_button_writes_its_own_workbook_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("page");
    for (const TypeButton& b : kTypeButtons) {
        QTest::newRow(b.name) << QString::fromLatin1(b.name)
                              << sheet_title_of(QString::fromUtf8(b.text)) << 1;
    }
    for (const TypeButton& b : kPageTwoButtons)
        QTest::newRow(b.name) << QString::fromLatin1(b.name) << QString::fromUtf8(b.text) << 2;
}

void MainWindowTest::every_type_button_writes_its_own_workbook() {
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(int, page);

    const QString stem = QStringLiteral("C:/数学题/") + title + QStringLiteral("100题");
    QVERIFY(!QFile::exists(workbook(stem)));
    click(qPrintable(QStringLiteral("yemian%1").arg(page)));
    QVERIFY(widget(name.toLatin1().constData())->isVisible());
    click(name.toLatin1().constData());

    QVERIFY2(QFile::exists(workbook(stem)), qPrintable(workbook(stem)));
    QCOMPARE(QDir(QString::fromStdString(real_path("C:/数学题").string())).entryList(QDir::Files),
             QStringList{title + QStringLiteral("100题.xlsx")});
    QCOMPARE(t1(), kConfirmationHead + stem + kConfirmationTail);
    QCOMPARE(QString::fromStdString(state_->readyfor_print), stem);
    QVERIFY(t2().section(QLatin1Char('\n'), 0, 0).startsWith(QStringLiteral("班级     姓名")));
    QVERIFY(t2().section(QLatin1Char('\n'), 0, 0).endsWith(title + QStringLiteral("     ")));
    if (page == 1) return;

    // The preview shows the sheet's own problems, every one of them.
    const auto book = read_workbook(workbook(stem));
    QVERIFY(book.has_value());
    const QJsonObject cells = (*book)[QStringLiteral("first")].toObject();
    int problems = 0;
    for (const QJsonValue& cell : cells) {
        const QString text = cell.toString();
        if (!text.contains(QStringLiteral(" = "))) continue;
        ++problems;
        QVERIFY2(t2().contains(text.trimmed()), qPrintable(text));
    }
    QCOMPARE(problems, 100);
    QCOMPARE(t2().count(QStringLiteral(" = ")), 100);
}

void MainWindowTest::forty_sheets_then_a_button_makes_forty_sheets() {
    click("rdb40");
    QCOMPARE(state_->var.get(), 40);
    QVERIFY(widget<QRadioButton>("rdb40")->isChecked());
    QVERIFY(!widget<QRadioButton>("rdb1")->isChecked());
    click("b_in10_jia");
    const QString file = workbook(QStringLiteral("C:/数学题/10以内加法100题"));
    const auto book = read_workbook(file);
    QVERIFY(book.has_value());
    const QJsonArray sheets = (*book)[QStringLiteral("sheets")].toArray();
    QCOMPARE(sheets.size(), 40);
    for (const auto& sheet : sheets) {
        QVERIFY(sheet.toString().compare(QStringLiteral("sheet1"), Qt::CaseInsensitive) != 0);
    }

    // Choosing again afterwards leaves the saved workbook alone.
    const QByteArray saved = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    click("rdb1");
    QCOMPARE(state_->var.get(), 1);
    QFile again(file);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), saved);
}

void MainWindowTest::fifty_problems_changes_file_name_and_preview() {
    click("b_in10_jia");
    const QString preview_100 = t2();
    QCOMPARE(preview_100.count(QStringLiteral(" = ")), 100);

    click("chuti_50");
    QCOMPARE(state_->var_chuti_50.get(), 1);
    QCOMPARE(state_->tishu, 50);
    click("b_in10_jia");
    const QString stem_50 = QStringLiteral("C:/数学题/10以内加法50题");
    QCOMPARE(t1(), kConfirmationHead + stem_50 + kConfirmationTail);
    QVERIFY(QFile::exists(workbook(stem_50)));
    QCOMPARE(t2().count(QStringLiteral(" = ")), 50);
    QVERIFY(!t2().endsWith(QLatin1Char('\n')));
    const auto book = read_workbook(workbook(stem_50));
    QVERIFY(book.has_value());
    const QJsonObject cells = (*book)[QStringLiteral("first")].toObject();
    QVERIFY(cells.contains(QStringLiteral("A27")) && !cells.contains(QStringLiteral("E27")));

    click("chuti_50");
    QCOMPARE(state_->var_chuti_50.get(), 0);
    QCOMPARE(state_->tishu, 100);
    click("b_in10_jia");
    // The 100's earlier files made way, kept under 以前.
    const QStringList lines = t1().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0],
             kConfirmationHead + QStringLiteral("C:/数学题/10以内加法100题") + kConfirmationTail);
    QVERIFY2(lines[1].startsWith(QStringLiteral("上次的文件已移到 C:/数学题/以前/")),
             qPrintable(lines[1]));
    QCOMPARE(t2().count(QStringLiteral(" = ")), 100);
}

// 字号 in the top row, whole inside the window at this scale; "50 题" greys
// with a large size and keeps its tick; a click gives the page's count.
void MainWindowTest::the_size_group_greys_fifty_and_names_the_file() {
    for (const char* name : {"zihao0", "zihao1", "zihao2"}) {
        QWidget* radio = widget(name);
        QVERIFY(radio->isVisible());
        QVERIFY(window_->rect().contains(radio->geometry()));
    }
    QVERIFY(widget("zihao0")->geometry().right() < widget("zihao1")->geometry().left());
    QVERIFY(widget("zihao1")->geometry().right() < widget("zihao2")->geometry().left());
    QVERIFY(widget<QRadioButton>("zihao0")->isChecked());
    auto* fifty = widget<QCheckBox>("chuti_50");
    click("chuti_50");
    QVERIFY(fifty->isChecked());
    QCOMPARE(state_->tishu, 50);
    click("zihao2");
    QCOMPARE(state_->var_zihao.get(), 2);
    QVERIFY(!fifty->isEnabled());
    QVERIFY(fifty->isChecked());
    QCOMPARE(state_->tishu, 20);
    click("b_in10_jia");
    QCOMPARE(t1(),
             kConfirmationHead + QStringLiteral("C:/数学题/10以内加法20题") + kConfirmationTail);
    QVERIFY(QFileInfo::exists(workbook(QStringLiteral("C:/数学题/10以内加法20题"))));
    click("zihao1");
    QCOMPARE(state_->tishu, 30);
    // Page 3: a mix's total decides its size.
    click("yemian3");
    QVERIFY(!widget("zihao1")->isEnabled());
    click("yemian1");
    QVERIFY(widget("zihao1")->isEnabled());
    click("zihao0");
    QVERIFY(fifty->isEnabled());
    QCOMPARE(state_->tishu, 50);
    click("chuti_50");
    QCOMPARE(state_->tishu, 100);
}

// "竖式" in the top row: ticked, it greys the types without a 竖式 form,
// the mixes, the 字号 group and "50 题", each keeping its tick; one click of
// a type with a 竖式 form writes its squares.
void MainWindowTest::shushi_greys_what_has_no_written_form_and_writes_squares() {
    auto* box = widget<QCheckBox>("shushi");
    QVERIFY(box->isVisible());
    QVERIFY(window_->rect().contains(box->geometry()));
    QCOMPARE(box->text(), QStringLiteral("竖式"));
    QVERIFY(!box->isChecked());
    QVERIFY(widget("zihao2")->geometry().right() < box->geometry().left());
    click("chuti_50");
    click("shushi");
    QCOMPARE(state_->var_shushi.get(), 1);
    QVERIFY(!widget("chuti_50")->isEnabled());
    QVERIFY(widget<QCheckBox>("chuti_50")->isChecked());
    for (const char* name : {"zihao0", "zihao1", "zihao2"}) QVERIFY(!widget(name)->isEnabled());
    QVERIFY(!widget("b_in10_jia")->isEnabled());
    QVERIFY(widget("b_in100_jinweijia_2w")->isEnabled());
    for (const TypeButton& b : kPageTwoButtons) {
        const ProblemType* type = catalogue::find_type(std::string(b.name).substr(2));
        QVERIFY(type != nullptr);
        QCOMPARE(widget(b.name)->isEnabled(), type->shushi > 0);
    }
    for (int i = 1; i <= 30; ++i)
        QVERIFY(!widget(qPrintable(QStringLiteral("b_zuhe%1").arg(i)))->isEnabled());
    QVERIFY(widget("b_daying")->isEnabled());

    click("yemian2");
    click("b_sanwei_chu_yi");
    const QString stem = QStringLiteral("C:/数学题/三位数除以一位数竖式9题");
    QCOMPARE(t1(), kConfirmationHead + stem + kConfirmationTail);
    QVERIFY(QFileInfo::exists(workbook(stem)));
    // The preview shows the problems in lines.
    QCOMPARE(t2().count(QStringLiteral(" ÷ ")), 9);

    click("shushi");
    QVERIFY(widget("b_cheng_16")->isEnabled());
    QVERIFY(widget("chuti_50")->isEnabled());
    QVERIFY(widget("zihao1")->isEnabled());
    click("chuti_50");
    click("yemian1");
}

void MainWindowTest::unticking_exclude_zero_lets_zeros_in() {
    // With zeros excluded none of 100 problems holds one; allowed, a sheet
    // without any is as likely as (45/66)^100, about 1e-17.
    click("b_in10_jia");
    QVERIFY2(!kZeroOperand.match(t2()).hasMatch(), qPrintable(t2()));

    click("chu_0");
    QCOMPARE(state_->var_chu0.get(), 0);
    QVERIFY(!kZeroOperand.match(t2()).hasMatch());  // nothing changes until the next press
    click("b_in10_jia");
    QVERIFY2(kZeroOperand.match(t2()).hasMatch(), qPrintable(t2()));

    click("chu_0");
    QCOMPARE(state_->var_chu0.get(), 1);
    click("b_in10_jia");
    QVERIFY(!kZeroOperand.match(t2()).hasMatch());
}

void MainWindowTest::typing_into_the_boxes_changes_nothing_read() {
    for (const char* name : {"t1", "t2"}) {
        auto* box = widget<QPlainTextEdit>(name);
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("40 50 0 C:/x"));
        QTest::keyClick(box, Qt::Key_Return);
    }
    QVERIFY(t1().contains(QStringLiteral("40 50 0 C:/x")));
    QCOMPARE(state_->var.get(), 1);
    QCOMPARE(state_->var_chu0.get(), 1);
    QCOMPARE(state_->var_chuti_50.get(), 0);
    QCOMPARE(state_->tishu, 100);
    QVERIFY(state_->readyfor_print.empty());

    // The next command replaces what was typed, whole.
    click("b_in10_jia");
    QCOMPARE(t1(),
             kConfirmationHead + QStringLiteral("C:/数学题/10以内加法100题") + kConfirmationTail);
    QVERIFY(t2().startsWith(QStringLiteral("班级     ")));
    QVERIFY(!t2().contains(QStringLiteral("C:/x")));
}

void MainWindowTest::controls_and_variables_never_disagree() {
    state_->var.set(5);
    QVERIFY(widget<QRadioButton>("rdb5")->isChecked());
    QVERIFY(!widget<QRadioButton>("rdb1")->isChecked());
    state_->var.set(7);  // no radio button stands for 7
    for (auto* radio : window_->findChildren<QRadioButton*>()) {
        QCOMPARE(radio->isChecked(), radio->objectName() == QLatin1String("yemian1") ||
                                         radio->objectName() == QLatin1String("zihao0"));
    }
    click("rdb20");
    QCOMPARE(state_->var.get(), 20);

    state_->var_chu0.set(0);
    QVERIFY(!widget<QCheckBox>("chu_0")->isChecked());
    widget<QCheckBox>("chu_0")->setChecked(true);
    QCOMPARE(state_->var_chu0.get(), 1);

    state_->var_chuti_50.set(1);
    QVERIFY(widget<QCheckBox>("chuti_50")->isChecked());
    state_->var_chuti_50.set(0);
    QVERIFY(!widget<QCheckBox>("chuti_50")->isChecked());

    // The boxes that only set their variable, for the next generation.
    for (auto [name, variable] :
         {std::pair{"daan", &state_->var_daan}, std::pair{"buchongfu", &state_->var_buchongfu},
          std::pair{"pdf", &state_->var_pdf}}) {
        QCOMPARE(variable->get(), 0);
        QVERIFY(!widget<QCheckBox>(name)->isChecked());
        click(name);
        QCOMPARE(variable->get(), 1);
        variable->set(0);
        QVERIFY(!widget<QCheckBox>(name)->isChecked());
    }
}

void MainWindowTest::print_button_data() {
    QTest::addColumn<bool>("generate_first");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("printing_line");

    QTest::newRow("before any generation: the hint only") << false << false << false;
    QTest::newRow("after a generation: printed") << true << false << true;
    QTest::newRow("printer refuses") << true << true << false;
}

// The print button runs the print command on the window's state and status
// box, under a busy cursor that is restored however the command ends.
void MainWindowTest::print_button() {
    QFETCH(bool, generate_first);
    QFETCH(bool, refuse);
    QFETCH(bool, printing_line);

    const QString stem = QStringLiteral("C:/数学题/10以内减法100题");
    if (generate_first) click("b_in10_jian");
    printer_->refuse = refuse;
    click("b_daying");

    QVERIFY2(printer_->busy_throughout, "the busy cursor shows while the printer works");
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    if (!generate_first) {
        QVERIFY(printer_->steps.isEmpty());
        QCOMPARE(t1(), QStringLiteral("请先点击题目按钮，待文件生成后再点打印按钮!!!"));
        return;
    }
    QCOMPARE(printer_->steps, QStringList{QStringLiteral("print")});
    QCOMPARE(printer_->opened, stem);
    QCOMPARE(printer_->pages, std::size_t{1});
    QVERIFY(t1().startsWith(kConfirmationHead + stem + kConfirmationTail));
    QCOMPARE(t1().endsWith(QStringLiteral("\n文件打印中...（每一张题目都不一样）")), printing_line);
    QCOMPARE(QString::fromStdString(state_->readyfor_print), stem);
}

// While the printer works the window keeps handling events (it paints
// and its timers run), but clicks and keys made meanwhile are dropped, not
// run afterwards: an impatient second press prints once.
void MainWindowTest::input_during_a_command_is_dropped() {
    click("b_in10_jian");
    printer_->hold_print = true;
    QTest::mouseClick(widget("b_daying"), Qt::LeftButton);
    QVERIFY(window_->busy());
    QTRY_VERIFY(printer_->steps.contains(QStringLiteral("print")));

    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    QTRY_VERIFY(ticks >= 3);
    widget("t2")->repaint();  // painting still works on the window's thread

    QTest::mouseClick(widget("b_daying"), Qt::LeftButton);
    QTest::mouseClick(widget("chuti_50"), Qt::LeftButton);
    QTest::mouseClick(widget("rdb40"), Qt::LeftButton);
    QTest::mouseClick(widget("b_in10_jia"), Qt::LeftButton);
    widget("chu_0")->setFocus();
    QTest::keyClick(widget("chu_0"), Qt::Key_Space);

    QSignalSpy finished(window_.get(), &MainWindow::command_finished);
    printer_->hold_print = false;
    QVERIFY(finished.wait(60000));
    QTest::qWait(100);  // anything queued would run now
    QVERIFY(!window_->busy());
    QCOMPARE(printer_->steps, QStringList{QStringLiteral("print")});
    QCOMPARE(state_->var.get(), 1);
    QCOMPARE(state_->var_chu0.get(), 1);
    QCOMPARE(state_->var_chuti_50.get(), 0);
    QVERIFY(widget<QRadioButton>("rdb1")->isChecked());
    const QString stem = QStringLiteral("C:/数学题/10以内减法100题");
    QCOMPARE(t1(), kConfirmationHead + stem + kConfirmationTail +
                       QStringLiteral("\n文件打印中...（每一张题目都不一样）"));
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    // Once the command has ended, the button prints again.
    click("b_daying");
    QCOMPARE(printer_->steps.count(QStringLiteral("print")), 2);
}

// Closing the window while the print service does not answer ends the print
// at once: the print's folder is removed and the window closes within a few
// seconds, long before the print would give up on the service.
void MainWindowTest::closing_during_a_hung_print_ends_it() {
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QVERIFY(QDir(scratch.path()).mkpath(QStringLiteral("t")));
    // A print service that takes the connection and never answers.
    const QByteArray socket_path = QFile::encodeName(scratch.filePath(QStringLiteral("s.sock")));
    const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(silent >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(static_cast<std::size_t>(socket_path.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, socket_path.constData(), socket_path.size());
    QCOMPARE(::bind(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    QCOMPARE(::listen(silent, 8), 0);
    const QByteArray old_server = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", socket_path);
    auto restore_server = qScopeGuard([&] {
        ::close(silent);
        if (old_server.isNull()) {
            qunsetenv("CUPS_SERVER");
        } else {
            qputenv("CUPS_SERVER", old_server);
        }
    });

    CupsPrinterOptions options;
    options.temp_root = scratch.filePath(QStringLiteral("t")).toStdString();
    options.answer_timeout = std::chrono::seconds(60);
    window_.reset();
    cups_printer_ = std::make_unique<CupsPrinter>(options);
    window_ = build_window(*state_, {*spreadsheet_, *cups_printer_, *random_});
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    const bool quit_on_close = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    auto restore =
        qScopeGuard([quit_on_close] { QApplication::setQuitOnLastWindowClosed(quit_on_close); });

    click("b_in10_jian");
    QTest::mouseClick(widget("b_daying"), Qt::LeftButton);
    QTest::qWait(500);  // the PDF is written, the print waits for the service
    QVERIFY(window_->busy());

    QElapsedTimer closing;
    closing.start();
    window_->close();
    QTRY_VERIFY_WITH_TIMEOUT(!window_->isVisible(), 10000);
    QVERIFY2(closing.elapsed() < 5000, qPrintable(QString::number(closing.elapsed())));

    QVERIFY(!window_->busy());
    QVERIFY(t1().contains(QStringLiteral("打印失败：打印已停止")));
    QCOMPARE(QDir(scratch.filePath(QStringLiteral("t")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void MainWindowTest::a_full_disk_keeps_the_earlier_pair_data() {
    QTest::addColumn<qint64>("left");  // bytes left free on the disk
    QTest::newRow("full") << qint64{0};
    QTest::newRow("nearly full") << qint64{6 * 1024};
}

// The output folder's disk fills up between two presses of 40 sheets with
// the key ticked: the second press says so and the first pair stays as it was.
void MainWindowTest::a_full_disk_keeps_the_earlier_pair() {
    QFETCH(qint64, left);
    const QString disk = home_->filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(disk));
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=2m"), QStringLiteral("tovimo-test"), disk}) != 0) {
        QSKIP("needs root to mount a small file system");
    }
    struct Unmount {
        QString disk;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {disk}); }
    } unmount{disk};
    const QByteArray old_home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(disk));
    struct RestoreHome {
        QByteArray home;
        ~RestoreHome() { qputenv("HOME", home); }
    } restore{old_home};
    QVERIFY(ensure_output_folder().ok());

    click("rdb40");
    click("daan");
    click("b_in10_jia");
    QVERIFY2(t1().contains(QStringLiteral("已生成答案")), qPrintable(t1()));
    const QDir folder(disk + QStringLiteral("/数学题"));
    auto files = [&] {
        QMap<QString, QByteArray> contents;
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
            QFile file(folder.filePath(name));
            contents[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }
        return contents;
    };
    const auto before = files();
    QCOMPARE(before.size(), 2);

    {
        QFile filler(disk + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        QVERIFY(filler.resize(std::max<qint64>(0, filler.size() - left)));
    }
    click("b_in10_jia");

    const QString status = t1();
    QVERIFY2(status.startsWith(QStringLiteral("生成失败：无法保存 ")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("磁盘已满")), qPrintable(status));
    QVERIFY2(!status.contains(QLatin1Char('\n')), qPrintable(status));
    QVERIFY(display_columns(status.toStdString()) <= kStatusColumns);
    const QTextBlock line = widget<QPlainTextEdit>("t1")->document()->firstBlock();
    QCOMPARE(line.layout()->lineCount(), 1);  // shown on one line, not wrapped
    QCOMPARE(files(), before);
    QFile::remove(disk + QStringLiteral("/filler"));
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
