#include "layout/page_layouts.hpp"

#include <array>
#include <cmath>

#include "layout/sheet_layout.hpp"

namespace tovimo {

namespace {

// 标准: seven columns of 9.5 characters, the problems in A, C, E and G on
// every second row from row 3, the header across row 1.
constexpr std::array<int, 4> kHundredKept = {25, 25, 25, 25};
constexpr std::array<int, 4> kFiftyKept = {13, 13, 12, 12};
constexpr std::array<LayoutCell, 6> kStandardHeader = {
    {{"A1", 0, 0}, {"B1", 0, 1}, {"C1", 0, 2}, {"D1", 0, 3}, {"E1", 0, 4}, {"F1", 0, 5}}};
constexpr std::array<RowSpan, 1> kStandardRows = {{{"A1:A51", 0, 50, 13.5}}};

// 大字 and 特大字: twelve columns of 7 characters (40.5 pt), the title in
// row 1, the labels in row 2 with room to write after each, a spacing row,
// then one problem a row in A and G, each slot six columns wide.
constexpr std::array<LayoutCell, 2> kLargeStarts = {{{"A4", 3, 0}, {"G4", 3, 6}}};
constexpr std::array<LayoutCell, 6> kLargeHeader = {
    {{"A2", 1, 0}, {"C2", 1, 2}, {"F2", 1, 5}, {"H2", 1, 7}, {"K2", 1, 10}, {"A1", 0, 0}}};
constexpr LayoutRange kLargeTitle{"A1", {"A1", 0, 0}, {"A1", 0, 0}};
constexpr LayoutRange kLargeLabels{"A2:L2", {"A2", 1, 0}, {"L2", 1, 11}};

constexpr std::array<int, 2> kThirtyKept = {15, 15};
constexpr std::array<RowSpan, 4> kThirtyRows = {
    {{"A1", 0, 0, 32}, {"A2", 1, 1, 28}, {"A3", 2, 2, 16}, {"A4:A18", 3, 17, 42}}};
constexpr std::array<FontSpan, 3> kThirtyFonts = {
    {{kLargeTitle, 18}, {kLargeLabels, 14}, {{"A4:L18", {"A4", 3, 0}, {"L18", 17, 11}}, 18}}};

constexpr std::array<int, 2> kTwentyKept = {10, 10};
constexpr std::array<RowSpan, 4> kTwentyRows = {
    {{"A1", 0, 0, 34}, {"A2", 1, 1, 30}, {"A3", 2, 2, 16}, {"A4:A13", 3, 12, 62}}};
constexpr std::array<FontSpan, 3> kTwentyFonts = {
    {{kLargeTitle, 20}, {kLargeLabels, 16}, {{"A4:L13", {"A4", 3, 0}, {"L13", 12, 11}}, 24}}};

constexpr PageLayout kHundred{.name = "标准",
                              .problems = 100,
                              .columns = 4,
                              .rows = 25,
                              .kept = kHundredKept,
                              .problem_starts = kProblemColumnStarts,
                              .header_cells = kStandardHeader,
                              .row_heights = kStandardRows,
                              .fonts = {},
                              .clears = {}};

constexpr PageLayout kFifty = [] {
    PageLayout page = kHundred;
    page.problems = 50;
    page.kept = kFiftyKept;
    page.clears = kFiftyModeClears;
    return page;
}();

constexpr PageLayout large(std::string_view name, int problems, int rows, std::span<const int> kept,
                           double size, int blank, std::span<const RowSpan> heights,
                           std::span<const FontSpan> fonts) {
    return {.name = name,
            .problems = problems,
            .columns = 2,
            .rows = rows,
            .kept = kept,
            .text_size = size,
            .blank_spaces = blank,
            .grid_columns = 12,
            .column_width = 7,
            .slot_columns = 6,
            .row_step = 1,
            .problem_starts = kLargeStarts,
            .header_cells = kLargeHeader,
            .row_heights = heights,
            .fonts = fonts,
            .clears = {},
            .centred = true,
            .preview_per_line = 2};
}

// 竖式: a grid of squares of 22.5 pt (7.9 mm), the title in row 1 and the
// labels in row 2, each with the squares its text and the writing after it
// take; then the blocks, each a line with the problem and its squares below,
// filled column by column. The side margins are narrower, so four blocks go
// across.
constexpr double kSquareWidth = 3.57;  // characters: 30 pixels, 22.5 pt
constexpr double kSquarePt = 22.5;
constexpr std::array<LayoutCell, 6> kWrittenHeader23 = {
    {{"A2", 1, 0}, {"F2", 1, 5}, {"K2", 1, 10}, {"P2", 1, 15}, {"T2", 1, 19}, {"A1", 0, 0}}};
constexpr std::array<LayoutCell, 6> kWrittenHeader21 = {
    {{"A2", 1, 0}, {"E2", 1, 4}, {"I2", 1, 8}, {"M2", 1, 12}, {"Q2", 1, 16}, {"A1", 0, 0}}};
constexpr std::array<FontSpan, 2> kWrittenFonts23 = {
    {{kLargeTitle, 16}, {{"A2:W2", {"A2", 1, 0}, {"W2", 1, 22}}, 12}}};
constexpr std::array<FontSpan, 2> kWrittenFonts21 = {
    {{kLargeTitle, 16}, {{"A2:U2", {"A2", 1, 0}, {"U2", 1, 20}}, 12}}};

// 20: four columns of five blocks, five squares across (a sign and four
// digits) and four down (two numbers, the result and a row to spare), a row
// between blocks.
constexpr std::array<int, 4> kTwentyWrittenKept = {5, 5, 5, 5};
constexpr std::array<LayoutCell, 4> kTwentyWrittenStarts = {
    {{"A3", 2, 0}, {"G3", 2, 6}, {"M3", 2, 12}, {"S3", 2, 18}}};
constexpr std::array<RowSpan, 1> kTwentyWrittenRows = {{{"A1:A32", 0, 31, kSquarePt}}};
// 12: three columns of four, six squares down (two factors, two partial
// products and the product; or a quotient, a dividend and two steps).
constexpr std::array<int, 3> kTwelveWrittenKept = {4, 4, 4};
constexpr std::array<LayoutCell, 3> kThreeWrittenStarts = {{{"A3", 2, 0}, {"I3", 2, 8}, {"Q3", 2, 16}}};
constexpr std::array<RowSpan, 1> kTwelveWrittenRows = {{{"A1:A30", 0, 29, kSquarePt}}};
// 9: three columns of three, eight squares down for a three-digit quotient's
// three steps, four across (the divisor and three digits).
constexpr std::array<int, 3> kNineWrittenKept = {3, 3, 3};
constexpr std::array<RowSpan, 1> kNineWrittenRows = {{{"A1:A32", 0, 31, kSquarePt}}};

constexpr PageLayout written(int problems, int columns, int rows, std::span<const int> kept,
                             int grid_columns, int slot_columns, int row_step,
                             std::span<const LayoutCell> starts,
                             std::span<const LayoutCell> header, std::span<const RowSpan> heights,
                             std::span<const FontSpan> fonts, WrittenBlocks blocks) {
    return {.name = "竖式",
            .problems = problems,
            .columns = columns,
            .rows = rows,
            .kept = kept,
            .grid_columns = grid_columns,
            .column_width = kSquareWidth,
            .slot_columns = slot_columns,
            .row_step = row_step,
            .problem_starts = starts,
            .header_cells = header,
            .row_heights = heights,
            .fonts = fonts,
            .clears = {},
            .centred = true,
            .margin_side = 36.0,
            .written = blocks};
}

constexpr std::array kLayouts = {
    kHundred,
    kFifty,
    large("大字", 30, 15, kThirtyKept, 18, 6, kThirtyRows, kThirtyFonts),
    large("特大字", 20, 10, kTwentyKept, 24, 5, kTwentyRows, kTwentyFonts),
    written(20, 4, 5, kTwentyWrittenKept, 23, 6, 6, kTwentyWrittenStarts, kWrittenHeader23,
            kTwentyWrittenRows, kWrittenFonts23, {5, 4, 16}),
    written(12, 3, 4, kTwelveWrittenKept, 21, 8, 7, kThreeWrittenStarts, kWrittenHeader21,
            kTwelveWrittenRows, kWrittenFonts21, {5, 6, 16}),
    written(9, 3, 3, kNineWrittenKept, 21, 8, 10, kThreeWrittenStarts, kWrittenHeader21,
            kNineWrittenRows, kWrittenFonts21, {4, 8, 16}),
};

bool within(const LayoutRange& range, int row, int column) {
    return range.first.row <= row && row <= range.last.row && range.first.column <= column &&
           column <= range.last.column;
}

}  // namespace

std::span<const PageLayout> page_layouts() { return kLayouts; }
const PageLayout& standard_layout() { return kLayouts[0]; }
const PageLayout& fifty_layout() { return kLayouts[1]; }

const PageLayout& layout_for(int var_zihao, bool fifty) {
    switch (static_cast<Zihao>(var_zihao)) {
        case Zihao::dazi:
            return kLayouts[2];
        case Zihao::tedazi:
            return kLayouts[3];
        case Zihao::biaozhun:
            break;
    }
    return fifty ? fifty_layout() : standard_layout();
}

const PageLayout* layout_of_count(int problems) {
    for (const PageLayout& page : kLayouts)
        if (page.problems == problems && page.written.square_rows == 0) return &page;
    return nullptr;
}

const PageLayout* written_layout(int problems) {
    for (const PageLayout& page : kLayouts)
        if (page.problems == problems && page.written.square_rows > 0) return &page;
    return nullptr;
}

std::vector<int> kept_places(const PageLayout& layout) {
    std::vector<int> kept;
    kept.reserve(static_cast<std::size_t>(layout.problems));
    for (std::size_t column = 0; column < layout.kept.size(); ++column) {
        for (int k = 0; k < layout.kept[column]; ++k)
            kept.push_back(static_cast<int>(column) * layout.rows + k);
    }
    return kept;
}

int place_count(const PageLayout& layout) { return layout.columns * layout.rows; }

std::string page_text(const PageLayout& layout, std::string_view text) {
    constexpr std::string_view kBlank = "(  )";
    if (layout.blank_spaces == 2 || text.find(kBlank) == std::string_view::npos)
        return std::string(text);
    std::string wide(1, '(');
    wide.append(static_cast<std::size_t>(layout.blank_spaces), ' ');
    wide += ')';
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = text.find(kBlank); at != std::string_view::npos;
         at = text.find(kBlank, from)) {
        result.append(text.substr(from, at - from));
        result += wide;
        from = at + kBlank.size();
    }
    result.append(text.substr(from));
    return result;
}

double column_points(double width) {
    const double pixels = std::floor(width * 7 + 0.5) + 5;
    return pixels * 0.75;
}

double grid_width_points(const PageLayout& layout) {
    return column_points(layout.column_width) * layout.grid_columns;
}

double grid_left_points(const PageLayout& layout) {
    constexpr double kA4Width = 595.276;
    return layout.centred ? (kA4Width - grid_width_points(layout)) / 2 : layout.margin_side;
}

double row_points(const PageLayout& layout, int row) {
    for (const RowSpan& span : layout.row_heights)
        if (span.first <= row && row <= span.last) return span.height;
    return 15.0;
}

double cell_size(const PageLayout& layout, int row, int column) {
    double size = 11.0;
    for (const FontSpan& span : layout.fonts)
        if (within(span.cells, row, column)) size = span.size;
    return size;
}

double answer_room_points(const PageLayout& layout) {
    constexpr double kAt18 = 15.0 / 25.4 * 72;  // 15 mm
    return kAt18 * layout.text_size / 18.0;
}

double slot_points(const PageLayout& layout) {
    return column_points(layout.column_width) * layout.slot_columns - layout.text_size / 2;
}

std::string a1_name(int row, int column) {
    std::string letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

}  // namespace tovimo
