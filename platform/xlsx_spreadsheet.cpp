#include "platform/xlsx_spreadsheet.hpp"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/atomic_file.hpp"
#include "platform/earlier_files.hpp"
#include "platform/ended_generations.hpp"
#include "platform/output_folder.hpp"
#include "platform/system_cause.hpp"
#include "platform/xlsx_package_check.hpp"
#include "worksheet/generate.hpp"
#include "worksheet/generation_files.hpp"

namespace tovimo {

namespace {

static_assert(kMaxRows == LXW_ROW_MAX && kMaxColumns == LXW_COL_MAX);

constexpr double kMaxColumnWidth = 255.0;  // the application's limits for these properties
constexpr double kMaxRowHeight = 409.0;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_name(std::string_view a, std::string_view b) {
    // Sheet names compare without regard to letter case, as the application does.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return upper(x) == upper(y); });
}

std::string in_quotes(std::string_view text) { return "“" + std::string(text) + "”"; }

Status bad_range(std::string_view range) {
    return Status::failure("无效的单元格区域 " + in_quotes(range));
}

const std::string kNothing;
constexpr double kDefaultFontSize = 11.0;

// Everything of the model that the file holds: names and tab order, the active
// sheet, column widths, row heights and the non-empty texts.
// How a cell looks beyond its text: its size, centring and borders.
struct CellLook {
    double size = kDefaultFontSize;
    bool centred = false;
    CellBorders borders{};
    bool plain() const {
        return size == kDefaultFontSize && !centred && borders.top == EdgeWeight::none &&
               borders.bottom == EdgeWeight::none && borders.left == EdgeWeight::none &&
               borders.right == EdgeWeight::none;
    }
    bool same(const CellLook& other) const {
        return size == other.size && centred == other.centred && borders.top == other.borders.top &&
               borders.bottom == other.borders.bottom && borders.left == other.borders.left &&
               borders.right == other.borders.right;
    }
};

constexpr lxw_color_t kLightBorderColour = 0x999999;  // a square's thin grey

void set_edge(lxw_format* format, EdgeWeight weight, void (*style)(lxw_format*, uint8_t),
              void (*colour)(lxw_format*, lxw_color_t)) {
    if (weight == EdgeWeight::none) return;
    style(format, weight == EdgeWeight::firm ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN);
    colour(format, weight == EdgeWeight::firm ? lxw_color_t{LXW_COLOR_BLACK} : kLightBorderColour);
}

lxw_error fill_workbook(lxw_workbook* out, const XlsxWorkbook& model, std::string& failed_sheet) {
    // One format per look other than the workbook's own, shared by its cells.
    std::vector<std::pair<CellLook, lxw_format*>> formats;
    const auto look_format = [&](const CellLook& look) -> lxw_format* {
        if (look.plain()) return nullptr;
        for (const auto& [known, format] : formats)
            if (known.same(look)) return format;
        lxw_format* format = workbook_add_format(out);
        if (format != nullptr) {
            if (look.size != kDefaultFontSize) format_set_font_size(format, look.size);
            if (look.centred) format_set_align(format, LXW_ALIGN_CENTER);
            set_edge(format, look.borders.top, format_set_top, format_set_top_color);
            set_edge(format, look.borders.bottom, format_set_bottom, format_set_bottom_color);
            set_edge(format, look.borders.left, format_set_left, format_set_left_color);
            set_edge(format, look.borders.right, format_set_right, format_set_right_color);
        }
        formats.emplace_back(look, format);
        return format;
    };
    const auto size_format = [&](double size) { return look_format(CellLook{.size = size}); };
    for (std::size_t i = 0; i < model.sheets.size(); ++i) {
        const XlsxSheet& sheet = model.sheets[i];
        lxw_worksheet* ws = workbook_add_worksheet(out, sheet.name.c_str());
        if (ws == nullptr) {
            failed_sheet = sheet.name;
            return LXW_ERROR_PARAMETER_VALIDATION;
        }
        if (i == model.active) worksheet_activate(ws);

        for (const SizeSpan& span : sheet.column_widths) {
            const lxw_error error =
                worksheet_set_column(ws, static_cast<lxw_col_t>(span.first),
                                     static_cast<lxw_col_t>(span.last), span.size, nullptr);
            if (error != LXW_NO_ERROR) return error;
        }
        for (const SizeSpan& span : sheet.row_heights) {
            for (int row = span.first; row <= span.last; ++row) {
                const lxw_error error =
                    worksheet_set_row(ws, static_cast<lxw_row_t>(row), span.size, nullptr);
                if (error != LXW_NO_ERROR) return error;
            }
        }
        if (sheet.page_setup) {
            const PageSetup& setup = *sheet.page_setup;
            if (setup.centred) worksheet_center_horizontally(ws);
            worksheet_set_paper(ws, static_cast<uint8_t>(setup.paper));
            if (setup.portrait) {
                worksheet_set_portrait(ws);
            } else {
                worksheet_set_landscape(ws);
            }
            worksheet_fit_to_pages(ws, static_cast<uint16_t>(setup.pages_wide),
                                   static_cast<uint16_t>(setup.pages_tall));
            if (setup.margin_side >= 0)
                worksheet_set_margins(ws, setup.margin_side, setup.margin_side, -1, -1);
            if (!setup.footer.empty()) {
                const std::string code = footer_code(setup.footer);
                if (const lxw_error error = worksheet_set_footer(ws, code.c_str());
                    error != LXW_NO_ERROR)
                    return error;
            }
        }
        const bool looks = !sheet.centred.empty() || !sheet.borders.empty();
        for (std::size_t row = 0; row < sheet.rows.size(); ++row) {
            const std::vector<std::string>& cells = sheet.rows[row];
            for (std::size_t column = 0; column < cells.size(); ++column) {
                if (cells[column].empty()) continue;  // an empty text shows nothing
                const CellRef cell{static_cast<int>(row), static_cast<int>(column)};
                CellLook look{.size = sheet.font_size(cell)};
                if (looks) {
                    look.centred = sheet.is_centred(cell);
                    look.borders = sheet.borders_of(cell);
                }
                const lxw_error error = worksheet_write_string(
                    ws, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                    cells[column].c_str(),
                    look.plain() ? size_format(look.size) : look_format(look));
                if (error != LXW_NO_ERROR) return error;
            }
        }
        // Bordered cells without a text: the empty squares.
        for (const CellBorders& borders : sheet.borders) {
            if (!sheet.text({borders.row, borders.column}).empty()) continue;
            CellLook look{.borders = borders};
            look.borders.row = look.borders.column = 0;
            const lxw_error error =
                worksheet_write_blank(ws, static_cast<lxw_row_t>(borders.row),
                                      static_cast<lxw_col_t>(borders.column), look_format(look));
            if (error != LXW_NO_ERROR) return error;
        }
    }
    return LXW_NO_ERROR;
}

std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// Room the parts of a workbook take on disk while libxlsxwriter zips them,
// with a margin: a part cut short on a disk with less than this was cut by
// the full disk.
std::size_t room_needed(const XlsxWorkbook& model) {
    return (128 + 24 * model.sheets.size()) * 1024;
}

// `shown`: the file as t1 names it ("C:/数学题/...").
Status write_file(const XlsxWorkbook& model, const std::filesystem::path& target,
                  const std::string& shown,
                  const SpreadsheetAutomation::BeforeReplacing& before_replacing) {
    auto failed_because = [&](const std::string& cause) {
        return Status::failure("无法保存 " + shown + "：" + cause, shown);
    };
    auto failed_with = [&](const Status& status) { return failed_because(status.message()); };

    AtomicFile file;
    if (auto s = file.begin(utf8_text(target)); !s) return failed_with(s);

    std::string work_folder = file.work_folder(room_needed(model));
    lxw_workbook_options options{};
    options.tmpdir = work_folder.data();
    lxw_workbook* out = workbook_new_opt(file.content_path().c_str(), &options);
    if (out == nullptr)
        return failed_because(xlsxwriter_failure(LXW_ERROR_MEMORY_MALLOC_FAILED, 0));
    std::string failed_sheet;
    const lxw_error fill_error = fill_workbook(out, model, failed_sheet);
    // libxlsxwriter writes the whole file here, and frees the workbook either way.
    errno = 0;
    const lxw_error close_error = workbook_close(out);
    const int close_errno = errno;
    if (fill_error != LXW_NO_ERROR) {
        if (!failed_sheet.empty())
            return failed_because("无法添加工作表 " + in_quotes(failed_sheet) + "：名称无效或重复");
        return failed_because(xlsxwriter_failure(fill_error, 0));
    }
    if (close_error != LXW_NO_ERROR) {
        if (close_errno == 0) {
            if (auto room = file.check_room(room_needed(model)); !room) return failed_with(room);
        }
        return failed_because(xlsxwriter_failure(close_error, close_errno));
    }
    // libxlsxwriter does not see a failed write of its temporary files: a
    // full disk gives parts that are empty or cut off, zipped with checksums
    // that fit them. Read back, they show.
    if (auto s = check_xlsx_package(file.content_path(), model.sheets.size()); !s) {
        if (auto room = file.check_room(room_needed(model)); !room) return failed_with(room);
        return failed_with(s);
    }
    if (before_replacing) before_replacing();
    if (auto s = file.commit(); !s) return failed_with(s);
    return Status::success();
}

constexpr std::size_t kUsualColumns = 7;  // a sheet uses columns A to G

std::string& cell_slot(XlsxSheet& sheet, int row, int column) {
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(column);
    if (sheet.rows.size() <= r) sheet.rows.resize(r + 1);
    std::vector<std::string>& cells = sheet.rows[r];
    // A row is sized once for the usual columns, not once per column written.
    if (cells.size() <= c) cells.resize(std::max(c + 1, kUsualColumns));
    return cells[c];
}

// Sets first..last to `size`, cutting it out of the spans it overlaps.
void set_span(std::vector<SizeSpan>& spans, int first, int last, double size) {
    std::vector<SizeSpan> result;
    result.reserve(spans.size() + 2);
    for (const SizeSpan& span : spans) {
        if (span.last < first || span.first > last) {
            result.push_back(span);
            continue;
        }
        if (span.first < first) result.push_back({span.first, first - 1, span.size});
        if (span.last > last) result.push_back({last + 1, span.last, span.size});
    }
    result.push_back({first, last, size});
    std::sort(result.begin(), result.end(),
              [](const SizeSpan& a, const SizeSpan& b) { return a.first < b.first; });
    // Neighbours of one size become one span, as the application stores them.
    spans.clear();
    for (const SizeSpan& span : result) {
        if (!spans.empty() && spans.back().last + 1 == span.first &&
            spans.back().size == span.size) {
            spans.back().last = span.last;
        } else {
            spans.push_back(span);
        }
    }
}

std::optional<double> span_size(const std::vector<SizeSpan>& spans, int index) {
    for (const SizeSpan& span : spans) {
        if (span.first <= index && index <= span.last) return span.size;
    }
    return std::nullopt;
}

}  // namespace

std::string footer_code(std::string_view text) {
    if (text.empty()) return "";
    std::string code = "&C&9";
    for (const char c : text) {
        if (c == '&') code += '&';  // a literal "&" in the codes' language
        code += c;
    }
    return code;
}

std::string xlsxwriter_failure(int error, int system_error) {
    struct Meaning {
        lxw_error error;
        const char* chinese;
    };
    static constexpr Meaning kMeanings[] = {
        {LXW_ERROR_MEMORY_MALLOC_FAILED, "内存不足"},
        {LXW_ERROR_CREATING_XLSX_FILE, "无法创建工作簿文件"},
        {LXW_ERROR_CREATING_TMPFILE, "无法创建临时文件"},
        {LXW_ERROR_READING_TMPFILE, "无法读回临时文件"},
        {LXW_ERROR_ZIP_FILE_OPERATION, "写入工作簿文件失败"},
        {LXW_ERROR_ZIP_PARAMETER_ERROR, "压缩工作簿时出错"},
        {LXW_ERROR_ZIP_BAD_ZIP_FILE, "压缩工作簿时出错"},
        {LXW_ERROR_ZIP_INTERNAL_ERROR, "压缩工作簿时出错"},
        {LXW_ERROR_ZIP_FILE_ADD, "无法把内容放进工作簿文件"},
        {LXW_ERROR_ZIP_CLOSE, "无法写完工作簿文件"},
    };
    std::string cause = "工作簿的内容无效（错误 " + std::to_string(error) + "）";
    for (const Meaning& meaning : kMeanings) {
        if (meaning.error == error) cause = meaning.chinese;
    }
    if (system_error != 0) cause += "：" + errno_cause(system_error);
    return cause;
}

std::optional<CellRef> parse_cell(std::string_view text) {
    // The shape is checked here: letters, then a row number without leading
    // zero. libxlsxwriter's reader turns it into numbers but takes any text.
    std::string name;
    std::size_t letters = 0;
    for (; letters < text.size() && is_letter(text[letters]); ++letters) {
        name += upper(text[letters]);
    }
    const std::size_t digits = text.size() - letters;
    if (letters == 0 || letters > 3 || digits == 0 || digits > 7 || text[letters] == '0') {
        return std::nullopt;
    }
    for (std::size_t i = letters; i < text.size(); ++i) {
        if (!is_digit(text[i])) return std::nullopt;
        name += text[i];
    }
    const CellRef cell{static_cast<int>(lxw_name_to_row(name.c_str())),
                       static_cast<int>(lxw_name_to_col(name.c_str()))};
    if (cell.row >= kMaxRows || cell.column >= kMaxColumns) return std::nullopt;
    return cell;
}

std::optional<CellRange> parse_range(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        const auto cell = parse_cell(text);
        if (!cell) return std::nullopt;
        return CellRange{*cell, *cell};
    }
    const auto a = parse_cell(text.substr(0, colon));
    const auto b = parse_cell(text.substr(colon + 1));
    if (!a || !b) return std::nullopt;
    return CellRange{{std::min(a->row, b->row), std::min(a->column, b->column)},
                     {std::max(a->row, b->row), std::max(a->column, b->column)}};
}

