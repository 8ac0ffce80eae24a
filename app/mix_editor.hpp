#pragma once

#include <QDialog>
#include <vector>

#include "core/mix_editor_model.hpp"
#include "mixes/mix.hpp"
#include "mixes/mix_store.hpp"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace tovimo {

// The editor "自选组合", modal over the window: a list of the saved mixes to
// pick one, its name, a count box for every type under its page's name, the
// total, "打乱顺序", and 保存 / 删除 / 取消. Enter saves, Escape cancels.
// Saving goes through the store; `mixes` (the program's) changes only with it.
class MixEditorDialog final : public QDialog {
    Q_OBJECT

  public:
    MixEditorDialog(std::vector<Mix>& mixes, MixStore& store, QWidget* parent = nullptr);

    // Whether a mix was saved or deleted while it was open.
    bool changed() const { return changed_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The wheel over a count box without the focus scrolls the list.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* create_types();
    void fill_list();
    void show_model();   // every field from the model
    void show_checks();  // the refusals, total and notice
    void save();
    void remove();
    void say(const QString& text);

    MixEditorModel model_;
    std::vector<Mix>& mixes_;
    MixStore& store_;

    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* name_refusal_ = nullptr;
    QLabel* notice_ = nullptr;
    QScrollArea* types_area_ = nullptr;
    std::vector<QSpinBox*> counts_;
    QLabel* total_ = nullptr;
    QLabel* total_refusal_ = nullptr;
    QCheckBox* shuffled_ = nullptr;
    QPushButton* save_ = nullptr;
    bool showing_ = false;
    bool changed_ = false;  // fields being filled from the model, not by the teacher
};

// Opens the editor over `parent`; true when the saved mixes changed.
bool edit_mixes(QWidget* parent, std::vector<Mix>& mixes, MixStore& store);

}  // namespace tovimo
