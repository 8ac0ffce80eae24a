#pragma once

#include <string>
#include <string_view>

#include "worksheet/program_state.hpp"
#include "worksheet/status.hpp"
#include "worksheet/text_box.hpp"

namespace tovimo {

// The installed office suite as the print command drives it, one step at a
// time, so that each step can fail on its own. A failure's message says why, in
// words a teacher can act on.
//
// close_workbook runs whenever open_workbook succeeded, and quit whenever
// start_application was called, also after a failing step: together they must
// leave no office process and no temporary file behind, whatever state the
// earlier steps left.
class WorkbookPrinter {
  public:
    virtual ~WorkbookPrinter() = default;
    // Find the office suite and make it ready to work hidden, on a private profile.
    virtual Status start_application() = 0;
    // Open the workbook saved under this path stem ("C:/数学题/...", no extension).
    virtual Status open_workbook(std::string_view path_stem) = 0;
    // Hand every sheet of the open workbook to the default printer.
    virtual Status print_out() = 0;
    virtual Status close_workbook() = 0;
    virtual Status quit() = 0;

    // What the user should know about a job the printer took, such as a paused
    // printer holding it in its queue: one line, or empty.
    virtual std::string print_note() const { return {}; }
    // Ends the print under way as soon as it can, called from another thread
    // when the window closes: the office suite is stopped, the steps left fail
    // at once, and close_workbook and quit still tidy up. Stays in force.
    virtual void stop() {}
};

// Command of the print button: prints the workbook saved last, or asks the user
// to generate one first. t1 ends with "文件打印中..." only when the printer took
// the job (followed by the printer's note, if it has one); a failing step adds
// one line "打印失败：" + why instead (and a second line where the message says
// on its own what to do).
void daying(const ProgramState& state, TextBox& t1, WorkbookPrinter& printer);

}  // namespace tovimo