const std::string& XlsxSheet::text(CellRef cell) const {
    const auto r = static_cast<std::size_t>(cell.row);
    const auto c = static_cast<std::size_t>(cell.column);
    if (cell.row < 0 || cell.column < 0 || r >= rows.size() || c >= rows[r].size()) return kNothing;
    return rows[r][c];
}

const std::string& XlsxSheet::text(std::string_view a1) const {
    const auto cell = parse_cell(a1);
    return cell ? text(*cell) : kNothing;
}

std::optional<double> XlsxSheet::column_width(int column) const {
    return span_size(column_widths, column);
}

std::optional<double> XlsxSheet::row_height(int row) const { return span_size(row_heights, row); }

double XlsxSheet::font_size(CellRef cell) const {
    double size = kDefaultFontSize;
    for (const auto& [range, points] : font_sizes) {
        if (range.first.row <= cell.row && cell.row <= range.last.row &&
            range.first.column <= cell.column && cell.column <= range.last.column)
            size = points;
    }
    return size;
}

bool XlsxSheet::is_centred(CellRef cell) const {
    for (const CellRange& range : centred)
        if (range.first.row <= cell.row && cell.row <= range.last.row &&
            range.first.column <= cell.column && cell.column <= range.last.column)
            return true;
    return false;
}

