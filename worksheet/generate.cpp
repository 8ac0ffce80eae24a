#include "worksheet/generate.hpp"

#include "worksheet/answer_key.hpp"
#include "worksheet/engine.hpp"
#include "worksheet/generation_pdfs.hpp"
#include "worksheet/preview.hpp"
#include "worksheet/sheet_layout.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {

namespace {

constexpr std::string_view kFailurePrefix = "生成失败：";

// A line of t1 (after its leading newline, if any) fitted into the box by
// shortening the file or name the failure is about.
std::string fitted(std::string_view line, const Status& why) {
    const bool newline = line.starts_with('\n');
    std::string result = newline ? "\n" : "";
    result += fit_line(line.substr(newline ? 1 : 0), why.subject());
    return result;
}

// Lets go of the held name however the command ends.
class NameHeld {
  public:
    explicit NameHeld(SpreadsheetAutomation& spreadsheet) : spreadsheet_(spreadsheet) {}
    NameHeld(const NameHeld&) = delete;
    NameHeld& operator=(const NameHeld&) = delete;
    ~NameHeld() { spreadsheet_.release_name(); }

  private:
    SpreadsheetAutomation& spreadsheet_;
};

}  // namespace

std::string workbook_path_stem(const ProblemType& type, int tishu) {
    std::string stem(kOutputFolder);
    stem += type.sheet_title;
    stem += std::to_string(tishu);
    stem += "题";
    return stem;
}

std::string confirmation_line(std::string_view path_stem) {
    std::string line = "已生成文件 ";
    line += path_stem;
    line += " (保存在C盘数学题文件夹内)";
    return line;
}

std::string answer_key_path_stem(const ProblemType& type, int tishu) {
    return workbook_path_stem(type, tishu) + "答案";
}

std::string answer_key_line(std::string_view key_path_stem) {
    return "\n已生成答案 " + std::string(key_path_stem);
}

std::string answer_key_failure_line(std::string_view why) {
    return "\n答案生成失败：" + std::string(why);
}

std::string stale_key_line(std::string_view why) {
    return "\n旧答案与新题目不符，但未能删除：" + std::string(why);
}

namespace {

// One sheet on a newly added worksheet, its texts where the layout puts them.
Status lay_out_sheet(SpreadsheetAutomation& spreadsheet, const SheetLayout& layout) {
    SpreadsheetAutomation::SheetId sheet = 0;
    if (auto s = spreadsheet.add_sheet(sheet); !s) return s;
    if (auto s = spreadsheet.set_column_width(sheet, "A1:G1", 9.5); !s) return s;
    if (auto s = spreadsheet.set_row_height(sheet, "A1:A51", 13.5); !s) return s;
    // One A4 page, whatever paper the printer takes by default.
    if (auto s = spreadsheet.set_page_setup(sheet, PageSetup{}); !s) return s;
    if (auto s = spreadsheet.write_row(sheet, kTitleStart.a1, layout.title); !s) return s;
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
        if (auto s = spreadsheet.write_column(sheet, kProblemColumnStarts[i].a1, layout.columns[i]);
            !s) {
            return s;
        }
    }
    if (layout.fifty) {
        for (const LayoutRange& range : kFiftyModeClears) {
            if (auto s = spreadsheet.clear_range(sheet, range.a1); !s) return s;
        }
    }
    return Status::success();
}

// The answer key as a workbook of its own, its sheets added in the order the
// problem sheets were, so both workbooks show them in the same tab order.
// The instance is quit whatever fails; the save replaces the file whole or
// not at all, so no part of a key is left.
Status write_answer_workbook(SpreadsheetAutomation& spreadsheet, const ProblemType& type,
                             const std::vector<std::vector<std::string>>& keys,
                             const ProgramState& state) {
    auto fail = [&](Status status) {
        (void)spreadsheet.quit();
        return status;
    };
    if (auto s = spreadsheet.start_instance(); !s) return fail(s);
    for (const auto& answers : keys) {
        if (auto s = write_answer_sheet(spreadsheet, answers, type, state); !s) return fail(s);
    }
    if (auto s = spreadsheet.delete_sheet("sheet1"); !s) return fail(s);
    if (auto s = spreadsheet.save_as(answer_key_path_stem(type, state.tishu), {}); !s) {
        return fail(s);
    }
    if (auto s = spreadsheet.close_workbook(); !s) return fail(s);
    return spreadsheet.quit();
}

}  // namespace

Status write_sheet(SpreadsheetAutomation& spreadsheet,
                   const std::vector<std::string>& all_questions, const ProblemType& type,
                   const ProgramState& state) {
    return lay_out_sheet(
        spreadsheet, sheet_layout(all_questions, type.sheet_title, state.var_chuti_50.get() != 0));
}

