// A mix's button holds its whole name, the widest names a mix may have
// included: smaller text where the usual size would not fit, the usual size
// otherwise. Run at 100, 125 and 150 % display scale.
#include <QFontMetricsF>
#include <QPushButton>
#include <QTest>

#include "app/startup.hpp"
#include "platform/random_source.hpp"
#include "tests/fake_printers.hpp"
#include "tests/fakes.hpp"
#include "worksheet/text_fit.hpp"

using namespace tovimo;

class MixButtonTest : public QObject {
    Q_OBJECT

  private slots:
    void every_name_shows_whole();
};

void MixButtonTest::every_name_shows_whole() {
    // 24 columns each, the most a name may take.
    const std::vector<std::string> names = {"WWWWWWWWWWWWWWWWWWWWWWWW", "期末复习一二三四五六七八",
                                            "MMMMMMMMMMMMMMMMMMMMMMMM", "周测"};
    std::vector<Mix> mixes;
    for (const std::string& name : names) {
        QVERIFY(display_columns(name) <= kMixNameColumns);
        mixes.push_back({.name = name, .parts = {{"in10_jia", 100}}, .shuffled = true});
    }
    ProgramState state;
    tovimo::testing::AgreeableSpreadsheet spreadsheet;
    tovimo::testing::CountingPrinter printer;
    SystemRandomSource random;
    auto window = build_window(state, {spreadsheet, printer, random});
    window->show();
    state.mixes = mixes;  // as the editor leaves them
    window->refresh_mixes();
    state.var_yemian.set(3);
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto* button = window->findChild<QPushButton*>(QStringLiteral("b_zuhe%1").arg(i + 1));
        QVERIFY(button != nullptr && button->isVisible());
        QCOMPARE(button->text().toStdString(), names[i]);
        const qreal width = QFontMetricsF(button->font()).horizontalAdvance(button->text());
        QVERIFY2(width <= button->width() - 4,
                 qPrintable(QStringLiteral("%1: %2 px in %3").arg(button->text()).arg(width).arg(button->width())));
        // A short name keeps the usual size.
        if (names[i] == "周测") QCOMPARE(button->font(), window->font());
    }
}

QTEST_MAIN(MixButtonTest)
#include "mix_button_test.moc"