CellBorders XlsxSheet::borders_of(CellRef cell) const {
    for (const CellBorders& b : borders)
        if (b.row == cell.row && b.column == cell.column) {
            CellBorders edges = b;
            edges.row = edges.column = 0;
            return edges;
        }
    return {};
}

std::vector<std::string> XlsxWorkbook::sheet_names() const {
    std::vector<std::string> names;
    names.reserve(sheets.size());
    for (const XlsxSheet& sheet : sheets) names.push_back(sheet.name);
    return names;
}

Status XlsxSpreadsheet::start_instance() {
    // Each command gets its own instance with one new workbook.
    workbook_.emplace();
    XlsxSheet first;
    first.id = 1;
    first.name = "Sheet1";
    workbook_->sheets.push_back(std::move(first));
    return Status::success();
}

Status XlsxSpreadsheet::add_sheet(SheetId& added) {
    if (!workbook_) return Status::failure("没有打开的工作簿");
    XlsxWorkbook& book = *workbook_;
    const int number = book.next_sheet_number++;
    XlsxSheet sheet;
    sheet.id = number;
    sheet.name = "Sheet" + std::to_string(number);
    sheet.rows.reserve(52);
    // Inserted before the active sheet, and made active: the index stays.
    const auto at = book.sheets.begin() + static_cast<std::ptrdiff_t>(book.active);
    book.sheets.insert(at, std::move(sheet));
    added = number;
    return Status::success();
}

