#include "worksheet/generate.hpp"

#include "worksheet/answer_key.hpp"
#include "worksheet/engine.hpp"
#include "worksheet/generation_files.hpp"
#include "worksheet/generation_pdfs.hpp"
#include "worksheet/preview.hpp"
#include "worksheet/sheet_layout.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {

namespace {

constexpr std::string_view kFailurePrefix = "生成失败：";

// A text on one line: a line break in it (a folder's name may hold one) is
// written as "\n", so it never splits a line of the status box.
std::string one_line(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (c == '\n') {
            result += "\\n";
        } else if (c == '\r') {
            result += "\\r";
        } else {
            result += c;
        }
    }
    return result;
}

// A line of t1 (after its leading newline, if any) fitted into the box by
// shortening the file or name the failure is about.
std::string fitted(std::string_view line, const Status& why) {
    const bool newline = line.starts_with('\n');
    std::string result = newline ? "\n" : "";
    result += fit_line(one_line(line.substr(newline ? 1 : 0)), one_line(why.subject()));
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
    return workbook_path_stem(type.sheet_title, tishu);
}

std::string workbook_path_stem(std::string_view title, int problems) {
    std::string stem(kOutputFolder);
    stem += title;
    stem += std::to_string(problems);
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

std::string unsaved_print_line(std::string_view save_failure) {
    return std::string(kUnsavedPrefix) + std::string(save_failure);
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
Status write_answer_workbook(SpreadsheetAutomation& spreadsheet, const WorkbookRecipe& recipe,
                             const std::vector<std::vector<std::string>>& keys,
                             const std::string& key_stem) {
    auto fail = [&](Status status) {
        (void)spreadsheet.quit();
        return status;
    };
    if (auto s = spreadsheet.start_instance(); !s) return fail(s);
    for (const auto& answers : keys) {
        const SheetLayout layout =
            sheet_layout(answers, std::string(recipe.title) + "答案", recipe.fifty_layout);
        if (auto s = lay_out_sheet(spreadsheet, layout); !s) return fail(s);
    }
    if (auto s = spreadsheet.delete_sheet("sheet1"); !s) return fail(s);
    if (auto s = spreadsheet.save_as(key_stem, {}); !s) {
        return fail(s);
    }
    // The key stands: what the instance does now cannot undo that.
    (void)spreadsheet.close_workbook();
    (void)spreadsheet.quit();
    return Status::success();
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
    const ProgramState& state = context.state;
    const Repeats repeats = state.var_buchongfu.get() != 0 ? Repeats::avoided : Repeats::allowed;
    // A sheet cleared down to 50 avoids repeats among the problems it keeps.
    const std::vector<int> shown =
        state.var_chuti_50.get() != 0 ? fifty_mode_kept_problems() : std::vector<int>{};
    const WorkbookRecipe recipe{
        .title = type.sheet_title,
        .problems = state.tishu,
        .fifty_layout = state.var_chuti_50.get() != 0,
        .sheet =
            [&] { return build_problems(type, state.var_chu0, context.random, repeats, shown); },
        .key = answer_texts,
        .preview =
            [&](const std::vector<std::string>& all_questions, TextBox& t2) {
                render_preview(type, all_questions, state.var_chuti_50.get(), t2);
            }};
    return generate_workbook(recipe, context);
}

Generated generate_workbook(const WorkbookRecipe& recipe, GenerateContext& context) {
    ProgramState& state = context.state;
    SpreadsheetAutomation& spreadsheet = context.spreadsheet;

    auto fail = [&](const Status& status) {
        // The instance is not left behind; any earlier file stays as it was.
        (void)spreadsheet.quit();
        context.t1.append(fitted(std::string(kFailurePrefix) + status.message(), status));
        // What the print button says instead of printing older problems.
        const std::string unsaved = fitted(unsaved_print_line(status.message()), status);
        state.save_failure = unsaved.substr(kUnsavedPrefix.size());
        return Generated::kNothing;
    };

    context.t1.empty();
    if (auto s = spreadsheet.start_instance(); !s) return fail(s);

    const int sheets = state.var.get();
    if (sheets < 1) return fail(Status::failure("张数必须至少为1"));
    const bool with_key = state.var_daan.get() != 0;

    const std::string stem = workbook_path_stem(recipe.title, recipe.problems);
    const std::string key_stem = stem + "答案";
    GenerationPdfs pdfs(context.pdf, state.var_pdf.get() != 0, stem, key_stem);
    const std::string key_heading = std::string(recipe.title) + "答案";

    std::vector<std::string> all_questions;
    std::vector<std::vector<std::string>> keys;  // one list of answers per sheet, in order
    for (int i = 0; i < sheets; ++i) {
        const std::vector<Problem> problems = recipe.sheet();
        all_questions = texts_of(problems);
        if (with_key) keys.push_back(recipe.key(problems));
        SheetLayout layout = sheet_layout(all_questions, recipe.title, recipe.fifty_layout);
        if (auto s = lay_out_sheet(spreadsheet, layout); !s) return fail(s);
        // The layout is kept for the sheet's page.
        pdfs.add_sheet(std::move(layout), with_key ? &keys.back() : nullptr, key_heading);
    }

    if (auto s = spreadsheet.delete_sheet("sheet1"); !s) return fail(s);
    // Another generation of this name (another window, another program)
    // waits until all files are saved, so the files that stand are one generation's.
    if (auto s = spreadsheet.hold_name(stem); !s) return fail(s);
    const NameHeld held(spreadsheet);

    // The workbook, and the key and PDFs whether new ones are written or old
    // ones, which belong to other problems, have to go.
    const bool with_pdf = pdfs.wanted();
    GenerationFiles files(spreadsheet, {{workbook_file_name(stem), true},
                                        {workbook_file_name(key_stem), with_key},
                                        {pdf_file_text(stem), with_pdf},
                                        {pdf_file_text(key_stem), with_pdf && with_key}});
    if (auto s = files.set_aside(); !s) return fail(s);
    if (auto s = spreadsheet.save_as(stem, {}); !s) {
        const Status back = files.put_back();
        fail(s);
        if (!back) context.t1.append(fitted("\n" + back.message(), back));
        return Generated::kNothing;
    }
    const Status dropped = files.workbook_placed();
    // The workbook stands: what the instance does now cannot undo that.
    (void)spreadsheet.close_workbook();
    (void)spreadsheet.quit();

    state.readyfor_print = stem;
    pdfs.write();
    state.print_sheets = pdfs.take_sheets();
    state.save_failure.clear();
    // Only problems that stand in a file are previewed: after a failed save the
    // box keeps the last saved ones (or nothing), and t1 says why.
    recipe.preview(all_questions, context.t2);
    std::string lines = confirmation_line(stem);

    Generated generated = Generated::kWorkbook;
    bool key_noted = false;
    if (with_key) {
        if (auto s = write_answer_workbook(spreadsheet, recipe, keys, key_stem); !s) {
            lines += fitted(answer_key_failure_line(s.message()), s);
            generated = Generated::kWorkbookWithoutItsKey;
        } else {
            const std::string note = pdfs.note_beside_key();
            lines += answer_key_line(key_stem) + note;
            key_noted = !note.empty();
        }
    }
    // A PDF asked for and not written is missing beside the workbook as a key
    // would be.
    lines += pdfs.lines(key_noted);
    if (!pdfs.complete()) generated = Generated::kWorkbookWithoutItsKey;
    state.saved_lines = lines;
    context.t1.append(lines);
    // An old file that could not go is left only under its hidden name.
    if (!dropped) {
        context.t1.append(fitted("\n" + dropped.message(), dropped));
        generated = Generated::kWorkbookWithoutItsKey;
    }
    return generated;
}

}  // namespace tovimo
