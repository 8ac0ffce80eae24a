#include "core/daying.hpp"

#include <string>

#include "worksheet/generate.hpp"

namespace tovimo {

namespace {

constexpr std::string_view kHint = "请先点击题目按钮，待文件生成后再点打印按钮!!!";
constexpr std::string_view kPrinting = "\n文件打印中...（每一张题目都不一样）";
constexpr std::string_view kFailurePrefix = "\n打印失败：";
// The job is with the printer already; only the tidy-up went wrong.
constexpr std::string_view kTidyUpPrefix = "\n打印后清理失败：";

}  // namespace

void daying(const ProgramState& state, TextBox& t1, WorkbookPrinter& printer) {
    t1.empty();
    if (!state.save_failure.empty()) {
        t1.append(unsaved_print_line(state.save_failure));
        return;
    }
    // The pages are those of the last generation that was saved; the workbook
    // file itself may be gone since.
    if (state.readyfor_print.empty() || state.print_pages.empty()) {
        t1.append(kHint);
        return;
    }
    t1.append(state.saved_lines.empty() ? confirmation_line(state.readyfor_print)
                                        : state.saved_lines);
    const PrintOutcome outcome = printer.print({state.readyfor_print, state.print_pages});
    if (!outcome.printed) {
        t1.append(std::string(kFailurePrefix) + outcome.status.message());
        return;
    }
    t1.append(kPrinting);
    if (!outcome.note.empty()) t1.append("\n" + outcome.note);
    if (!outcome.status.ok()) t1.append(std::string(kTidyUpPrefix) + outcome.status.message());
}

}  // namespace tovimo