Status XlsxSpreadsheet::find_sheet(SheetId id, XlsxSheet*& sheet) {
    if (!workbook_) return Status::failure("没有打开的工作簿");
    for (XlsxSheet& candidate : workbook_->sheets) {
        if (candidate.id == id) {
            sheet = &candidate;
            return Status::success();
        }
    }
    return Status::failure("工作簿中没有编号为 " + std::to_string(id) + " 的工作表");
}

Status XlsxSpreadsheet::set_column_width(SheetId id, std::string_view range, double width) {
    XlsxSheet* sheet = nullptr;
    if (auto s = find_sheet(id, sheet); !s) return s;
    const auto cells = parse_range(range);
    if (!cells) return bad_range(range);
    if (!(width >= 0.0 && width <= kMaxColumnWidth)) {
        return Status::failure("列宽必须在 0 到 255 之间");
    }
    set_span(sheet->column_widths, cells->first.column, cells->last.column, width);
    return Status::success();
}

Status XlsxSpreadsheet::set_row_height(SheetId id, std::string_view range, double height) {
    XlsxSheet* sheet = nullptr;
    if (auto s = find_sheet(id, sheet); !s) return s;
    const auto cells = parse_range(range);
    if (!cells) return bad_range(range);
    if (!(height >= 0.0 && height <= kMaxRowHeight)) {
        return Status::failure("行高必须在 0 到 409 之间");
    }
    set_span(sheet->row_heights, cells->first.row, cells->last.row, height);
    return Status::success();
}

