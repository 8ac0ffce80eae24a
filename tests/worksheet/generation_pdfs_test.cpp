// The PDFs of a generation: written once the workbook stands, in print order,
// PDFs of earlier problems set aside with the generation's other old files,
// and what t1 and the result say when one is missing.
#include "worksheet/generation_pdfs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "catalogue/catalogue.hpp"
#include "fakes.hpp"
#include "worksheet/generate.hpp"

namespace tovimo {
namespace {

using testing::FakeTextBox;
using testing::SeededRandom;

using Log = std::vector<std::string>;

// A spreadsheet that does everything asked and logs saves and removals.
class SavingSpreadsheet : public testing::AgreeableSpreadsheet {
  public:
    explicit SavingSpreadsheet(Log& log) : log_(log) {}
    Status write_column(SheetId, std::string_view start,
                        const std::vector<std::string>& t) override {
        if (start == "A3") first_problems.push_back(t.at(0));
        return ok();
    }
    Status save_as(std::string_view stem, const BeforeReplacing& before) override {
        log_.push_back("save " + std::string(stem));
        if (before) before();
        return ok();
    }
    // Every earlier PDF stands and is set aside; the workbooks' files are not logged.
    Status set_aside(std::string_view file, bool& there) override {
        there = file.ends_with(".pdf");
        if (there) log_.push_back("aside " + std::string(file));
        return ok();
    }
    Status set_page_setup(SheetId, const PageSetup& setup) override {
        footers.push_back(setup.footer);
        return ok();
    }
    Status drop_aside(std::string_view file) override {
        if (file != fail_drop) return ok();
        return Status::failure("无法删除 " + std::string(file), std::string(file));
    }

    std::string fail_drop;                    // an earlier file that cannot be removed
    std::vector<std::string> first_problems;  // A3 of each sheet, in the order generated
    std::vector<std::string>
        footers;  // each worksheet's, as laid out: the problems', then the key's

  private:
    Log& log_;
};

// Keeps the pages by stem instead of writing a file, and leaves the replace callback uncalled.
class FakePdfWriter : public PdfWriter {
  public:
    explicit FakePdfWriter(Log& log) : log_(log) {}
    Status save_pdf(std::string_view stem, const std::vector<PrintedPage>& pages,
                    const BeforeReplacing&) override {
        log_.push_back("pdf " + std::string(stem) + " " + std::to_string(pages.size()));
        saved[std::string(stem)] = pages;
        if (stem == fail_save) {
            // The failure names another root than the stem: C:/数学题/10以内加法100题 becomes
            // /home/t/数学题/10以内加法100题.pdf. A status line built from the stem would thus differ from
            // the writer's own message. The stem must begin with the C: folder, whose length in
            // bytes is cut off.
            const std::string file =
                "/home/t/数学题/" +
                std::string(stem.substr(std::string_view("C:/数学题/").size())) + ".pdf";
            return Status::failure("无法保存 " + file + "：磁盘已满", file);
        }
        return Status::success();
    }

    std::map<std::string, std::vector<PrintedPage>> saved;
    std::string fail_save;

  private:
    Log& log_;
};

const std::string kStem = "C:/数学题/10以内加法100题";
const std::string kKeyStem = "C:/数学题/10以内加法100题答案";

class GenerationPdfsTest : public ::testing::Test {
  protected:
    Generated run(int sheets) {
        state.var.set(sheets);
        GenerateContext context{state, t1, t2, spreadsheet, random, &writer, &clock};
        return generate_workbook(catalogue::in10_jia, context);
    }
    std::string first_text_at(const PrintedPage& page, double baseline) {
        for (const PageText& t : page.texts) {
            if (t.x == kPageLeftPt && std::abs(t.baseline - baseline) < 1e-9) return t.text;
        }
        return "";
    }

