#include "app/main_window.hpp"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QString>
#include <array>
#include <cmath>
#include <string>

#include "catalogue/catalogue.hpp"
#include "platform/qt_text_box.hpp"

namespace tovimo {

namespace {

const char* const kTitle = "Tovimo-小学数学出题机v1.5.4";
const char* const kNotice = "电脑必须已经安装了wps或office";
const char* const kSteps = "            1.选择张数        2.选择题型        3.开始打印            ";
const char* const kPreviewHeading = "--- 打 印 预 览 ---";
const char* const kAboutText =
    "版本：v1.5.4\n"
    "作者：Tovimo 开发组\n"
    "发布时间：2024年9月1日            原帖地址:https://example.org/tovimo/v1.5.4";

struct SheetCount {
    int value;
    int x;
};
// The eight choices of var and where their radio buttons stand (all at y 50).
constexpr std::array<SheetCount, 8> kSheetCounts = {
    {{1, 27}, {2, 83}, {3, 139}, {5, 196}, {10, 256}, {20, 316}, {30, 376}, {40, 441}}};

// The type buttons stand in three columns of up to twelve, 35 pixels apart.
constexpr std::array<int, 3> kColumnX = {10, 230, 450};
constexpr int kButtonsPerColumn = 12;
constexpr int kFirstButtonY = 140;
constexpr int kButtonRowStep = 35;

// Text boxes: 90 x 3 and 75 x 36 characters, at these corners.
constexpr int kT1Columns = 90, kT1Lines = 3, kT1X = 12, kT1Y = 85;
constexpr int kT2Columns = 75, kT2Lines = 36, kT2X = 660, kT2Y = 84;

// Push buttons: 27 characters wide, with the space a character-cell toolkit
// puts around a button's text on each side (padding, border, focus ring). The
// side space is kept small so the third column ends left of the preview box.
constexpr int kButtonColumns = 27;
constexpr int kButtonPadX = 1;
constexpr int kButtonPadY = 4;

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The button text of a type: its sheet title with "-" after "以内" and the
// digit counts in full-width brackets.
QString button_text(const ProblemType& type) {
    QString text = qs(type.sheet_title);
    const QString within = QStringLiteral("以内");
    const qsizetype at = text.indexOf(within);
    if (at >= 0) text.insert(at + within.size(), QLatin1Char('-'));
    text.replace(QStringLiteral("(1位数)"), QStringLiteral("（1位数）"));
    text.replace(QStringLiteral("(2位数)"), QStringLiteral("（2位数）"));
    return text;
}

QString colours(const char* background, const char* text) {
    return QStringLiteral("background-color: %1; color: %2;")
        .arg(QLatin1String(background), QLatin1String(text));
}

// A coloured push button keeps a raised border of its own colour, pressed in
// while it is held down.
QString button_colours(const char* background, const char* text) {
    return QStringLiteral(
               "QPushButton { %1 border: 2px outset %2; }"
               " QPushButton:pressed { border-style: inset; }")
        .arg(colours(background, text), QLatin1String(background));
}

// A box lays its lines out on whole pixels and keeps one pixel spare below the
// last line before it scrolls.
QSize text_box_size(const QFont& font, int columns, int lines, int chrome) {
    const QFontMetricsF metrics(font);
    const int line_height = static_cast<int>(std::ceil(metrics.lineSpacing()));
    return {
        static_cast<int>(std::ceil(columns * metrics.horizontalAdvance(QLatin1Char('0')))) + chrome,
        lines * line_height + chrome + 1};
}

QSize button_size(const QFont& font, int lines) {
    const QFontMetricsF metrics(font);
    return {
        static_cast<int>(std::ceil(kButtonColumns * metrics.horizontalAdvance(QLatin1Char('0')))) +
            2 * kButtonPadX,
        static_cast<int>(std::ceil(lines * metrics.lineSpacing())) + 2 * kButtonPadY};
}

// The command of the print button may wait seconds for the office suite.
class BusyCursor {
  public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

QFont text_box_font(int chrome) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    constexpr int kSmallestPixelSize = 6;
    for (int px = QFontInfo(font).pixelSize(); px > kSmallestPixelSize; --px) {
        font.setPixelSize(px);
        const QSize t1 = text_box_size(font, kT1Columns, kT1Lines, chrome);
        const QSize t2 = text_box_size(font, kT2Columns, kT2Lines, chrome);
        if (kT2X + t2.width() <= kWindowWidth && kT2Y + t2.height() <= kWindowHeight &&
            kT1X + t1.width() <= kT2X) {
            break;
        }
    }
    return font;
}

MainWindow::MainWindow(ProgramState& state, Collaborators collaborators)
    : state_(state), collaborators_(collaborators) {
    setObjectName(QStringLiteral("windows"));
    setWindowTitle(QString::fromUtf8(kTitle));
    resize(kWindowWidth, kWindowHeight);
}

MainWindow::~MainWindow() = default;

void MainWindow::create_widgets() {
    if (l_ != nullptr) return;
    create_labels_and_boxes();
    create_sheet_count_choice();
    create_check_buttons();
    create_push_buttons();
    place_widgets();
}

void MainWindow::create_labels_and_boxes() {
    // The three banner labels share one font; the toolkit's default face serves.
    const QFont banner_font = QApplication::font();
    auto label = [&](const char* name, const char* text, bool banner) {
        auto* widget = new QLabel(QString::fromUtf8(text), this);
        widget->setObjectName(QLatin1String(name));
        if (banner) widget->setFont(banner_font);
        widget->adjustSize();
        return widget;
    };
    l_ = label("l", kNotice, true);
    l2_ = label("l2", kSteps, true);
    for (QLabel* banner : {l_, l2_}) {
        banner->setStyleSheet(colours("red", "white"));
        banner->setMargin(2);  // a little red around the white text
        banner->adjustSize();
    }
    l3_ = label("l3", "|", false);
    l5_ = label("l5", kPreviewHeading, true);

    auto box = [&](const char* name) {
        auto* widget = new QPlainTextEdit(this);
        widget->setObjectName(QLatin1String(name));
        // A box shows as many characters and lines as it is sized for; the
        // mouse wheel still scrolls a longer preview.
        widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widget->ensurePolished();
        return widget;
    };
    t1_ = box("t1");
    t2_ = box("t2");
    const int chrome =
        2 * (t2_->frameWidth() + static_cast<int>(std::ceil(t2_->document()->documentMargin())));
    const QFont font = text_box_font(chrome);
    t1_->setFont(font);
    t2_->setFont(font);
    t1_->resize(text_box_size(font, kT1Columns, kT1Lines, chrome));
    t2_->resize(text_box_size(font, kT2Columns, kT2Lines, chrome));

    t1_box_ = std::make_unique<QtTextBox>(*t1_);
    t2_box_ = std::make_unique<QtTextBox>(*t2_);
    t1_box_->append(kAboutText);
    context_ = std::make_unique<GenerateContext>(GenerateContext{
        state_, *t1_box_, *t2_box_, collaborators_.spreadsheet, collaborators_.random});
}

void MainWindow::create_sheet_count_choice() {
    state_.var.set(1);
    sheet_count_group_ = new QButtonGroup(this);
    sheet_count_group_->setExclusive(true);
    for (const SheetCount& choice : kSheetCounts) {
        auto* radio = new QRadioButton(QString::number(choice.value) + QStringLiteral("张"), this);
        radio->setObjectName(QStringLiteral("rdb%1").arg(choice.value));
        radio->adjustSize();
        sheet_count_group_->addButton(radio, choice.value);
        sheet_counts_.push_back(radio);
    }
    show_sheet_count(state_.var.get());
    connect(sheet_count_group_, &QButtonGroup::idToggled, this, [this](int value, bool checked) {
        if (checked) state_.var.set(value);
    });
    state_.var.observe([this](int value) { show_sheet_count(value); });
}

void MainWindow::show_sheet_count(int value) {
    const QSignalBlocker blocker(sheet_count_group_);
    if (QAbstractButton* radio = sheet_count_group_->button(value)) {
        radio->setChecked(true);
        return;
    }
    // A value that no radio button stands for: none is selected.
    sheet_count_group_->setExclusive(false);
    for (QRadioButton* radio : sheet_counts_) radio->setChecked(false);
    sheet_count_group_->setExclusive(true);
}

void MainWindow::create_check_buttons() {
    // A check button is ticked exactly when its variable holds the on value 1.
    auto bind = [this](QCheckBox* box, ControlVariable& variable) {
        box->setChecked(variable.get() == 1);
        variable.observe([box](int value) {
            const QSignalBlocker blocker(box);
            box->setChecked(value == 1);
        });
    };

    state_.var_chu0.set(1);
    chu_0_ = new QCheckBox(QStringLiteral("除 '0'"), this);
    chu_0_->setObjectName(QStringLiteral("chu_0"));
    chu_0_->adjustSize();
    bind(chu_0_, state_.var_chu0);
    connect(chu_0_, &QCheckBox::toggled, this,
            [this](bool on) { state_.var_chu0.set(on ? 1 : 0); });

    chuti_50_ = new QCheckBox(QStringLiteral("50 题"), this);
    chuti_50_->setObjectName(QStringLiteral("chuti_50"));
    chuti_50_->adjustSize();
    bind(chuti_50_, state_.var_chuti_50);
    connect(chuti_50_, &QCheckBox::toggled, this, [this](bool on) {
        state_.var_chuti_50.set(on ? 1 : 0);
        timu(state_);
    });
}

void MainWindow::create_push_buttons() {
    for (const ProblemType* type : catalogue::all_types()) {
        auto* button = new QPushButton(button_text(*type), this);
        button->setObjectName(QStringLiteral("b_") + qs(type->key));
        button->setFixedSize(button_size(button->font(), 1));
        if (type->key.find("tiankongti") != std::string_view::npos) {
            button->setStyleSheet(button_colours("gray", "white"));
        }
        connect(button, &QPushButton::clicked, this,
                [this, type] { generate_workbook(*type, *context_); });
        type_buttons_.push_back(button);
    }

    b_daying_ = new QPushButton(QStringLiteral("开 始 打 印"), this);
    b_daying_->setObjectName(QStringLiteral("b_daying"));
    b_daying_->setFixedSize(button_size(b_daying_->font(), 3));
    b_daying_->setStyleSheet(button_colours("green", "white"));
    connect(b_daying_, &QPushButton::clicked, this, [this] {
        const BusyCursor busy;
        daying(state_, *t1_box_, collaborators_.printer);
    });
}

void MainWindow::place_widgets() {
    centre_top_banner();
    l2_->move(320, 25);
    t1_->move(kT1X, kT1Y);
    for (std::size_t i = 0; i < kSheetCounts.size(); ++i)
        sheet_counts_[i]->move(kSheetCounts[i].x, 50);
    l3_->move(500, 50);
    chu_0_->move(515, 50);
    chuti_50_->move(571, 50);
    l5_->move(845, 58);
    for (std::size_t i = 0; i < type_buttons_.size(); ++i) {
        const auto column = static_cast<int>(i) / kButtonsPerColumn;
        const auto row = static_cast<int>(i) % kButtonsPerColumn;
        type_buttons_[i]->move(kColumnX[static_cast<std::size_t>(column)],
                               kFirstButtonY + row * kButtonRowStep);
    }
    b_daying_->move(450, 491);
    t2_->move(kT2X, kT2Y);
}

// `l` is packed at the top edge: centred across the window, whatever its width.
void MainWindow::centre_top_banner() {
    if (l_ != nullptr) l_->move((width() - l_->width()) / 2, 0);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    centre_top_banner();
}

}  // namespace tovimo