Status XlsxSpreadsheet::set_font_size(SheetId id, std::string_view range, double size) {
    XlsxSheet* sheet = nullptr;
    if (auto s = find_sheet(id, sheet); !s) return s;
    const auto cells = parse_range(range);
    if (!cells) return bad_range(range);
    // The file format's sizes: 1 to 409 points.
    if (!(size >= 1.0 && size <= 409.0)) return Status::failure("字号必须在 1 到 409 磅之间");
    sheet->font_sizes.emplace_back(*cells, size);
    return Status::success();
}

Status XlsxSpreadsheet::set_page_setup(SheetId id, const PageSetup& setup) {
    XlsxSheet* sheet = nullptr;
    if (auto s = find_sheet(id, sheet); !s) return s;
    // The file format's limits: paper numbers 0 to 255, up to 32767 pages.
    if (setup.paper < 0 || setup.paper > 255 || setup.pages_wide < 0 || setup.pages_tall < 0 ||
        setup.pages_wide > 32767 || setup.pages_tall > 32767) {
        return Status::failure("无效的页面设置");
    }
    if (footer_code(setup.footer).size() > kMaxFooterCode) return Status::failure("页脚太长");
    sheet->page_setup = setup;
    return Status::success();
}

Status XlsxSpreadsheet::centre_cells(SheetId id, std::string_view range) {
    XlsxSheet* sheet = nullptr;
    if (auto s = find_sheet(id, sheet); !s) return s;
    const auto cells = parse_range(range);
    if (!cells) return bad_range(range);
    sheet->centred.push_back(*cells);
    return Status::success();
}

