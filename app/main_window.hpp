#pragma once

#include <QFont>
#include <QWidget>
#include <memory>
#include <vector>

#include "core/daying.hpp"
#include "core/program_state.hpp"
#include "worksheet/generate.hpp"
#include "worksheet/random_source.hpp"
#include "worksheet/spreadsheet_automation.hpp"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tovimo {

class QtTextBox;

inline constexpr int kWindowWidth = 1200;
inline constexpr int kWindowHeight = 570;

// What the commands drive besides the program state: main hands in the real
// spreadsheet, printer and random source, tests hand in their own.
struct Collaborators {
    SpreadsheetAutomation& spreadsheet;
    WorkbookPrinter& printer;
    RandomSource& random;
};

// The program's one window, "windows". Constructing it sets only its title and
// size; create_widgets() adds the labels, boxes and controls, so that start-up
// can hand the window its icon in between. The state must outlive the window.
class MainWindow final : public QWidget {
    Q_OBJECT

  public:
    MainWindow(ProgramState& state, Collaborators collaborators);
    ~MainWindow() override;

    // Labels, text boxes, the about text, the controls bound to the state, then
    // every widget placed. Runs once.
    void create_widgets();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void create_labels_and_boxes();
    void create_sheet_count_choice();
    void create_check_buttons();
    void create_push_buttons();
    void place_widgets();
    void centre_top_banner();
    void show_sheet_count(int value);

    ProgramState& state_;
    Collaborators collaborators_;

    QLabel* l_ = nullptr;
    QLabel* l2_ = nullptr;
    QLabel* l3_ = nullptr;
    QLabel* l5_ = nullptr;
    QPlainTextEdit* t1_ = nullptr;
    QPlainTextEdit* t2_ = nullptr;
    std::vector<QRadioButton*> sheet_counts_;
    QButtonGroup* sheet_count_group_ = nullptr;
    QCheckBox* chu_0_ = nullptr;
    QCheckBox* chuti_50_ = nullptr;
    std::vector<QPushButton*> type_buttons_;
    QPushButton* b_daying_ = nullptr;

    std::unique_ptr<QtTextBox> t1_box_;
    std::unique_ptr<QtTextBox> t2_box_;
    std::unique_ptr<GenerateContext> context_;
};

// The fixed-width font of both text boxes: the system's fixed-width face, at
// the largest size not above the usual one at which the whole 75 x 36 preview
// box fits inside the window and the 90-character status box ends left of it.
// `chrome` is what a box adds around its text on each axis (frame and margins).
QFont text_box_font(int chrome);

}  // namespace tovimo
