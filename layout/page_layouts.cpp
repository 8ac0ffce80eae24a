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

constexpr std::array kLayouts = {
    kHundred,
    kFifty,
    large("大字", 30, 15, kThirtyKept, 18, 6, kThirtyRows, kThirtyFonts),
    large("特大字", 20, 10, kTwentyKept, 24, 5, kTwentyRows, kTwentyFonts),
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
        if (page.problems == problems) return &page;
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