Status XlsxSpreadsheet::set_borders(SheetId id, const CellBorders& borders) {
    XlsxSheet* sheet = nullptr;
    if (auto s = find_sheet(id, sheet); !s) return s;
    if (borders.row < 0 || borders.column < 0 || borders.row >= kMaxRows ||
        borders.column >= kMaxColumns)
        return Status::failure("无效的单元格 " + a1_name(borders.row, borders.column));
    for (CellBorders& there : sheet->borders)
        if (there.row == borders.row && there.column == borders.column) {
            there = borders;
            return Status::success();
        }
    sheet->borders.push_back(borders);
    return Status::success();
}

Status XlsxSpreadsheet::write_cells(SheetId id, std::string_view start,
                                    const std::vector<std::string>& texts, bool downwards) {
    XlsxSheet* sheet = nullptr;
    if (auto s = find_sheet(id, sheet); !s) return s;
    const auto first = parse_cell(start);
    if (!first) return bad_range(start);
    const auto count = static_cast<long>(texts.size());
    if ((downwards ? first->row + count : first->column + count) >
        (downwards ? kMaxRows : kMaxColumns)) {
        return Status::failure("从 " + std::string(start) + " 起写入的 " + std::to_string(count) +
                               " 个文本超出了工作表");
    }
    CellRef cell = *first;
    for (const std::string& text : texts) {
        if (!text.empty() || !sheet->text(cell).empty())
            cell_slot(*sheet, cell.row, cell.column) = text;
        (downwards ? cell.row : cell.column) += 1;
    }
    return Status::success();
}

Status XlsxSpreadsheet::write_row(SheetId sheet, std::string_view start,
                                  const std::vector<std::string>& texts) {
    return write_cells(sheet, start, texts, false);
}

Status XlsxSpreadsheet::write_column(SheetId sheet, std::string_view start,
                                     const std::vector<std::string>& texts) {
    return write_cells(sheet, start, texts, true);
}

Status XlsxSpreadsheet::clear_range(SheetId id, std::string_view range) {
    XlsxSheet* sheet = nullptr;
    if (auto s = find_sheet(id, sheet); !s) return s;
    const auto cells = parse_range(range);
    if (!cells) return bad_range(range);
    const auto last_row =
        std::min(static_cast<std::size_t>(cells->last.row) + 1, sheet->rows.size());
    for (auto row = static_cast<std::size_t>(cells->first.row); row < last_row; ++row) {
        std::vector<std::string>& texts = sheet->rows[row];
        const auto last = std::min(static_cast<std::size_t>(cells->last.column) + 1, texts.size());
        for (auto column = static_cast<std::size_t>(cells->first.column); column < last; ++column) {
            texts[column].clear();
        }
    }
    return Status::success();
}

Status XlsxSpreadsheet::delete_sheet(std::string_view name) {
    if (!workbook_) return Status::failure("没有打开的工作簿");
    XlsxWorkbook& book = *workbook_;
    const auto it =
        std::find_if(book.sheets.begin(), book.sheets.end(),
                     [&](const XlsxSheet& sheet) { return same_name(sheet.name, name); });
    if (it == book.sheets.end()) return Status::failure("找不到工作表 " + in_quotes(name));
    if (book.sheets.size() == 1) {
        return Status::failure("不能删除工作簿中唯一的工作表 " + in_quotes(it->name));
    }
    const auto index = static_cast<std::size_t>(it - book.sheets.begin());
    book.sheets.erase(it);
    // The active sheet stays active; when it goes, the one that takes its place does.
    if (index < book.active) --book.active;
    book.active = std::min(book.active, book.sheets.size() - 1);
    return Status::success();
}

Status XlsxSpreadsheet::save_as(std::string_view path_stem,
                                const BeforeReplacing& before_replacing) {
    if (!workbook_) return Status::failure("没有打开的工作簿");
    return write_file(*workbook_, workbook_file(path_stem), workbook_file_name(path_stem),
                      before_replacing);
}

Status XlsxSpreadsheet::close_workbook() {
    if (!workbook_) return Status::failure("没有打开的工作簿");
    workbook_.reset();
    return Status::success();
}

