#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/name_lock.hpp"
#include "worksheet/spreadsheet_automation.hpp"

namespace tovimo {

// A cell of a worksheet, counted from 0: row 0 is row 1, column 0 is column A.
struct CellRef {
    int row = 0;
    int column = 0;
    bool operator==(const CellRef&) const = default;
};

// A rectangle of cells, first to last inclusive, first never right of or below last.
struct CellRange {
    CellRef first;
    CellRef last;
    bool operator==(const CellRange&) const = default;
};

inline constexpr int kMaxRows = 1048576;  // the largest worksheet the file format holds
inline constexpr int kMaxColumns = 16384;

// A page footer's codes for a literal line centred in 9 pt: "&C&9" and the
// line with each "&" doubled; "" for none. The file format takes at most
// kMaxFooterCode characters.
std::string footer_code(std::string_view text);
inline constexpr std::size_t kMaxFooterCode = 255;

// "A3", "g51", "XFD1048576"; nothing for a text that names no cell of a
// worksheet. The numbers come from libxlsxwriter's reader of cell names.
std::optional<CellRef> parse_cell(std::string_view text);
// "A29:G51", or one cell as a range of one; corners in either order.
std::optional<CellRange> parse_range(std::string_view text);

// Neighbouring rows or columns that share one height or width.
struct SizeSpan {
    int first = 0;
    int last = 0;
    double size = 0.0;
    bool operator==(const SizeSpan&) const = default;
};

// One worksheet as the workbook holds it until it is saved.
struct XlsxSheet {
    SpreadsheetAutomation::SheetId id = 0;
    std::string name;
    std::vector<SizeSpan> column_widths;         // in order, without overlaps; columns from 0
    std::vector<SizeSpan> row_heights;           // the same for rows
    std::vector<std::vector<std::string>> rows;  // rows[row][column]; empty text shows nothing
    std::optional<PageSetup> page_setup;         // nothing: the application's default
    // Ranges of cells set in a size of their own, in points; a later one
    // over an earlier one. The others keep the workbook's 11 points.
    std::vector<std::pair<CellRange, double>> font_sizes;
    std::vector<CellRange> centred;         // cells whose text is centred across them
    std::vector<CellBorders> borders;       // a cell once, as set last

    // What the cell shows: its text, or "" when nothing stands there.
    const std::string& text(CellRef cell) const;
    // The same by A1 name; "" for a name that is no cell.
    const std::string& text(std::string_view a1) const;
    // The width or height that was set; nothing for the application's default.
    std::optional<double> column_width(int column) const;
    std::optional<double> row_height(int row) const;
    // The size the cell's text is set in: 11 unless a range says otherwise.
    double font_size(CellRef cell) const;
    bool is_centred(CellRef cell) const;
    // The cell's borders; none where none were set.
    CellBorders borders_of(CellRef cell) const;
};

// The workbook of a running instance, sheets in tab order.
struct XlsxWorkbook {
    std::vector<XlsxSheet> sheets;
    std::size_t active = 0;
    int next_sheet_number = 2;  // "Sheet1" is there from the start

    std::vector<std::string> sheet_names() const;
};

// What libxlsxwriter's error code (lxw_error) and the C library's error
// number after it mean, in Chinese: "写入工作簿文件失败：磁盘已满（No space
// left on device）". `system_error` 0 when there is none.
std::string xlsxwriter_failure(int error, int system_error);

// The spreadsheet application of the generate command: a workbook kept in
// memory and written as an .xlsx file by libxlsxwriter when it is saved.
class XlsxSpreadsheet final : public SpreadsheetAutomation {
  public:
    Status start_instance() override;
    Status add_sheet(SheetId& added) override;
    Status set_column_width(SheetId sheet, std::string_view range, double width) override;
    Status set_row_height(SheetId sheet, std::string_view range, double height) override;
    Status set_font_size(SheetId sheet, std::string_view range, double size) override;
    Status set_page_setup(SheetId sheet, const PageSetup& setup) override;
    Status centre_cells(SheetId sheet, std::string_view range) override;
    Status set_borders(SheetId sheet, const CellBorders& borders) override;
    Status write_row(SheetId sheet, std::string_view start,
                     const std::vector<std::string>& texts) override;
    Status write_column(SheetId sheet, std::string_view start,
                        const std::vector<std::string>& texts) override;
    Status clear_range(SheetId sheet, std::string_view range) override;
    Status delete_sheet(std::string_view name) override;
    // Writes <real path of the stem>.xlsx as an AtomicFile: an earlier file is
    // either replaced whole or left exactly as it was, and an interrupted save
    // leaves nothing behind. The package is read back and checked whole
    // before it replaces anything (while the name is staged, it waits under
    // its staged name).
    Status save_as(std::string_view path_stem, const BeforeReplacing& before_replacing) override;
    Status close_workbook() override;
    Status quit() override;
    Status remove_saved(std::string_view path_stem) override;
    Status hold_name(std::string_view path_stem) override;
    void release_name() override;
    Status check_replaceable(std::string_view file) override;
    Status set_aside(std::string_view file, bool& there) override;
    Status put_back(std::string_view file) override;
    Status drop_aside(std::string_view file) override;
    Status keep_earlier(const std::vector<std::string>& files, std::string& kept_in) override;
    void unkeep_earlier(const std::string& kept_in) override;
    void prune_earlier() override;
    Status settle(const std::vector<std::string>& files, std::vector<std::string>& back) override;
    Status stage(const std::vector<std::string>& files) override;
    Status place(std::string_view file, bool& placed) override;
    void unstage() override;
    std::vector<std::string> settle_ended_generations() override;

    // The open workbook, for inspection; nullptr when none is open.
    const XlsxWorkbook* workbook() const { return workbook_ ? &*workbook_ : nullptr; }

  private:
    Status find_sheet(SheetId id, XlsxSheet*& sheet);
    Status write_cells(SheetId sheet, std::string_view start, const std::vector<std::string>& texts,
                       bool downwards);

    std::optional<XlsxWorkbook> workbook_;  // present from start to close
    NameLock name_lock_;
};

}  // namespace tovimo
