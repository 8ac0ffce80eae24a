#include "worksheet/generate.hpp"

#include <array>

#include "worksheet/engine.hpp"
#include "worksheet/preview.hpp"

namespace tovimo {

namespace {

constexpr std::string_view kFailurePrefix = "生成失败：";

std::vector<std::string> column_list(const std::vector<std::string>& all_questions, int first) {
    // Each problem followed by an empty text, so problems stand on every second row.
    std::vector<std::string> column;
    column.reserve(50);
    for (int k = 0; k < 25; ++k) {
        column.push_back(all_questions[static_cast<std::size_t>(first + k)]);
        column.emplace_back();
    }
    return column;
}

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

Status write_sheet(SpreadsheetAutomation& spreadsheet,
                   const std::vector<std::string>& all_questions, const ProblemType& type,
                   const ProgramState& state) {
    const std::array<std::vector<std::string>, 4> columns = {
        column_list(all_questions, 0), column_list(all_questions, 25),
        column_list(all_questions, 50), column_list(all_questions, 75)};
    const std::vector<std::string> title = {"班级", "姓名", "学号",
                                            "时间", "得分", std::string(type.sheet_title)};
    static constexpr std::array<std::string_view, 4> kColumnStarts = {"A3", "C3", "E3", "G3"};

    SpreadsheetAutomation::SheetId sheet = 0;
    if (auto s = spreadsheet.add_sheet(sheet); !s) return s;
    if (auto s = spreadsheet.set_column_width(sheet, "A1:G1", 9.5); !s) return s;
    if (auto s = spreadsheet.set_row_height(sheet, "A1:A51", 13.5); !s) return s;
    if (auto s = spreadsheet.write_row(sheet, "A1", title); !s) return s;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (auto s = spreadsheet.write_column(sheet, kColumnStarts[i], columns[i]); !s) return s;
    }
    if (state.var_chuti_50.get() != 0) {
        if (auto s = spreadsheet.clear_range(sheet, "A29:G51"); !s) return s;
        if (auto s = spreadsheet.clear_range(sheet, "E27:G27"); !s) return s;
    }
    return Status::success();
}

void generate_workbook(const ProblemType& type, GenerateContext& context) {
    ProgramState& state = context.state;
    SpreadsheetAutomation& spreadsheet = context.spreadsheet;

    auto fail = [&](const Status& status) {
        // The instance is not left behind; any earlier file stays as it was.
        (void)spreadsheet.quit();
        context.t1.append(std::string(kFailurePrefix) + status.message());
    };

    context.t1.empty();
    if (auto s = spreadsheet.start_instance(); !s) return fail(s);

    const int sheets = state.var.get();
    if (sheets < 1) return fail(Status::failure("张数必须至少为1"));

    std::vector<std::string> all_questions;
    for (int i = 0; i < sheets; ++i) {
        all_questions = build_questions(type, state.var_chu0, context.random);
        if (auto s = write_sheet(spreadsheet, all_questions, type, state); !s) return fail(s);
    }

    render_preview(type, all_questions, state.var_chuti_50.get(), context.t2);

    if (auto s = spreadsheet.delete_sheet("sheet1"); !s) return fail(s);
    const std::string stem = workbook_path_stem(type, state.tishu);
    if (auto s = spreadsheet.save_as(stem); !s) return fail(s);
    if (auto s = spreadsheet.close_workbook(); !s) return fail(s);
    if (auto s = spreadsheet.quit(); !s) {
        context.t1.append(std::string(kFailurePrefix) + s.message());
        return;
    }

    state.readyfor_print = stem;
    context.t1.append(confirmation_line(stem));
}

}  // namespace tovimo
