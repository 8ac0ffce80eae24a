#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "layout/printed_page.hpp"
#include "worksheet/program_state.hpp"
#include "worksheet/status.hpp"
#include "worksheet/text_box.hpp"

namespace tovimo {

// The sheets of the last generation that was saved, as a printer gets them.
struct PrintJob {
    // The workbook saved with them ("C:/数学题/...", no extension): a printer
    // that hands the workbook to a spreadsheet program opens it; it may have
    // been removed since, the pages stand on their own.
    std::string_view path_stem;
    const std::vector<PrintedPage>& pages;  // one per sheet, in print order
};

// How a print ended.
struct PrintOutcome {
    // Whether the printer took the job.
    bool printed = false;
    // Not printed: why, in words a teacher can act on (a second line where the
    // message says on its own what to do). Printed: what went wrong after the
    // printer took the job (a temporary file that could not be removed), if
    // anything.
    Status status = Status::success();
    // Printed: what the user should know besides, one line or empty: the way
    // it printed, a paused printer holding the job in its queue.
    std::string note;
};

// The printer of the print command: prints pages as one job on the default
// printer and leaves no process and no temporary file behind, whatever
// happens.
class WorkbookPrinter {
  public:
    virtual ~WorkbookPrinter() = default;
    virtual PrintOutcome print(const PrintJob& job) = 0;
    // Ends the print under way as soon as it can, called from another thread
    // when the window closes; what is left fails at once and still tidies up.
    // Stays in force.
    virtual void stop() {}
};

// Command of the print button: prints the pages of the generation saved last,
// or asks the user to generate first. t1 ends with "文件打印中..." only when the
// printer took the job (followed by the printer's note, if it has one); a
// failure adds one line "打印失败：" + why instead.
void daying(const ProgramState& state, TextBox& t1, WorkbookPrinter& printer);

}  // namespace tovimo
