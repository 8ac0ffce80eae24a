#pragma once

#include <memory>

#include "app/main_window.hpp"
#include "worksheet/program_state.hpp"

class QWidget;

namespace tovimo {

// Hands the icon img1 to the window, decoded in memory. The icon is only
// cosmetic: when it cannot be loaded the window keeps the toolkit's default
// icon, and false comes back.
bool install_icon(QWidget& window);

// Start-up after the output folder (it needs a QApplication): the state at its
// defaults, the window with its title and size, the icon, then the widgets.
// With a file standing where the output folder should be, t1 says so instead
// of the about text.
std::unique_ptr<MainWindow> build_window(ProgramState& state, Collaborators collaborators);

// What a second start asks of the running copy: its window in front of the
// others, restored if it was minimised, and active.
void bring_to_front(QWidget& window);

// The whole program: the output folder, the window and its event loop. A
// missing output folder that cannot be created ends it with a message (a
// message box when there is a display, always a line on stderr) and exit code 1.
// While the program runs for this user, a second start brings that window to
// the front and ends (exit code 0) without a window of its own.
int run_program(int argc, char** argv, Collaborators collaborators);

}  // namespace tovimo
