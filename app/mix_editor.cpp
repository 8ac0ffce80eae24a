#include "app/mix_editor.hpp"

#include <QCheckBox>
#include <QCoreApplication>
#include <QWheelEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/page_fonts.hpp"

namespace tovimo {

namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Rows of types side by side in each page's group.
constexpr int kTypeColumns = 2;

QLabel* refusal_label(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setStyleSheet(QStringLiteral("color: #c00000;"));
    return label;
}

}  // namespace

MixEditorDialog::MixEditorDialog(std::vector<Mix>& mixes, MixStore& store, QWidget* parent)
    : QDialog(parent), model_(mixes), mixes_(mixes), store_(store) {
    model_.set_draws(chinese_face_draws);
    setObjectName(QStringLiteral("mix_editor"));
    setWindowTitle(qs(kMixEditorTitle));
    setModal(true);

    // Created in the order Tab moves through them.
    auto* list_label = new QLabel(qs(kMixListLabel), this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("mix_list"));
    const QFontMetrics metrics(font());
    list_->setMinimumWidth(metrics.horizontalAdvance(QString(14, QChar(0x6C49))));

    auto* name_label = new QLabel(qs(kMixNameLabel), this);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("mix_name"));
    // Room for the longest name a button holds: 24 columns, 12 Chinese characters.
    name_->setMinimumWidth(metrics.horizontalAdvance(QString(13, QChar(0x6C49))));
    name_label->setBuddy(name_);
    name_refusal_ = refusal_label(this, "mix_name_refusal");
    notice_ = refusal_label(this, "mix_notice");
    notice_->setWordWrap(true);
    // Its two lines have their place whether said or not: nothing below moves
    // under the pointer when a line comes or goes.
    notice_->setFixedHeight(2 * metrics.lineSpacing() + 2 * notice_->margin());

    QWidget* types = create_types();
    auto* scroll = types_area_ = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("mix_types"));
    scroll->setWidget(types);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes from box to box, not to the area
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(types->minimumSizeHint().width() +
                            scroll->verticalScrollBar()->sizeHint().width() +
                            2 * scroll->frameWidth());

    total_ = new QLabel(this);
    total_->setObjectName(QStringLiteral("mix_total"));
    total_refusal_ = refusal_label(this, "mix_total_refusal");
    shuffled_ = new QCheckBox(qs(kMixShuffleText), this);
    shuffled_->setObjectName(QStringLiteral("mix_shuffled"));
    save_ = new QPushButton(qs(kMixSaveText), this);
    save_->setObjectName(QStringLiteral("mix_save"));
    save_->setDefault(true);  // Enter saves
    auto* remove = new QPushButton(qs(kMixDeleteText), this);
    remove->setObjectName(QStringLiteral("mix_delete"));
    remove->setAutoDefault(false);
    auto* cancel = new QPushButton(qs(kMixCancelText), this);
    cancel->setObjectName(QStringLiteral("mix_cancel"));
    cancel->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(list_label);
    left->addWidget(list_, 1);
    auto* name_row = new QHBoxLayout;
    name_row->addWidget(name_label);
    name_row->addWidget(name_);
    name_row->addWidget(name_refusal_, 1);
    auto* total_row = new QHBoxLayout;
    total_row->addWidget(total_);
    total_row->addWidget(total_refusal_, 1);
    total_row->addWidget(shuffled_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save_);
    buttons->addWidget(remove);
    buttons->addWidget(cancel);
    auto* right = new QVBoxLayout;
    right->addLayout(name_row);
    right->addWidget(notice_);
    right->addWidget(scroll, 1);
    right->addLayout(total_row);
    right->addLayout(buttons);
    auto* whole = new QHBoxLayout(this);
    whole->addLayout(left);
    whole->addLayout(right, 1);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (showing_) return;
        model_.select(row > 0 ? std::optional<std::size_t>(static_cast<std::size_t>(row - 1))
                              : std::nullopt);
        show_model();
    });
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (showing_) return;
        model_.set_name(text.toStdString());
        show_checks();
    });
    connect(shuffled_, &QCheckBox::toggled, this, [this](bool on) { model_.set_shuffled(on); });
    connect(save_, &QPushButton::clicked, this, &MixEditorDialog::save);
    connect(remove, &QPushButton::clicked, this, &MixEditorDialog::remove);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    fill_list();
    show_model();
    // As tall as the window it opens over, where there is room; the types scroll.
    resize(sizeHint().width(), parent != nullptr ? parent->height() : 570);
    name_->setFocus();
}