Status write_answer_sheet(SpreadsheetAutomation& spreadsheet,
                          const std::vector<std::string>& answers, const ProblemType& type,
                          const ProgramState& state) {
    return lay_out_sheet(spreadsheet, sheet_layout(answers, std::string(type.sheet_title) + "答案",
                                                   state.var_chuti_50.get() != 0));
}

Generated generate_workbook(const ProblemType& type, GenerateContext& context) {
    ProgramState& state = context.state;
    SpreadsheetAutomation& spreadsheet = context.spreadsheet;

    auto fail = [&](const Status& status) {
        // The instance is not left behind; any earlier file stays as it was.
        (void)spreadsheet.quit();
        context.t1.append(fitted(std::string(kFailurePrefix) + status.message(), status));
        return Generated::kNothing;
    };

    context.t1.empty();
    if (auto s = spreadsheet.start_instance(); !s) return fail(s);

    const int sheets = state.var.get();
    if (sheets < 1) return fail(Status::failure("张数必须至少为1"));
    const bool with_key = state.var_daan.get() != 0;
    const Repeats repeats = state.var_buchongfu.get() != 0 ? Repeats::avoided : Repeats::allowed;
    // A sheet cleared down to 50 avoids repeats among the problems it keeps.
    const std::vector<int> shown =
        state.var_chuti_50.get() != 0 ? fifty_mode_kept_problems() : std::vector<int>{};

    const std::string stem = workbook_path_stem(type, state.tishu);
    const std::string key_stem = answer_key_path_stem(type, state.tishu);
    GenerationPdfs pdfs(context.pdf, state.var_pdf.get() != 0, stem, key_stem);
    const std::string key_heading = std::string(type.sheet_title) + "答案";

    std::vector<std::string> all_questions;
    std::vector<std::vector<std::string>> keys;  // one list of answers per sheet, in order
    for (int i = 0; i < sheets; ++i) {
        const std::vector<Problem> problems =
            build_problems(type, state.var_chu0, context.random, repeats, shown);
        all_questions = texts_of(problems);
        if (with_key) keys.push_back(answer_texts(problems));
        // write_sheet's layout, kept for the sheet's page.
        const SheetLayout layout =
            sheet_layout(all_questions, type.sheet_title, state.var_chuti_50.get() != 0);
        pdfs.add_sheet(layout, with_key ? &keys.back() : nullptr, key_heading);
        if (auto s = lay_out_sheet(spreadsheet, layout); !s) return fail(s);
    }

    render_preview(type, all_questions, state.var_chuti_50.get(), context.t2);

    if (auto s = spreadsheet.delete_sheet("sheet1"); !s) return fail(s);
    // Another generation of this name (another window, another program)
    // waits until both files are saved, so the pair that stands is one pair.
    if (auto s = spreadsheet.hold_name(stem); !s) return fail(s);
    const NameHeld held(spreadsheet);

    // A key left from an earlier generation of this name belongs to other
    // problems: it goes before the new workbook takes the old one's place, so
    // an interruption leaves no key rather than a wrong one.
    Status stale_key = Status::success();
    const auto remove_stale_key = [&] {
        stale_key = spreadsheet.remove_saved(key_stem);
        pdfs.remove_stale();
    };
    if (auto s = spreadsheet.save_as(stem, remove_stale_key); !s) return fail(s);
    if (auto s = spreadsheet.close_workbook(); !s) return fail(s);
    if (auto s = spreadsheet.quit(); !s) {
        context.t1.append(fitted(std::string(kFailurePrefix) + s.message(), s));
        return Generated::kNothing;
    }

    state.readyfor_print = stem;
    state.print_pages = pdfs.problem_pages();
    context.t1.append(confirmation_line(stem));
    pdfs.write();

    Generated generated = Generated::kWorkbook;
    bool key_noted = false;
    if (with_key) {
        if (auto s = write_answer_workbook(spreadsheet, type, keys, state); !s) {
            context.t1.append(fitted(answer_key_failure_line(s.message()), s));
            generated = Generated::kWorkbookWithoutItsKey;
        } else {
            const std::string note = pdfs.note_beside_key();
            context.t1.append(answer_key_line(key_stem) + note);
            key_noted = !note.empty();
            stale_key = Status::success();  // the new key has taken the old one's place
        }
    }
    if (!stale_key) {
        context.t1.append(fitted(stale_key_line(stale_key.message()), stale_key));
        generated = Generated::kWorkbookWithoutItsKey;
    }
    // A PDF asked for and not written, or one of earlier problems left, is
    // missing beside the workbook as a key would be.
    context.t1.append(pdfs.lines(key_noted));
    if (!pdfs.complete()) generated = Generated::kWorkbookWithoutItsKey;
    return generated;
}

}  // namespace tovimo
