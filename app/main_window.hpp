#pragma once

#include <QFont>
#include <QHash>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "core/daying.hpp"
#include "core/settings.hpp"
#include "core/window_layout.hpp"
#include "mixes/mix_store.hpp"
#include "worksheet/generate.hpp"
#include "worksheet/program_state.hpp"
#include "worksheet/random_source.hpp"
#include "worksheet/spreadsheet_automation.hpp"

class QButtonGroup;
class QLabel;
class QPlainTextEdit;

namespace tovimo {

class QtTextBox;

// What the commands drive besides the program state: main hands in the real
// spreadsheet, printer and random source, tests hand in their own.
struct Collaborators {
    SpreadsheetAutomation& spreadsheet;
    WorkbookPrinter& printer;
    RandomSource& random;
    PdfWriter* pdf = nullptr;       // none: no PDFs beside the workbooks
    MixStore* mix_store = nullptr;  // where the mixes are read from and saved; none: not kept
    SettingsStore* settings = nullptr;  // where the choices are saved at every change; none: not kept
    // Stamps each generation's pages; none: their feet hold the numbers only.
    const Clock* clock = nullptr;
};

// The program's one window, "windows", built from the widget table. Constructing
// it sets only its title and size; create_widgets() adds the widgets, so that
// start-up can hand the window its icon in between. The state must outlive it.
//
// Generating and printing run off the window's thread: the window keeps
// painting and shows the busy cursor, and input made meanwhile is dropped.
class MainWindow final : public QWidget {
    Q_OBJECT

  public:
    MainWindow(ProgramState& state, Collaborators collaborators);
    ~MainWindow() override;

    // Every widget of the table, bound to the state, then placed. Runs once.
    void create_widgets();

    // Whether a command is running.
    bool busy() const { return busy_; }

    // Shows the third page's buttons anew after the saved mixes have changed
    // (their number, names or order).
    void refresh_mixes();

    // What "编辑组合…" opens; without one the button does nothing.
    using MixEditor = std::function<void(MainWindow&)>;
    void set_mix_editor(MixEditor editor) { mix_editor_ = std::move(editor); }

  signals:
    // A command has ended and everything it wrote is in the boxes.
    void command_finished();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QWidget* create_widget(const WidgetEntry& entry, const QFont& box_font, int box_chrome,
                           int scroll_bar);
    void bind_radio_buttons(QButtonGroup* group, ControlVariable& variable);
    // The page of type buttons var_yemian names, with the mixes as they are.
    void show_page();
    void run(const WidgetEntry& entry);
    void finish_command();
    void centre_top_banner();

    ProgramState& state_;
    Collaborators collaborators_;

    QHash<QString, QWidget*> widgets_;
    // One group per variable: sheet count, page, 字号.
    std::map<Binding, QButtonGroup*> radio_groups_;
    void show_greyed();
    MixEditor mix_editor_;
    std::unique_ptr<QtTextBox> t1_box_;
    std::unique_ptr<QtTextBox> t2_box_;
    std::unique_ptr<GenerateContext> generate_context_;
    std::unique_ptr<CommandContext> command_context_;
    std::unique_ptr<SettingsKeeper> settings_keeper_;  // says a failed save in t1

    // What the table's pixels are drawn at: 96, or less where the screen is
    // too small for the window (down to 75 %).
    int layout_dpi_ = 96;
    int scaled(int pixels) const { return scale_pixels(pixels, layout_dpi_); }

    bool busy_ = false;
    bool printing_ = false;
    bool close_pending_ = false;
    std::thread worker_;
};

// The fixed-width font of both text boxes: the system's fixed-width face, at
// the largest size not above the usual one (at `dpi`) at which both boxes fit
// the window drawn at `dpi`.
// `chrome` is what a box adds around its text on each axis (frame and margins),
// `scroll_bar` the width of the preview's bar.
QFont text_box_font(int chrome, int scroll_bar, int dpi = 96);

}  // namespace tovimo
