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
    if (state.readyfor_print.empty()) {
        t1.append(kHint);
        return;
    }
    t1.append(state.saved_lines.empty() ? confirmation_line(state.readyfor_print)
                                        : state.saved_lines);

    // Only the first failure is shown; the cleanup after it still runs so that
    // no office process or temporary file outlives the command.
    bool failed = false;
    bool printed = false;
    auto report = [&](const Status& status) {
        if (status.ok() || failed) return;
        failed = true;
        t1.append(std::string(printed ? kTidyUpPrefix : kFailurePrefix) + status.message());
    };

    report(printer.start_application());
    if (!failed) {
        report(printer.open_workbook(state.readyfor_print));
        if (!failed) {
            report(printer.print_out());
            if (!failed) {
                printed = true;
                t1.append(kPrinting);
                if (const std::string note = printer.print_note(); !note.empty()) {
                    t1.append("\n" + note);
                }
            }
            report(printer.close_workbook());
        }
    }
    report(printer.quit());
}

}  // namespace tovimo
