#include "worksheet/generate.hpp"

#include <optional>

#include "layout/sheet_layout.hpp"
#include "worksheet/answer_key.hpp"
#include "worksheet/engine.hpp"
#include "worksheet/generation_files.hpp"
#include "worksheet/generation_pdfs.hpp"
#include "worksheet/preview.hpp"
#include "worksheet/text_fit.hpp"
#include "worksheet/written_sheet.hpp"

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

// The lines of t1 with the note where the earlier files went, joined to the
// second line (after the key's and PDFs'), or as the second line when there
// is none. Where the line has no room for the kept folder's own name, it
// names the folder of earlier generations; where it has room for neither, the
// note takes a line of its own while the box has one.
std::string with_kept_note(const std::string& lines, const std::string& kept_in) {
    const std::string note = "上次的文件已移到 ";
    const std::string earlier = kept_in.substr(0, kept_in.find_last_of('/'));
    const std::size_t first_end = lines.find('\n');
    if (first_end == std::string::npos) return lines + "\n" + note + kept_in;
    const std::size_t second_end = lines.find('\n', first_end + 1);
    const std::size_t length =
        second_end == std::string::npos ? std::string::npos : second_end - first_end - 1;
    const std::string second = lines.substr(first_end + 1, length) + "，";
    std::string line = second + note + kept_in;
    if (display_columns(line) > kStatusColumns) line = second + note + earlier;
    if (display_columns(line) > kStatusColumns) {
        if (second_end == std::string::npos) return lines + "\n" + note + kept_in;
        line = fit_line(line, earlier);
    }
    std::string result = lines.substr(0, first_end + 1) + line;
    if (second_end != std::string::npos) result += lines.substr(second_end);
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

// One sheet on a newly added worksheet, its texts, sizes and page where the
// page's layout puts them.
Status lay_out_sheet(SpreadsheetAutomation& spreadsheet, const SheetLayout& layout) {
    const PageLayout& page = *layout.page;
    SpreadsheetAutomation::SheetId sheet = 0;
    if (auto s = spreadsheet.add_sheet(sheet); !s) return s;
    const std::string columns = "A1:" + a1_name(0, page.grid_columns - 1);
    if (auto s = spreadsheet.set_column_width(sheet, columns, page.column_width); !s) return s;
    for (const RowSpan& rows : page.row_heights) {
        if (auto s = spreadsheet.set_row_height(sheet, rows.a1, rows.height); !s) return s;
    }
    for (const FontSpan& font : page.fonts) {
        if (auto s = spreadsheet.set_font_size(sheet, font.cells.a1, font.size); !s) return s;
    }
    // One A4 page, whatever paper the printer takes by default.
    // Side margins of the page's own; the application's otherwise.
    const double margin_side =
        page.margin_side != PageLayout{}.margin_side ? page.margin_side / 72 : -1;
    if (auto s = spreadsheet.set_page_setup(sheet, PageSetup{.centred = page.centred,
                                                             .margin_side = margin_side,
                                                             .footer = layout.footer});
        !s)
        return s;
    // The header: neighbouring cells of one row in one go.
    for (std::size_t i = 0; i < layout.title.size() && i < page.header_cells.size();) {
        std::size_t end = i + 1;
        while (end < layout.title.size() && end < page.header_cells.size() &&
               page.header_cells[end].row == page.header_cells[i].row &&
               page.header_cells[end].column ==
                   page.header_cells[i].column + static_cast<int>(end - i))
            ++end;
        const std::vector<std::string> texts(
            layout.title.begin() + static_cast<std::ptrdiff_t>(i),
            layout.title.begin() + static_cast<std::ptrdiff_t>(end));
        if (auto s = spreadsheet.write_row(sheet, page.header_cells[i].a1, texts); !s) return s;
        i = end;
    }
    for (std::size_t i = 0; i < layout.columns.size() && i < page.problem_starts.size(); ++i) {
        if (auto s = spreadsheet.write_column(sheet, page.problem_starts[i].a1, layout.columns[i]);
            !s) {
            return s;
        }
    }
    for (const LayoutRange& range : page.clears) {
        if (auto s = spreadsheet.clear_range(sheet, range.a1); !s) return s;
    }
    // A 竖式 block: a character a cell, centred, in the digits' size; the
    // squares, rules and bracket as the cells' borders.
    for (const PlacedText& text : layout.placed) {
        const std::string cell = a1_name(text.row, text.column);
        if (auto s = spreadsheet.write_row(sheet, cell, {text.text}); !s) return s;
        if (auto s = spreadsheet.set_font_size(sheet, cell, text.size); !s) return s;
        if (auto s = spreadsheet.centre_cells(sheet, cell); !s) return s;
    }
    for (const CellBorders& borders : cell_borders(layout)) {
        if (auto s = spreadsheet.set_borders(sheet, borders); !s) return s;
    }
    return Status::success();
}

// The layout of one sheet of the recipe: its problems' lines and, on a 竖式
// page, their blocks; the key's with the answers and every step.
SheetLayout recipe_sheet(const WorkbookRecipe& recipe, const std::vector<Problem>& problems,
                         const std::vector<std::string>& texts, std::string_view heading,
                         bool key) {
    SheetLayout layout = sheet_layout(texts, heading, *recipe.page);
    add_written_forms(layout, problems, key);
    return layout;
}

// The answer key as a workbook of its own, its sheets added in the order the
// problem sheets were, so both workbooks show them in the same tab order.
// The instance is quit whatever fails; the save replaces the file whole or
// not at all, so no part of a key is left.
Status write_answer_workbook(SpreadsheetAutomation& spreadsheet,
                             const std::vector<SheetLayout>& keys, const std::string& key_stem) {
    auto fail = [&](Status status) {
        (void)spreadsheet.quit();
        return status;
    };
    if (auto s = spreadsheet.start_instance(); !s) return fail(s);
    for (const SheetLayout& layout : keys) {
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
    return lay_out_sheet(spreadsheet,
                         sheet_layout(all_questions, type.sheet_title, page_of(state)));
}

Status write_answer_sheet(SpreadsheetAutomation& spreadsheet,
                          const std::vector<std::string>& answers, const ProblemType& type,
                          const ProgramState& state) {
    return lay_out_sheet(
        spreadsheet, sheet_layout(answers, std::string(type.sheet_title) + "答案", page_of(state)));
}

Generated generate_workbook(const ProblemType& type, GenerateContext& context) {
    const ProgramState& state = context.state;
    const Repeats repeats = state.var_buchongfu.get() != 0 ? Repeats::avoided : Repeats::allowed;
    const PageLayout& page = page_for_type(state, type.shushi);
    // A 竖式 sheet's files never take the name of a sheet in lines.
    const std::string title =
        std::string(type.sheet_title) + (page.written.square_rows > 0 ? "竖式" : "");
    // A page that shows fewer problems than it has places (the 50 cleared
    // from the 100) avoids repeats among the problems it keeps.
    const std::vector<int> kept = kept_places(page);
    const std::vector<int> shown =
        static_cast<int>(kept.size()) < place_count(page) ? kept : std::vector<int>{};
    const WorkbookRecipe recipe{
        .title = title,
        .page = &page,
        .sheet =
            [&] {
                return build_problems(type, state.var_chu0, context.random, repeats, shown,
                                      place_count(page));
            },
        .key = answer_texts,
        .preview = [&](const std::vector<std::string>& all_questions,
                       TextBox& t2) { render_preview(type, all_questions, page, t2); }};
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
    // One time for the whole generation: every page of it, sheet or key, shows it.
    std::optional<GenerationStamp> stamp;
    if (context.clock != nullptr) stamp = context.clock->now();
    const GenerationStamp* stamped = stamp ? &*stamp : nullptr;
    if (auto s = spreadsheet.start_instance(); !s) return fail(s);

    const int sheets = state.var.get();
    if (sheets < 1) return fail(Status::failure("张数必须至少为1"));
    const bool with_key = state.var_daan.get() != 0;

    const std::string stem = workbook_path_stem(recipe.title, recipe.page->problems);
    const std::string key_stem = stem + "答案";
    GenerationPdfs pdfs(context.pdf, state.var_pdf.get() != 0, stem, key_stem);
    const std::string key_heading = std::string(recipe.title) + "答案";

    std::vector<std::string> all_questions;
    std::vector<SheetLayout> keys;  // one key sheet per sheet, in order
    for (int i = 0; i < sheets; ++i) {
        const std::vector<Problem> problems = recipe.sheet();
        all_questions = texts_of(problems);
        // Each sheet goes before the one made before it: the first made is the last.
        const int number = sheets - i;
        if (with_key) {
            keys.push_back(recipe_sheet(recipe, problems, recipe.key(problems), key_heading, true));
            keys.back().footer = page_footer(number, sheets, stamped, true);
        }
        SheetLayout layout = recipe_sheet(recipe, problems, all_questions, recipe.title, false);
        layout.footer = page_footer(number, sheets, stamped, false);
        if (auto s = lay_out_sheet(spreadsheet, layout); !s) return fail(s);
        // The layout is kept for the sheet's page.
        pdfs.add_sheet(std::move(layout), with_key ? &keys.back() : nullptr);
    }

    if (auto s = spreadsheet.delete_sheet("sheet1"); !s) return fail(s);
    // Another generation of this name (another window, another program)
    // waits until all files are saved, so the files that stand are one generation's.
    if (auto s = spreadsheet.hold_name(stem); !s) return fail(s);
    const NameHeld held(spreadsheet);

    // The workbook, and the key and PDFs whether new ones are written or old
    // ones, which belong to other problems, have to go.
    const bool with_pdf = pdfs.wanted();
    const std::string key_file = workbook_file_name(key_stem);
    GenerationFiles files(spreadsheet, {{workbook_file_name(stem), true},
                                        {key_file, with_key},
                                        {pdf_file_text(stem), with_pdf},
                                        {pdf_file_text(key_stem), with_pdf && with_key}});
    if (auto s = files.prepare(); !s) return fail(s);
    // Every new file is written whole aside before any earlier one moves.
    if (auto s = spreadsheet.save_as(stem, {}); !s) return fail(s);
    (void)spreadsheet.close_workbook();
    (void)spreadsheet.quit();
    pdfs.write();
    Status key_saved = Status::success();
    if (with_key) key_saved = write_answer_workbook(spreadsheet, keys, key_stem);
    if (auto s = files.swap(); !s) return fail(s);
    // A key written whole that could not take its name is missing, said once.
    bool left_said = false;
    if (key_saved && with_key && !files.placed(key_file)) {
        key_saved = files.left_over() ? Status::failure("答案文件没能放到原处，请再点一次")
                                      : files.left_over();
        left_said = !files.left_over();
    }

    state.readyfor_print = stem;
    state.print_sheets = pdfs.take_sheets();
    state.save_failure.clear();
    // Only problems that stand in a file are previewed: after a failed save the
    // box keeps the last saved ones (or nothing), and t1 says why.
    recipe.preview(all_questions, context.t2);
    std::string lines = confirmation_line(stem);

    Generated generated = Generated::kWorkbook;
    bool key_noted = false;
    if (with_key) {
        if (!key_saved) {
            lines += fitted(answer_key_failure_line(key_saved.message()), key_saved);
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
    if (!files.kept_in().empty()) lines = with_kept_note(lines, files.kept_in());
    state.saved_lines = lines;
    context.t1.append(lines);
    // An old file that could not go is left only under its hidden name.
    if (const Status& left = files.left_over(); !left && !left_said) {
        context.t1.append(fitted("\n" + left.message(), left));
        generated = Generated::kWorkbookWithoutItsKey;
    }
    return generated;
}

}  // namespace tovimo
