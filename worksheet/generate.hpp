#pragma once

#include <string>
#include <vector>

#include "worksheet/generation_stamp.hpp"
#include "worksheet/pdf_writer.hpp"
#include "worksheet/problem_type.hpp"
#include "worksheet/program_state.hpp"
#include "worksheet/random_source.hpp"
#include "worksheet/spreadsheet_automation.hpp"
#include "worksheet/text_box.hpp"
#include "worksheet/workbook_recipe.hpp"

namespace tovimo {

inline constexpr std::string_view kOutputFolder = "C:/数学题/";

// What one command works with: the program state, the two boxes, the
// spreadsheet application, the random source and the PDF writer.
struct GenerateContext {
    ProgramState& state;
    TextBox& t1;
    TextBox& t2;
    SpreadsheetAutomation& spreadsheet;
    RandomSource& random;
    // Writes the PDFs when var_pdf is on; none: an edition without PDFs.
    PdfWriter* pdf = nullptr;
    // Stamps each generation's pages; none: the pages' feet hold the numbers only.
    const Clock* clock = nullptr;
};

// "C:/数学题/" + sheet_title + tishu + "题": the name the workbook is saved under.
std::string workbook_path_stem(const ProblemType& type, int tishu);
std::string workbook_path_stem(std::string_view title, int problems);

// "已生成文件 " + stem + " (保存在C盘数学题文件夹内)"
std::string confirmation_line(std::string_view path_stem);

// The answer key's name: the workbook's stem + "答案".
std::string answer_key_path_stem(const ProblemType& type, int tishu);

// The line t1 gets under the confirmation once the key is saved:
// "\n已生成答案 " + the key's stem.
std::string answer_key_line(std::string_view key_path_stem);

// The line t1 gets instead when the key could not be made: "\n答案生成失败：" + why.
std::string answer_key_failure_line(std::string_view why);

// What the print button says while the latest generation saved nothing:
// "上次生成没有保存成功：" + why (ProgramState::save_failure).
inline constexpr std::string_view kUnsavedPrefix = "上次生成没有保存成功：";
std::string unsaved_print_line(std::string_view save_failure);

// Lays out one sheet's problems on a newly added worksheet.
Status write_sheet(SpreadsheetAutomation& spreadsheet,
                   const std::vector<std::string>& all_questions, const ProblemType& type,
                   const ProgramState& state);

// Lays out one sheet of the answer key exactly as write_sheet lays out its
// problems, with the answers in the problems' cells and F1 sheet_title + "答案".
Status write_answer_sheet(SpreadsheetAutomation& spreadsheet,
                          const std::vector<std::string>& answers, const ProblemType& type,
                          const ProgramState& state);

// What a generation left in the output folder.
enum class Generated {
    kNothing,   // the workbook was not saved; earlier files stand as they were
    kWorkbook,  // the workbook, and its key when one was asked for
    // The workbook, but not the key or a PDF asked for, or an old file of the
    // name that could not be removed (it is left under its hidden name only).
    kWorkbookWithoutItsKey,
};

// The command of a problem-type button: var sheets of fresh problems (each
// without repeats while var_buchongfu is on), the
// preview of the last one, the workbook saved, readyfor_print and t1 updated.
// On a failure t1 holds one line starting "生成失败：" and nothing else changes
// beyond what was done before the failing step; save_failure says why.
// With var_daan on, a second workbook follows once the first stands: the
// answer key, its sheets laid out like the problems' sheets. Whether it is
// saved or not, the problems workbook and readyfor_print stay as above, and t1
// gets a second line saying which.
// The files of the generation change together (GenerationFiles): when one
// is held open, read-only or not the program's own, nothing changes; once the
// workbook stands, no old key stays beside it. The files of the name are held
// from the first save to the last. saved_lines gets the lines of the workbook
// and its key. With var_pdf on, the sheets' pages follow as "<stem>.pdf"
// (and the key's as "<stem>答案.pdf"), said on the key's line; a PDF that is
// missing makes the result kWorkbookWithoutItsKey, as a key does. The
// problems' sheets are kept in print_sheets with readyfor_print. Every line of
// t1 fits the status box.
Generated generate_workbook(const ProblemType& type, GenerateContext& context);

// The same frame for any recipe: a type's (above) or a mix's.
Generated generate_workbook(const WorkbookRecipe& recipe, GenerateContext& context);

}  // namespace tovimo
