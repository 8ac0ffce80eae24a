#include "app/main_window.hpp"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QString>
#include <cmath>

#include "app/open_folder.hpp"
#include "platform/qt_text_box.hpp"

namespace tovimo {

namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString colour(std::string_view name) { return QColor(static_cast<QRgb>(colour_rgb(name))).name(); }

QString colours(const WidgetEntry& entry) {
    return QStringLiteral("background-color: %1; color: %2;")
        .arg(colour(entry.background), colour(entry.foreground));
}

// A coloured push button keeps a raised border of its own colour, pressed in
// while it is held down; greyed, its text fades halfway into the background.
QString button_colours(const WidgetEntry& entry) {
    const QColor back(static_cast<QRgb>(colour_rgb(entry.background)));
    const QColor text(static_cast<QRgb>(colour_rgb(entry.foreground)));
    const QColor faded((back.red() + text.red()) / 2, (back.green() + text.green()) / 2,
                       (back.blue() + text.blue()) / 2);
    return QStringLiteral(
               "QPushButton { %1 border: 2px outset %2; }"
               " QPushButton:pressed { border-style: inset; }"
               " QPushButton:disabled { color: %3; }")
        .arg(colours(entry), colour(entry.background), faded.name());
}

// Push buttons are sized in characters, with the space a character-cell
// toolkit puts around a button's text on each side. The side space is kept
// small so the third column ends left of the preview box.
constexpr int kButtonPadX = 1;
constexpr int kButtonPadY = 4;

QSize button_size(const QFont& font, int columns, int lines) {
    const QFontMetricsF metrics(font);
    return {static_cast<int>(std::ceil(columns * metrics.horizontalAdvance(QLatin1Char('0')))) +
                2 * kButtonPadX,
            static_cast<int>(std::ceil(lines * metrics.lineSpacing())) + 2 * kButtonPadY};
}

QSize box_size(const QFont& font, const WidgetEntry& entry, int chrome, int scroll_bar) {
    const QFontMetricsF metrics(font);
    const BoxSize size = text_box_pixels(metrics.horizontalAdvance(QLatin1Char('0')),
                                         static_cast<int>(std::ceil(metrics.lineSpacing())),
                                         entry.columns, entry.lines, chrome);
    return {size.width + (entry.scrolls ? scroll_bar : 0), size.height};
}

// A mix's name wider than its button is set smaller, down to two thirds of the
// usual size, so that the whole name shows (a name is at most 24 columns).
void fit_name(QPushButton& button, const QFont& usual) {
    QFont font = usual;
    const int room = button.width() - 2 * kButtonPadX - 4;  // inside the border
    const qreal smallest = usual.pointSizeF() * 2 / 3;
    while (usual.pointSizeF() > 0 && QFontMetricsF(font).horizontalAdvance(button.text()) > room &&
           font.pointSizeF() - 0.25 >= smallest)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    button.setFont(font);
}

bool is_input(const QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}

}  // namespace

QFont text_box_font(int chrome, int scroll_bar, int dpi) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    constexpr int kSmallestPixelSize = 6;
    for (int px = scale_pixels(QFontInfo(font).pixelSize(), dpi); px > kSmallestPixelSize; --px) {
        font.setPixelSize(px);
        const QFontMetricsF metrics(font);
        if (text_boxes_fit(metrics.horizontalAdvance(QLatin1Char('0')),
                           static_cast<int>(std::ceil(metrics.lineSpacing())), chrome, scroll_bar,
                           dpi)) {
            break;
        }
    }
    return font;
}

MainWindow::MainWindow(ProgramState& state, Collaborators collaborators)
    : state_(state), collaborators_(collaborators) {
    setObjectName(qs(kWindowName));
    setWindowTitle(qs(kWindowTitle));
    // Whole on a small screen's free room, as far as 75 % allows; the frame
    // is not known before the window shows, so a usual one is allowed for.
    constexpr int kFrameWidth = 16;
    constexpr int kFrameHeight = 48;
    if (const QScreen* shown_on = screen()) {
        const QRect room = shown_on->availableGeometry();
        layout_dpi_ = window_fit_dpi(room.width(), room.height(), kFrameWidth, kFrameHeight);
    }
    resize(scaled(kWindowWidth), scaled(kWindowHeight));
}

