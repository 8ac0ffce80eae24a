// The status box of the Qt window around a print: the lines of the workbook
// and its key stay above the print line, and after a generation that saved
// nothing the print button says why instead of printing.

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>

#include "app/startup.hpp"
#include "platform/output_folder.hpp"
#include "platform/random_source.hpp"
#include "platform/xlsx_spreadsheet.hpp"
#include "tests/fake_printers.hpp"
#include "worksheet/text_fit.hpp"

using namespace tovimo;
using testing::CountingPrinter;

class StatusBoxTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void a_print_keeps_the_lines_of_the_workbook_and_its_key();
    void after_a_generation_that_saved_nothing_the_print_says_why();

  private:
    QString t1() {
        return window_->findChild<QPlainTextEdit*>(QStringLiteral("t1"))->toPlainText();
    }
    void click(const char* name) {
        QTest::mouseClick(window_->findChild<QWidget*>(QLatin1String(name)), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window_->busy(), 60000);
    }
    void expect_within_the_box(int lines) {
        const QStringList split = t1().split(QLatin1Char('\n'));
        QCOMPARE(split.size(), lines);
        for (const QString& line : split) {
            QVERIFY2(display_columns(line.toStdString()) <= kStatusColumns, qPrintable(line));
        }
    }

    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<ProgramState> state_;
    std::unique_ptr<XlsxSpreadsheet> spreadsheet_;
    std::unique_ptr<CountingPrinter> printer_;
    std::unique_ptr<SystemRandomSource> random_;
    std::unique_ptr<MainWindow> window_;
};

void StatusBoxTest::init() {
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid());
    qputenv("HOME", QFile::encodeName(home_->path()));
    QVERIFY(ensure_output_folder().ok());
    state_ = std::make_unique<ProgramState>();
    spreadsheet_ = std::make_unique<XlsxSpreadsheet>();
    printer_ = std::make_unique<CountingPrinter>();
    random_ = std::make_unique<SystemRandomSource>();
    window_ = build_window(*state_, {*spreadsheet_, *printer_, *random_});
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void StatusBoxTest::cleanup() {
    window_.reset();
    state_.reset();
    home_.reset();
}

void StatusBoxTest::a_print_keeps_the_lines_of_the_workbook_and_its_key() {
    click("daan");
    click("b_in100_lianjia_and_lianjian_ronghe");  // the longest name of all
    const QString generated = t1();
    QVERIFY2(generated.contains(QStringLiteral("\n已生成答案 C:/数学题/")), qPrintable(generated));
    click("b_daying");
    QCOMPARE(t1(), generated + QStringLiteral("\n文件打印中...（每一张题目都不一样）"));
    expect_within_the_box(3);
}

void StatusBoxTest::after_a_generation_that_saved_nothing_the_print_says_why() {
    click("b_in10_jia");
    // A folder where the next workbook goes: not the program's to replace.
    const std::filesystem::path in_the_way =
        workbook_file(std::string("C:/数学题/10以内减法100题"));
    std::filesystem::create_directory(in_the_way);
    click("b_in10_jian");
    QVERIFY2(t1().startsWith(QStringLiteral("生成失败：")), qPrintable(t1()));
    click("b_daying");
    QCOMPARE(printer_->steps, 0);
    // The cause of the failure, its file's name shortened where the line needs it.
    QVERIFY2(t1().startsWith(QStringLiteral("上次生成没有保存成功：10以")), qPrintable(t1()));
    QVERIFY2(t1().endsWith(
                 QStringLiteral("100题.xlsx 是一个文件夹，不是本程序的文件：请移走它后再点一次")),
             qPrintable(t1()));
    expect_within_the_box(1);

    std::filesystem::remove(in_the_way);
    click("b_in10_jian");
    click("b_daying");
    QVERIFY(printer_->steps > 0);
}

QTEST_MAIN(StatusBoxTest)
#include "status_box_test.moc"
