#pragma once

#include <string>
#include <vector>

#include "worksheet/pdf_writer.hpp"
#include "worksheet/problem_type.hpp"
#include "worksheet/program_state.hpp"
#include "worksheet/random_source.hpp"
#include "worksheet/spreadsheet_automation.hpp"
#include "worksheet/text_box.hpp"

namespace tovimo {

inline constexpr std::string_view kOutputFolder = "C:/数学题/";

// What one command works with: the program state, the two boxes, the
// spreadsheet application and the random source.
struct GenerateContext {
    ProgramState& state;
    TextBox& t1;
    TextBox& t2;
    SpreadsheetAutomation& spreadsheet;
    RandomSource& random;
    // Writes the PDFs when var_pdf is on; none: an edition without PDFs.
    PdfWriter* pdf = nullptr;
};

// "C:/数学题/" + sheet_title + tishu + "题": the name the workbook is saved under.
std::string workbook_path_stem(const ProblemType& type, int tishu);

// "已生成文件 " + stem + " (保存在C盘数学题文件夹内)"
std::string confirmation_line(std::string_view path_stem);

// The answer key's name: the workbook's stem + "答案".
std::string answer_key_path_stem(const ProblemType& type, int tishu);

// The line t1 gets under the confirmation once the key is saved:
// "\n已生成答案 " + the key's stem.
std::string answer_key_line(std::string_view key_path_stem);

// The line t1 gets instead when the key could not be made: "\n答案生成失败：" + why.
std::string answer_key_failure_line(std::string_view why);

// The line t1 gets when a key of an earlier generation, which no longer
// matches the workbook just saved, could not be removed.
std::string stale_key_line(std::string_view why);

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
    // The workbook, but not the key or a PDF asked for, or beside a key or
    // PDF of earlier problems that could not be removed.
    kWorkbookWithoutItsKey,
};

// The command of a problem-type button: var sheets of fresh problems (each
// without repeats while var_buchongfu is on), the
// preview of the last one, the workbook saved, readyfor_print and t1 updated.
// On a failure t1 holds one line starting "生成失败：" and nothing else changes
// beyond what was done before the failing step.
// With var_daan on, a second workbook follows once the first stands: the
// answer key, its sheets laid out like the problems' sheets. Whether it is
// saved or not, the problems workbook and readyfor_print stay as above, and t1
// gets a second line saying which.
// A key of earlier problems is removed before the new workbook replaces
// anything, and the files of the name are held from the first save to the
// last, so a key beside a workbook is that workbook's key or there is none.
// Every line of t1 fits the status box.
Generated generate_workbook(const ProblemType& type, GenerateContext& context);

}  // namespace tovimo