MainWindow::~MainWindow() {
    // A command still running finishes before the boxes it writes go away.
    if (worker_.joinable()) worker_.join();
    if (busy_) {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
}

void MainWindow::create_widgets() {
    if (!widgets_.isEmpty()) return;

    // Both text boxes share one fixed-width font, fitted to the window.
    QPlainTextEdit probe;
    probe.ensurePolished();
    const int chrome =
        2 * (probe.frameWidth() + static_cast<int>(std::ceil(probe.document()->documentMargin())));
    // The preview's bar stands beside its columns.
    const int scroll_bar = probe.verticalScrollBar()->sizeHint().width();
    const QFont box_font = text_box_font(chrome, scroll_bar, layout_dpi_);
    // Every other text in the toolkit's font, at the window's factor.
    if (layout_dpi_ != 96) {
        QFont ui = QApplication::font();
        ui.setPointSizeF(ui.pointSizeF() * layout_dpi_ / 96.0);
        // Sizes round unevenly: a 27-column button still ends left of the next
        // column and of the preview.
        const int column_room = scaled(find_widget("t2")->x - grid_place(2 * kGridRows).x) - 1;
        while (button_size(ui, 27, 1).width() > column_room && ui.pointSizeF() > 4)
            ui.setPointSizeF(ui.pointSizeF() - 0.25);
        setFont(ui);
    }

    for (const WidgetEntry& entry : window_widgets()) {
        QWidget* widget = create_widget(entry, box_font, chrome, scroll_bar);
        widget->setObjectName(qs(entry.name));
        widgets_.insert(widget->objectName(), widget);
    }
    for (const auto& [binding, group] : radio_groups_)
        bind_radio_buttons(group, bound_variable(state_, binding));

    t1_box_ = std::make_unique<QtTextBox>(*qobject_cast<QPlainTextEdit*>(widgets_["t1"]));
    t2_box_ = std::make_unique<QtTextBox>(*qobject_cast<QPlainTextEdit*>(widgets_["t2"]));
    generate_context_ = std::make_unique<GenerateContext>(
        GenerateContext{state_, *t1_box_, *t2_box_, collaborators_.spreadsheet,
                        collaborators_.random, collaborators_.pdf, collaborators_.clock});
    command_context_ = std::make_unique<CommandContext>(
        CommandContext{*generate_context_, collaborators_.printer});
    if (collaborators_.settings != nullptr)
        settings_keeper_ =
            std::make_unique<SettingsKeeper>(state_, *collaborators_.settings, *t1_box_);

    // Placed after all exist; placing never changes which lies on top.
    for (const WidgetEntry& entry : window_widgets())
        if (entry.x != kPackedAtTop)
            widgets_[qs(entry.name)]->move(scaled(entry.x), scaled(entry.y));
    centre_top_banner();
    show_page();
    show_greyed();
    state_.var_yemian.observe([window = QPointer<MainWindow>(this)](int) {
        if (window) window->show_page();
    });
    // Greyed controls follow the variables their rules read.
    for (const WidgetEntry& entry : window_widgets()) {
        for (const GreyRule& rule : entry.greyed) {
            if (rule.variable == Binding::none) continue;
            bound_variable(state_, rule.variable)
                .observe([window = QPointer<MainWindow>(this)](int) {
                    if (window) window->show_greyed();
                });
        }
    }
}

void MainWindow::show_greyed() {
    for (const WidgetEntry& entry : window_widgets()) {
        if (!has_grey_rules(entry)) continue;
        if (QWidget* widget = widgets_.value(qs(entry.name)))
            widget->setEnabled(!widget_greyed(entry, state_));
    }
}

void MainWindow::refresh_mixes() { show_page(); }

void MainWindow::show_page() {
    const int page = state_.var_yemian.get();
    for (const WidgetEntry& entry : window_widgets()) {
        QWidget* widget = widgets_.value(qs(entry.name));
        if (widget == nullptr) continue;
        if (entry.page == 0) continue;
        if (entry.command == Command::generate_mix) {
            auto* button = qobject_cast<QPushButton*>(widget);
            button->setText(qs(shown_text(entry, state_.mixes)));
            fit_name(*button, font());
        }
        const WidgetPlace at = widget_place(entry, page, state_.mixes.size());
        widget->move(scaled(at.x), scaled(at.y));
        widget->setVisible(at.shown);
    }
}

QWidget* MainWindow::create_widget(const WidgetEntry& entry, const QFont& box_font, int box_chrome,
                                   int scroll_bar) {
    switch (entry.kind) {
        case WidgetKind::label: {
            auto* label = new QLabel(qs(entry.text), this);
            // The banner labels share one font; the toolkit's default face serves.
            if (entry.banner_font) label->setFont(font());
            if (!entry.background.empty()) {
                label->setStyleSheet(colours(entry));
                label->setMargin(2);  // a little colour around the text
            }
            label->adjustSize();
            return label;
        }
        case WidgetKind::text_box: {
            auto* box = new QPlainTextEdit(this);
            // A box shows as many characters and lines as it is sized for; the
            // preview's bar, always in its place beside them, shows when there
            // is more, and the mouse wheel scrolls it.
            box->setVerticalScrollBarPolicy(entry.scrolls ? Qt::ScrollBarAlwaysOn
                                                          : Qt::ScrollBarAlwaysOff);
            box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            box->setFont(box_font);
            box->resize(box_size(box_font, entry, box_chrome, scroll_bar));
            box->setPlainText(qs(entry.text));
            return box;
        }
        case WidgetKind::radio_button: {
            auto* radio = new QRadioButton(qs(entry.text), this);
            radio->adjustSize();
            QButtonGroup*& group = radio_groups_[entry.variable];
            if (group == nullptr) {
                group = new QButtonGroup(this);
                group->setExclusive(true);
            }
            group->addButton(radio, entry.value);
            // The choice's command once the variable holds it (timu keeps
            // tishu the 字号's count).
            connect(radio, &QRadioButton::toggled, this, [this, &entry](bool on) {
                if (!on || entry.command == Command::none || !command_context_) return;
                bound_variable(state_, entry.variable).set(entry.value);
                run(entry);
            });
            return radio;
        }
        case WidgetKind::check_button: {
            auto* box = new QCheckBox(qs(entry.text), this);
            box->adjustSize();
            // Ticked exactly when the variable holds the on value.
            ControlVariable& variable = bound_variable(state_, entry.variable);
            box->setChecked(variable.get() == entry.value);
            variable.observe([box, on = entry.value](int value) {
                const QSignalBlocker blocker(box);
                box->setChecked(value == on);
            });
            connect(box, &QCheckBox::toggled, this, [this, &entry, &variable](bool ticked) {
                variable.set(ticked ? entry.value : 0);
                run(entry);
            });
            return box;
        }
        case WidgetKind::push_button: {
            auto* button = new QPushButton(qs(entry.text), this);
            button->setFixedSize(button_size(button->font(), entry.columns, entry.lines));
            if (!entry.background.empty()) button->setStyleSheet(button_colours(entry));
            if (entry.command == Command::open_folder) button->setToolTip(open_folder_tooltip());
            connect(button, &QPushButton::clicked, this, [this, &entry] { run(entry); });
            return button;
        }
    }
    return nullptr;
}

void MainWindow::bind_radio_buttons(QButtonGroup* group, ControlVariable& variable) {
    auto show = [group = QPointer<QButtonGroup>(group)](int value) {
        if (!group) return;
        const QSignalBlocker blocker(group);
        if (QAbstractButton* radio = group->button(value)) {
            radio->setChecked(true);
            return;
        }
        // A value that no radio button stands for: none is selected.
        group->setExclusive(false);
        for (QAbstractButton* radio : group->buttons()) radio->setChecked(false);
        group->setExclusive(true);
    };
    show(variable.get());
    variable.observe(show);
    connect(group, &QButtonGroup::idToggled, this, [&variable](int value, bool checked) {
        if (checked) variable.set(value);
    });
}

void MainWindow::run(const WidgetEntry& entry) {
    if (busy_) return;  // input is dropped while a command runs
    if (entry.command == Command::edit_mixes) {
        if (mix_editor_) mix_editor_(*this);
        return;
    }
    if (entry.command == Command::open_folder) {
        if (const Status opened = open_output_folder(); !opened) {
            t1_box_->empty();
            t1_box_->append(opened.message());
        }
        return;
    }
    if (!is_long_command(entry.command)) {
        run_command(entry, *command_context_);
        return;
    }
    busy_ = true;
    printing_ = entry.command == Command::daying;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
    worker_ = std::thread([this, &entry] {
        run_command(entry, *command_context_);
        // Queued behind every line the command wrote into the boxes.
        QMetaObject::invokeMethod(this, &MainWindow::finish_command, Qt::QueuedConnection);
    });
}

void MainWindow::finish_command() {
    worker_.join();
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    busy_ = false;
    emit command_finished();
    if (close_pending_) close();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (busy_ && is_input(event)) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && (widget == this || isAncestorOf(widget))) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing during a command waits for its end: no workbook left unsaved. A
    // print is ended first, so that a hung office suite cannot hold the window.
    if (busy_) {
        if (printing_ && !close_pending_) collaborators_.printer.stop();
        close_pending_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// `l` is packed at the top edge: centred across the window, whatever its width.
void MainWindow::centre_top_banner() {
    if (QWidget* l = widgets_.value(QStringLiteral("l"))) l->move((width() - l->width()) / 2, 0);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    centre_top_banner();
}

}  // namespace tovimo