QWidget* MixEditorDialog::create_types() {
    auto* types = new QWidget;
    auto* layout = new QVBoxLayout(types);
    std::size_t index = 0;
    for (const MixEditorGroup& group : model_.groups()) {
        auto* heading = new QLabel(qs(group.heading), types);
        heading->setObjectName(QStringLiteral("mix_page_%1").arg(group.page));
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        layout->addWidget(heading);
        auto* grid = new QGridLayout;
        // Down the first column, then the second: the order of the buttons.
        const int per_column =
            (static_cast<int>(group.rows.size()) + kTypeColumns - 1) / kTypeColumns;
        for (int i = 0; i < static_cast<int>(group.rows.size()); ++i, ++index) {
            const MixEditorRow& row = group.rows[static_cast<std::size_t>(i)];
            auto* label = new QLabel(qs(row.text), types);
            auto* count = new QSpinBox(types);
            count->setObjectName(QStringLiteral("mix_count_") + qs(row.type->key));
            // Room for what a teacher may type; over 100 is refused with a line.
            count->setRange(0, kMixCountTyped);
            count->setAccelerated(true);
            // The wheel scrolls the list; it changes a count only in the box being typed in.
            count->setFocusPolicy(Qt::StrongFocus);
            count->installEventFilter(this);
            label->setBuddy(count);
            const int column = 2 * (i / per_column);
            grid->addWidget(label, i % per_column, column);
            grid->addWidget(count, i % per_column, column + 1);
            connect(count, &QSpinBox::valueChanged, this, [this, index](int value) {
                if (showing_) return;
                model_.set_count(index, value);
                show_checks();
            });
            counts_.push_back(count);
        }
        layout->addLayout(grid);
    }
    layout->addStretch(1);
    // Tab goes down each column of boxes, as the rows read.
    for (std::size_t i = 1; i < counts_.size(); ++i) setTabOrder(counts_[i - 1], counts_[i]);
    return types;
}

void MixEditorDialog::fill_list() {
    showing_ = true;
    list_->clear();
    list_->addItem(qs(kMixNewEntry));
    for (const Mix& mix : model_.saved()) list_->addItem(qs(mix.name));
    showing_ = false;
}

void MixEditorDialog::show_model() {
    showing_ = true;
    const auto selected = model_.selected();
    list_->setCurrentRow(selected ? static_cast<int>(*selected) + 1 : 0);
    name_->setText(qs(model_.name()));
    for (std::size_t i = 0; i < counts_.size(); ++i) counts_[i]->setValue(model_.count(i));
    shuffled_->setChecked(model_.shuffled());
    showing_ = false;
    show_checks();
    // A saved mix shows its counts, wherever its types stand in the list.
    if (const auto first = model_.first_counted()) types_area_->ensureWidgetVisible(counts_[*first]);
}

bool MixEditorDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        auto* box = qobject_cast<QSpinBox*>(watched);
        if (box != nullptr && !box->hasFocus()) {
            QCoreApplication::sendEvent(types_area_->viewport(), event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MixEditorDialog::show_checks() {
    name_refusal_->setText(qs(model_.name_refusal()));
    total_->setText(qs(model_.total_text()));
    total_refusal_->setText(qs(model_.total_refusal()));
    const std::string full = model_.full_refusal();
    say(qs(full.empty() ? model_.notice() : full));
}

void MixEditorDialog::say(const QString& text) { notice_->setText(text); }

void MixEditorDialog::save() {
    if (const Status saved = model_.save(store_, mixes_); !saved) {
        say(qs(saved.message()));
        return;
    }
    changed_ = true;
    accept();
}

void MixEditorDialog::remove() {
    if (!model_.selected()) {
        say(QStringLiteral("请先在左边的列表里选一个组合"));
        return;
    }
    // Asked in the editor's own words, whatever the desktop's language.
    QMessageBox ask(QMessageBox::Question, qs(kMixEditorTitle), qs(model_.delete_question()),
                    QMessageBox::NoButton, this);
    QPushButton* yes = ask.addButton(QStringLiteral("删除"), QMessageBox::AcceptRole);
    QPushButton* no = ask.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    ask.setDefaultButton(no);
    ask.setEscapeButton(no);
    ask.exec();
    if (ask.clickedButton() != yes) return;
    if (const Status removed = model_.remove(store_, mixes_); !removed) {
        say(qs(removed.message()));
        return;
    }
    changed_ = true;
    fill_list();
    show_model();
}

void MixEditorDialog::keyPressEvent(QKeyEvent* event) {
    // Enter saves wherever the focus is, a count box or the list too.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        save();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool edit_mixes(QWidget* parent, std::vector<Mix>& mixes, MixStore& store) {
    MixEditorDialog dialog(mixes, store, parent);
    dialog.exec();
    return dialog.changed();
}

}  // namespace tovimo
