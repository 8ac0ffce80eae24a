// 大字 and 特大字 over forty sheets: a page-1 type, a fill-in type, 有余数的除法
// and a mix of the page's count, with key, "不重复" and PDF. Every sheet holds
// the page's count of valid problems, no text twice, its key answer for
// answer, and its PDF page sets the problems in the page's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "allowed_texts.hpp"
#include "catalogue/catalogue.hpp"
#include "fakes.hpp"
#include "mixes/mix_generate.hpp"
#include "worksheet/generate.hpp"

namespace tovimo {
namespace {

using testing::FakeTextBox;
using testing::SeededRandom;

constexpr int kSheets = 40;

// The problems of every sheet written, in order: the workbook's, then the key's.
class CapturingSpreadsheet : public testing::AgreeableSpreadsheet {
  public:
    Status write_column(SheetId, std::string_view, const std::vector<std::string>& t) override {
        for (const std::string& text : t)
            if (!text.empty()) (in_key ? keys : problems).push_back(text);
        return ok();
    }
    Status set_font_size(SheetId, std::string_view range, double size) override {
        sizes[std::string(range)] = size;
        return ok();
    }
    Status save_as(std::string_view stem, const BeforeReplacing& before) override {
        in_key = true;
        saved.emplace_back(stem);
        return AgreeableSpreadsheet::save_as(stem, before);
    }
    bool in_key = false;
    std::vector<std::string> problems, keys, saved;
    std::map<std::string, double> sizes;
};

class PagesPdf : public PdfWriter {
  public:
    Status save_pdf(std::string_view stem, const std::vector<PrintedPage>& pages,
                    const BeforeReplacing& before) override {
        saved[std::string(stem)] = pages;
        if (before) before();
        return Status::success();
    }
    std::map<std::string, std::vector<PrintedPage>> saved;
};

// The text as the catalogue writes it: the page's wide blank back to "(  )".
std::string narrow_blanks(std::string text) {
    for (std::size_t at = text.find("( "); at != std::string::npos; at = text.find("( ", at + 1)) {
        const std::size_t close = text.find(')', at);
        if (close != std::string::npos && text.find_first_not_of(' ', at + 1) == close)
            text.replace(at, close - at + 1, "(  )");
    }
    return text;
}

struct Case {
    const char* name;
    int zihao;
    std::vector<MixPart> parts;  // one part: a type's own button
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LargePages : public ::testing::TestWithParam<Case> {};

TEST_P(LargePages, FortySheetsHoldThePagesCountOfValidProblemsWithKeyAndPdf) {
    const Case& c = GetParam();
    const PageLayout& page = layout_for(c.zihao, false);
    ProgramState state;
    state.var.set(kSheets);
    state.var_chuti_50.set(1);  // greyed with a large size: not read
    state.var_zihao.set(c.zihao);
    state.var_daan.set(1);
    state.var_buchongfu.set(1);
    state.var_pdf.set(1);
    timu(state);
    EXPECT_EQ(state.tishu, page.problems);

    FakeTextBox t1, t2;
    CapturingSpreadsheet spreadsheet;
    SeededRandom random{7u};
    PagesPdf pdf;
    GenerateContext context{state, t1, t2, spreadsheet, random, &pdf};
    std::set<std::string> allowed;
    for (const MixPart& part : c.parts)
        for (const auto& form : allowed_texts_by_form(part.type_key, true))
            allowed.insert(form.begin(), form.end());
    std::string stem;
    if (c.parts.size() == 1) {
        const ProblemType& type = *catalogue::find_type(c.parts[0].type_key);
        ASSERT_EQ(generate_workbook(type, context), Generated::kWorkbook) << t1.text;
        stem = workbook_path_stem(type, page.problems);
    } else {
        const Mix mix{"周五复习", c.parts, true};
        ASSERT_EQ(generate_mix(mix, context), Generated::kWorkbook) << t1.text;
        stem = workbook_path_stem(mix.name, page.problems);
    }
    EXPECT_TRUE(t1.text.starts_with(confirmation_line(stem))) << t1.text;
    EXPECT_NE(stem.find(std::to_string(page.problems) + "题"), std::string::npos);

    // The count per sheet, every problem valid and none twice on its sheet.
    ASSERT_EQ(spreadsheet.problems.size(), static_cast<std::size_t>(kSheets * page.problems));
    ASSERT_EQ(spreadsheet.keys.size(), spreadsheet.problems.size());
    for (int sheet = 0; sheet < kSheets; ++sheet) {
        std::set<std::string> on_sheet;
        for (int k = 0; k < page.problems; ++k) {
            const std::string& text = spreadsheet.problems[sheet * page.problems + k];
            EXPECT_EQ(text.find("(  )"), std::string::npos) << "a narrow blank: " << text;
            const std::string shown = narrow_blanks(text);
            EXPECT_TRUE(allowed.contains(shown)) << shown;
            EXPECT_TRUE(on_sheet.insert(shown).second) << "twice: " << shown;
            const std::string& key = spreadsheet.keys[sheet * page.problems + k];
            EXPECT_EQ(key.find("( "), std::string::npos) << key;
        }
    }
    // The sizes of the workbook's problems and of the PDF's.
    EXPECT_EQ(spreadsheet.sizes.at(std::string(page.fonts.back().cells.a1)), page.text_size);
    ASSERT_EQ(pdf.saved.at(stem).size(), static_cast<std::size_t>(kSheets));
    ASSERT_EQ(pdf.saved.at(stem + "答案").size(), static_cast<std::size_t>(kSheets));
    for (const PrintedPage& printed : pdf.saved.at(stem)) {
        const auto at_size =
            std::count_if(printed.texts.begin(), printed.texts.end(), [&](const PageText& t) {
                return t.size == page.text_size && t.face == PageFace::latin;
            });
        EXPECT_GE(at_size, page.problems);
        // Every text is large but the footer's line at the foot of the page.
        const double foot = printed.height - kPageFooterMarginPt - kPageFooterSize;
        for (const PageText& t : printed.texts)
            EXPECT_GE(t.size, t.baseline > foot ? kPageFooterSize : 14.0) << t.text;
    }
    // The preview: two problems a line.
    EXPECT_NE(t2.text.find("\n\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LargePages,
    ::testing::Values(Case{"DaziAddition", 1, {{"in10_jia", 30}}},
                      Case{"DaziFillIn", 1, {{"in20_tiankongti", 30}}},
                      Case{"DaziRemainders", 1, {{"yushu_chu", 30}}},
                      Case{"DaziMixOfThirty", 1, {{"in20_jia", 15}, {"chu_19", 15}}},
                      Case{"TedaziAddition", 2, {{"in10_jia", 20}}},
                      Case{"TedaziFillIn", 2, {{"in20_tiankongti", 20}}},
                      Case{"TedaziRemainders", 2, {{"yushu_chu", 20}}},
                      Case{"TedaziMixOfTwenty", 2, {{"in20_jia", 10}, {"yushu_tiankong", 10}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovimo
