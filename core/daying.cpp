#include "core/daying.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "worksheet/generate.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {

namespace {

constexpr std::string_view kHint = "请先点击题目按钮，待文件生成后再点打印按钮!!!";
constexpr std::string_view kPrinting = "文件打印中...（每一张题目都不一样）";
constexpr std::string_view kFailurePrefix = "打印失败：";
// The job is with the printer already; only the tidy-up went wrong.
constexpr std::string_view kTidyUpPrefix = "打印后清理失败：";
// The status box shows three lines without scrolling.
constexpr std::size_t kStatusLines = 3;

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find('\n', start)) != std::string_view::npos; start = at + 1)
        lines.emplace_back(text.substr(start, at - start));
    lines.emplace_back(text.substr(start));
    return lines;
}

// The print's lines under the generation's, each starting with a newline:
// where all would not stand in the box, the first ones are joined (the way
// it printed goes on the printing line), so the generation's lines stay
// whole above them.
std::string under(std::string_view above, std::vector<std::string> lines) {
    const std::size_t taken = split_lines(above).size();
    const std::size_t room = std::max<std::size_t>(1, kStatusLines - std::min(taken, kStatusLines));
    while (lines.size() > room) {
        lines[0].append("，").append(lines[1]);
        lines.erase(lines.begin() + 1);
    }
    std::string text;
    for (const std::string& line : lines) {
        text.push_back('\n');
        text.append(elide_middle(line, kStatusColumns));
    }
    return text;
}

}  // namespace

void daying(const ProgramState& state, TextBox& t1, WorkbookPrinter& printer) {
    t1.empty();
    if (!state.save_failure.empty()) {
        t1.append(unsaved_print_line(state.save_failure));
        return;
    }
    // The pages are those of the last generation that was saved; the workbook
    // file itself may be gone since.
    if (state.readyfor_print.empty() || state.print_sheets.empty()) {
        t1.append(kHint);
        return;
    }
    const std::string generated =
        state.saved_lines.empty() ? confirmation_line(state.readyfor_print) : state.saved_lines;
    t1.append(generated);
    const std::vector<PrintedPage> pages = printed_pages(state.print_sheets);
    const PrintOutcome outcome = printer.print({state.readyfor_print, pages});
    if (!outcome.printed) {
        // A message may say on a second line what to do.
        std::vector<std::string> lines = split_lines(outcome.status.message());
        lines.front() = std::string(kFailurePrefix) + lines.front();
        t1.append(under(generated, std::move(lines)));
        return;
    }
    std::vector<std::string> lines = {std::string(kPrinting)};
    if (!outcome.note.empty()) lines.push_back(outcome.note);
    if (!outcome.status.ok()) lines.push_back(std::string(kTidyUpPrefix) + outcome.status.message());
    t1.append(under(generated, std::move(lines)));
}

}  // namespace tovimo