Status XlsxSpreadsheet::quit() {
    workbook_.reset();
    return Status::success();
}

Status XlsxSpreadsheet::remove_saved(std::string_view path_stem) {
    const std::string file = workbook_file_name(path_stem);
    if (auto s = remove_regular_file(utf8_text(workbook_file(path_stem))); !s) {
        return Status::failure("无法删除 " + file + "：" + s.message(), file);
    }
    return Status::success();
}

Status XlsxSpreadsheet::hold_name(std::string_view path_stem) {
    // A file where the output folder should be is said as such, not as the
    // system's "not a directory"; a folder gone since start-up is made again.
    if (path_stem.starts_with(kOutputFolder)) {
        if (auto s = prepare_output_folder(); !s) return s;
    }
    const std::string file = workbook_file_name(path_stem);
    if (auto s = name_lock_.hold(utf8_text(workbook_file(path_stem))); !s) {
        return Status::failure("无法保存 " + file + "：" + s.message(), file);
    }
    return Status::success();
}

void XlsxSpreadsheet::release_name() {
    forget_aside_modes();
    name_lock_.release();
}

Status XlsxSpreadsheet::check_replaceable(std::string_view file) {
    return check_replaceable_file(utf8_text(real_path(file)), file);
}

Status XlsxSpreadsheet::set_aside(std::string_view file, bool& there) {
    return move_aside(utf8_text(real_path(file)), file, there);
}

Status XlsxSpreadsheet::put_back(std::string_view file) {
    return move_back(utf8_text(real_path(file)), file);
}

Status XlsxSpreadsheet::drop_aside(std::string_view file) {
    return remove_aside(utf8_text(real_path(file)), file);
}

namespace {

// The folder of earlier generations, as t1 writes it and on disk.
std::string earlier_text() { return std::string(kOutputFolder) + std::string(kEarlierFolder); }

}  // namespace

Status XlsxSpreadsheet::keep_earlier(const std::vector<std::string>& files, std::string& kept_in) {
    kept_in.clear();
    std::vector<EarlierFile> earlier;
    for (const std::string& file : files) {
        const std::string waiting = aside_path(utf8_text(real_path(file)));
        earlier.push_back({std::filesystem::path(std::u8string(waiting.begin(), waiting.end())),
                           file_part(file)});
    }
    std::string folder;
    if (auto s = keep_earlier_files(real_path(earlier_text()), earlier_text(), earlier, folder);
        !s)
        return s;
    if (!folder.empty()) kept_in = earlier_text() + "/" + folder;
    return Status::success();
}

void XlsxSpreadsheet::unkeep_earlier(const std::string& kept_in) {
    const std::string prefix = earlier_text() + "/";
    if (kept_in.starts_with(prefix))
        unkeep_earlier_files(real_path(earlier_text()), kept_in.substr(prefix.size()));
}

void XlsxSpreadsheet::prune_earlier() { prune_earlier_files(real_path(earlier_text())); }

Status XlsxSpreadsheet::settle(const std::vector<std::string>& files,
                               std::vector<std::string>& back) {
    std::vector<std::string> paths;
    for (const std::string& file : files) paths.push_back(utf8_text(real_path(file)));
    std::vector<std::size_t> came_back;
    settle_ended_swap(paths, came_back);
    for (const std::size_t i : came_back) back.push_back(files[i]);
    return Status::success();
}

Status XlsxSpreadsheet::stage(const std::vector<std::string>& files) {
    std::vector<std::string> paths;
    for (const std::string& file : files) paths.push_back(utf8_text(real_path(file)));
    begin_staging(paths);
    return Status::success();
}

Status XlsxSpreadsheet::place(std::string_view file, bool& placed) {
    return place_staged(utf8_text(real_path(file)), file, placed);
}

void XlsxSpreadsheet::unstage() { end_staging(); }

std::vector<std::string> XlsxSpreadsheet::settle_ended_generations() {
    return tovimo::settle_ended_generations();
}

}  // namespace tovimo
