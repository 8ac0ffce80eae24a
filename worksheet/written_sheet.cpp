#include "worksheet/written_sheet.hpp"

#include <string_view>

namespace tovimo {

std::optional<WrittenProblem> written_problem(const Problem& problem) {
    // "{a} × {b} = …", "{x} ÷ {a} = …": the first two numbers and the sign
    // between them.
    const std::string_view tmpl = problem.tmpl;
    const std::size_t first = tmpl.find('{');
    if (first == std::string_view::npos || first + 2 >= tmpl.size()) return std::nullopt;
    const std::size_t second = tmpl.find('{', first + 1);
    if (second == std::string_view::npos || second + 2 >= tmpl.size()) return std::nullopt;
    const std::string_view between = tmpl.substr(first + 3, second - first - 3);
    struct Sign {
        std::string_view text;
        Operation operation;
    };
    static constexpr Sign kSigns[] = {{" + ", Operation::add},
                                      {" - ", Operation::subtract},
                                      {" × ", Operation::multiply},
                                      {" ÷ ", Operation::divide}};
    for (const Sign& sign : kSigns) {
        if (between != sign.text) continue;
        return WrittenProblem{sign.operation, number_named(tmpl[first + 1], problem.draw),
                              number_named(tmpl[second + 1], problem.draw)};
    }
    return std::nullopt;
}

void add_written_forms(SheetLayout& layout, const std::vector<Problem>& problems,
                       bool with_working) {
    const PageLayout& page = *layout.page;
    const WrittenBlocks& blocks = page.written;
    if (blocks.square_rows == 0) return;
    for (std::size_t i = 0; i < problems.size(); ++i) {
        const auto column = static_cast<std::size_t>(static_cast<int>(i) / page.rows);
        if (column >= page.problem_starts.size()) break;
        const std::optional<WrittenProblem> written = written_problem(problems[i]);
        if (!written) continue;
        // The squares start on the row under the problem's line.
        const int top =
            page.problem_starts[column].row + (static_cast<int>(i) % page.rows) * page.row_step + 1;
        const int left = page.problem_starts[column].column;
        // The block's edges, kept apart until it is drawn: blocks share none.
        SheetLayout block;
        for (int r = 0; r < blocks.square_rows; ++r) {
            for (int c = 0; c < blocks.square_columns; ++c) {
                draw_edge(block, {top + r, left + c, true, EdgeWeight::light});
                draw_edge(block, {top + r, left + c, false, EdgeWeight::light});
            }
            draw_edge(block, {top + r, left + blocks.square_columns, false, EdgeWeight::light});
        }
        for (int c = 0; c < blocks.square_columns; ++c)
            draw_edge(block, {top + blocks.square_rows, left + c, true, EdgeWeight::light});

        const WrittenForm form = written_form(*written, blocks.square_columns);
        auto put = [&](const std::vector<Square>& squares) {
            for (const Square& square : squares)
                layout.placed.push_back(
                    {top + square.row, left + square.column, square.text, blocks.digit_size});
        };
        auto rule = [&](const SquareRun& run) {
            for (int c = run.first; c <= run.last; ++c)
                draw_edge(block, {top + run.row + 1, left + c, true, EdgeWeight::firm});
        };
        put(form.problem);
        for (const SquareRun& run : form.rules) rule(run);
        if (form.bracket) {
            for (int c = form.bar.first; c <= form.bar.last; ++c)
                draw_edge(block, {top + form.bar.row, left + c, true, EdgeWeight::firm});
            draw_edge(block, {top + form.bar.row, left + form.bar.first, false, EdgeWeight::firm});
        }
        if (with_working) {
            put(form.working);
            for (const SquareRun& run : form.key_rules) rule(run);
        }
        layout.edges.insert(layout.edges.end(), block.edges.begin(), block.edges.end());
    }
}

}  // namespace tovimo
