#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/sheet_layout.hpp"
#include "worksheet/status.hpp"

namespace tovimo {

// How a worksheet prints: the paper by the spreadsheet's paper number (9 is
// A4), the orientation, the pages it is fitted to across and down, and
// whether it stands in the middle between the side margins, and the literal
// line its page footer prints centred in 9 pt ("" for none). The margins stay
// the application's own.
struct PageSetup {
    int paper = 9;
    bool portrait = true;
    int pages_wide = 1;
    int pages_tall = 1;
    bool centred = false;
    double margin_side = -1;  // inches, left and right; below 0: the application's
    std::string footer;
};

// The spreadsheet application as the generate command drives it: one hidden
// instance holding one workbook, changed a whole row, column or range at a time.
// Cells and ranges are given in A1 notation ("A3", "A29:G51").
class SpreadsheetAutomation {
  public:
    using SheetId = int;
    // Runs once the new file is written whole and checked, just before it
    // takes the place of an earlier one.
    using BeforeReplacing = std::function<void()>;

    virtual ~SpreadsheetAutomation() = default;

    // A new hidden instance holding one new workbook whose only sheet is "Sheet1".
    virtual Status start_instance() = 0;
    // A new empty worksheet, inserted before the active sheet and made active.
    virtual Status add_sheet(SheetId& added) = 0;
    virtual Status set_column_width(SheetId sheet, std::string_view range, double width) = 0;
    virtual Status set_row_height(SheetId sheet, std::string_view range, double height) = 0;
    // The size, in points, the texts of a range are set in; the others keep
    // the workbook's 11 points.
    virtual Status set_font_size(SheetId sheet, std::string_view range, double size) {
        (void)sheet;
        (void)range;
        (void)size;
        return Status::success();
    }
    // A cell's text centred across it.
    virtual Status centre_cells(SheetId sheet, std::string_view range) {
        (void)sheet;
        (void)range;
        return Status::success();
    }
    // The borders of one cell: thin grey for a light edge, medium black for a firm one.
    virtual Status set_borders(SheetId sheet, const CellBorders& borders) {
        (void)sheet;
        (void)borders;
        return Status::success();
    }
    // How the sheet prints, whatever the printer's default paper.
    virtual Status set_page_setup(SheetId sheet, const PageSetup& setup) = 0;
    // One text per cell, rightwards (a row) or downwards (a column) from `start`.
    virtual Status write_row(SheetId sheet, std::string_view start,
                             const std::vector<std::string>& texts) = 0;
    virtual Status write_column(SheetId sheet, std::string_view start,
                                const std::vector<std::string>& texts) = 0;
    virtual Status clear_range(SheetId sheet, std::string_view range) = 0;
    // Sheet names compare without regard to letter case.
    virtual Status delete_sheet(std::string_view name) = 0;
    // Writes the workbook at the path stem plus the default extension,
    // replacing any earlier file of that name. Nothing is replaced (and
    // `before_replacing` does not run) unless the new file is whole.
    virtual Status save_as(std::string_view path_stem, const BeforeReplacing& before_replacing) = 0;
    virtual Status close_workbook() = 0;
    virtual Status quit() = 0;
    // Removes the workbook file saved earlier under this path stem, if one is
    // there; anything else at that path (a folder, a link) is left alone.
    virtual Status remove_saved(std::string_view path_stem) = 0;
    // Keeps the files of this path stem to one generation at a time: waits
    // while another generation (in any process) holds them, and holds them
    // until release_name(). An interrupted generation lets go of them too.
    virtual Status hold_name(std::string_view path_stem) = 0;
    virtual void release_name() = 0;

    // The files a generation replaces or removes, each named as written
    // ("C:/数学题/10以内加法100题答案.xlsx"); see GenerationFiles.
    // Whether the file may be replaced or removed: nothing is there, or a
    // regular file that is not read-only and that no other program holds
    // open. A failure names the file and says what to do, on one line.
    virtual Status check_replaceable(std::string_view file) {
        (void)file;
        return Status::success();
    }
    // Moves the file to a hidden name beside it; `there` says whether there
    // was one. An old file left aside by an interrupted generation counts.
    virtual Status set_aside(std::string_view file, bool& there) {
        (void)file;
        there = false;
        return Status::success();
    }
    // Keeps the earlier files set aside (`files`, named as written, the
    // workbook's first) together in a folder of earlier generations before
    // the new files take their names; `kept_in` gets the folder as t1 names
    // it ("C:/数学题/以前/2026-12-30 17-45-09"). A failure leaves nothing of it.
    virtual Status keep_earlier(const std::vector<std::string>& files, std::string& kept_in) {
        (void)files;
        kept_in.clear();
        return Status::success();
    }
    // Takes the folder kept_in back (the swap did not stand), or, once it
    // stands, lets the oldest such folders beyond the limit go.
    virtual void unkeep_earlier(const std::string& kept_in) { (void)kept_in; }
    virtual void prune_earlier() {}
    // Moves the file set aside back to its name.
    virtual Status put_back(std::string_view file) {
        (void)file;
        return Status::success();
    }
    // Removes the file set aside (it goes where earlier files go).
    virtual Status drop_aside(std::string_view file) {
        (void)file;
        return Status::success();
    }
    // Settles what an ended generation of these files (the workbook first)
    // left hidden; `back` gets the files whose earlier content came back.
    virtual Status settle(const std::vector<std::string>& files, std::vector<std::string>& back) {
        (void)files;
        (void)back;
        return Status::success();
    }
    // From now until unstage(), a new file saved under one of these names (the
    // workbook first), whether workbook or PDF, waits whole and checked under a
    // hidden name beside it, until place() gives it its name.
    virtual Status stage(const std::vector<std::string>& files) {
        (void)files;
        return Status::success();
    }
    // Gives the staged file its name; `placed` says whether one was staged.
    virtual Status place(std::string_view file, bool& placed) {
        (void)file;
        placed = true;
        return Status::success();
    }
    // Staged files not placed are removed.
    virtual void unstage() {}
    // Start-up: settles every generation of the output folder ended midway
    // (KILL, a power cut); returns the files whose earlier content came back.
    virtual std::vector<std::string> settle_ended_generations() { return {}; }
};

}  // namespace tovimo