    Log log;
    ProgramState state;
    FakeTextBox t1, t2;
    SavingSpreadsheet spreadsheet{log};
    SeededRandom random{3u};
    FakePdfWriter writer{log};
    testing::FixedClock clock;
};

// The texts at a page's foot, run after run.
std::string foot_of(const PrintedPage& page) {
    std::string foot;
    for (const PageText& t : page.texts)
        if (t.baseline > page.height - kPageFooterMarginPt - kPageFooterSize) foot += t.text;
    return foot;
}

// Every page of a generation says its place and the one minute of the
// generation, in the workbooks, the PDFs and the print alike; a sheet and its
// key the same, the key's with "答案". The clock is read once.
TEST_F(GenerationPdfsTest, EveryPageSaysItsPlaceAndTheGenerationsMinute) {
    state.var_pdf.set(1);
    state.var_daan.set(1);
    ASSERT_EQ(run(3), Generated::kWorkbook);
    EXPECT_EQ(clock.reads, 1);
    const std::string minute(testing::kFixedMinute);
    // Worksheets are laid out in the order generated: the first made is the last tab.
    EXPECT_EQ(spreadsheet.footers,
              (std::vector<std::string>{
                  "第 3 张 / 共 3 张  " + minute, "第 2 张 / 共 3 张  " + minute,
                  "第 1 张 / 共 3 张  " + minute, "答案  第 3 张 / 共 3 张  " + minute,
                  "答案  第 2 张 / 共 3 张  " + minute, "答案  第 1 张 / 共 3 张  " + minute}));
    const std::vector<PrintedPage> printed = printed_pages(state.print_sheets);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const std::string foot = "第 " + std::to_string(i + 1) + " 张 / 共 3 张  " + minute;
        EXPECT_EQ(foot_of(writer.saved.at(kStem)[i]), foot);
        EXPECT_EQ(foot_of(printed[i]), foot) << "the print's page is the PDF's";
        // Runs of one face: the blanks-only run after "答案" stands as room.
        EXPECT_EQ(foot_of(writer.saved.at(kKeyStem)[i]), "答案" + foot);
        EXPECT_EQ(state.print_sheets[i].footer, foot);
    }
}

TEST_F(GenerationPdfsTest, TickedThePdfFollowsTheWorkbookWithOnePagePerSheetInPrintOrder) {
    state.var_pdf.set(1);
    EXPECT_EQ(run(3), Generated::kWorkbook);
    // Earlier PDFs go aside with the workbook's swap, once the new files stand written.
    EXPECT_EQ(log, (Log{"save " + kStem, "pdf " + kStem + " 3", "aside " + kStem + ".pdf",
                        "aside " + kKeyStem + ".pdf"}));
    EXPECT_EQ(t1.text, confirmation_line(kStem) + "\n已生成PDF " + kStem + ".pdf");
    // The first page is the last sheet generated, the leftmost tab.
    const auto& pages = writer.saved.at(kStem);
    const double a3 = kPageTopPt + 3 * kPageRowPt - kPageDescentEm * kPageTextSize;
    ASSERT_EQ(spreadsheet.first_problems.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(first_text_at(pages[i], a3), spreadsheet.first_problems[2 - i]);
    }
    ASSERT_EQ(state.print_sheets.size(), 3u);
    const std::vector<PrintedPage> printed = printed_pages(state.print_sheets);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(first_text_at(printed[i], a3), first_text_at(pages[i], a3))
            << "the printer prints the same pages";
    }
}

TEST_F(GenerationPdfsTest, UntickedNoPdfIsWrittenButTheSheetsAreKeptForThePrint) {
    EXPECT_EQ(run(2), Generated::kWorkbook);
    EXPECT_EQ(log, (Log{"save " + kStem, "aside " + kStem + ".pdf", "aside " + kKeyStem + ".pdf"}));
    EXPECT_EQ(t1.text, confirmation_line(kStem));
    EXPECT_EQ(state.print_sheets.size(), 2u);
}

TEST_F(GenerationPdfsTest, WithTheKeyBothPdfsAreSaidOnTheKeysLine) {
    state.var_pdf.set(1);
    state.var_daan.set(1);
    EXPECT_EQ(run(2), Generated::kWorkbook);
    EXPECT_EQ(writer.saved.at(kKeyStem).size(), 2u);
    // With a key the separate "已生成PDF" line is gone, and the key's line speaks for both PDFs.
    EXPECT_EQ(t1.text, confirmation_line(kStem) + "\n已生成答案 " + kKeyStem + "，并附PDF");
    // The key's pages stand under the key's heading ("10" and "以内加法答案").
    const auto& heading = writer.saved.at(kKeyStem)[0].texts;
    EXPECT_TRUE(std::any_of(heading.begin(), heading.end(),
                            [](const PageText& t) { return t.text == "以内加法答案"; }));
}

TEST_F(GenerationPdfsTest, AMissingPdfIsNamedAndTheWorkbookStands) {
    struct Case {
        const char* name;
        bool key;
        std::string fail_save;
        std::string fail_drop;
        bool ticked;
        std::string line;
    };
    const Case cases[] = {
        {"problems' PDF not saved", false, kStem, "", true,
         "\nPDF生成失败：无法保存 /home/t/数学题/10以内加法100题.pdf：磁盘已满"},
        {"key's PDF not saved", true, kKeyStem, "", true,
         "\n已生成答案 " + kKeyStem +
             "\n答案PDF生成失败：无法保存 /home/t/数学题/10以内加法100题答案.pdf：磁盘已满"},
        {"an earlier PDF cannot be removed, unticked", false, "", kStem + ".pdf", false,
         "\n无法删除 " + kStem + ".pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture's objects. Clearing readyfor_print keeps the stem of the
        // case before from passing the check below.
        log.clear();
        writer.saved.clear();
        state.readyfor_print.clear();
        writer.fail_save = c.fail_save;
        spreadsheet.fail_drop = c.fail_drop;
        state.var_daan.set(c.key ? 1 : 0);
        state.var_pdf.set(c.ticked ? 1 : 0);
        // The same result is expected in all three cases, also in the two that ask for no key: the
        // workbook stands while something beside it went wrong.
        EXPECT_EQ(run(1), Generated::kWorkbookWithoutItsKey);
        EXPECT_EQ(state.readyfor_print, kStem);
        EXPECT_EQ(t1.text, confirmation_line(kStem) + c.line);
    }
}

}  // namespace
}  // namespace tovimo
