// The PDF writer: pages of real sheets written to a file and read back by
// poppler's tools.
#include <gtest/gtest.h>

#include <sstream>

#include "catalogue/catalogue.hpp"
#include "fakes.hpp"
#include "layout/sheet_layout.hpp"
#include "platform/pdf_document.hpp"
#include "platform/pdf_test_support.hpp"
#include "worksheet/answer_key.hpp"
#include "worksheet/engine.hpp"
#include "worksheet/written_sheet.hpp"

namespace tovimo::testing {
namespace {

class PdfFileTest : public TempHome {
  protected:
    // Pages of `sheets` fresh sheets of `key`, as a generation lays them out.
    std::vector<PrintedPage> pages_of(std::string_view key, int sheets, bool fifty) {
        const ProblemType* type = catalogue::find_type(key);
        EXPECT_NE(type, nullptr);
        std::vector<PrintedPage> pages;
        for (const auto& problems : replay_lists(*type, sheets, 7)) {
            pages.push_back(printed_page(sheet_layout(problems, type->sheet_title, fifty)));
        }
        return pages;
    }
    fs::path pdf_of(std::string_view stem_name) const {
        return folder() / fs::path(std::u8string(stem_name.begin(), stem_name.end()) + u8".pdf");
    }
};

TEST_F(PdfFileTest, PagesReadBackWithEveryWordInItsPlace) {
    struct Case {
        const char* name;
        const char* key;
        int sheets;
        bool fifty;
    };
    for (const Case& c : {Case{"three sheets of 100", "in10_jia", 3, false},
                          Case{"fifty-problem mode", "in100_tiankongti", 2, true}}) {
        SCOPED_TRACE(c.name);
        const std::vector<PrintedPage> pages = pages_of(c.key, c.sheets, c.fifty);
        PdfDocument writer;
        const Status saved = writer.save_pdf("C:/数学题/试卷", pages, {});
        ASSERT_TRUE(saved.ok()) << saved.message();
        const fs::path pdf = pdf_of("试卷");

        const std::string info = run_command("pdfinfo " + shell_quoted(pdf.string())).output;
        EXPECT_NE(info.find("Pages:           " + std::to_string(c.sheets) + "\n"),
                  std::string::npos)
            << info;
        EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;

        const std::vector<PdfWord> words = pdf_words(pdf);
        std::size_t next = 0;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            for (const ExpectedWord& want : expected_words(pages[p])) {
                ASSERT_LT(next, words.size()) << "missing " << want.text;
                const PdfWord& got = words[next++];
                EXPECT_EQ(got.page, static_cast<int>(p));
                EXPECT_EQ(got.text, want.text);
                EXPECT_NEAR(got.x, want.x, 2.0) << want.text;
                EXPECT_NEAR(got.y_max, want.baseline + want.descent, 2.0) << want.text;
            }
        }
        EXPECT_EQ(next, words.size()) << "words beyond the sheets' texts";
        expect_whole_on_paper({pdf});
    }
}

// A 竖式 key on paper, drawn by poppler: the firm rules and bracket print
// black where the page's lines lie, the squares' edges light grey, and the
// inside of an empty square stays white. Its digits read back in their squares.
TEST_F(PdfFileTest, TheLinesOfAWrittenPagePrintWhereTheyLie) {
    SeededRandom random{3};
    ControlVariable chu0{1};
    const ProblemType& type = catalogue::sanwei_chu_yi;
    const PageLayout& page = *written_layout(type.shushi);
    const std::vector<Problem> problems =
        build_problems(type, chu0, random, Repeats::allowed, {}, place_count(page));
    SheetLayout layout = sheet_layout(answer_texts(problems), "三位数除以一位数竖式答案", page);
    add_written_forms(layout, problems, true);
    const PrintedPage printed = printed_page(layout);
    PdfDocument writer;
    ASSERT_TRUE(writer.save_pdf("C:/数学题/竖式", {printed}, {}).ok());
    const fs::path pdf = pdf_of("竖式");

    // Two pixels a point, grey levels 0 (black) to 255.
    const fs::path stem = folder() / "page";
    ASSERT_EQ(run_command("pdftoppm -r 144 -gray -f 1 -l 1 " + shell_quoted(pdf.string()) + " " +
                          shell_quoted(stem.string()))
                  .exit_code,
              0);
    const std::string pgm = file_bytes(folder() / "page-1.pgm");
    std::istringstream header(pgm);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    header >> magic >> width >> height >> maximum;
    ASSERT_EQ(magic, "P5");
    const auto data = static_cast<std::size_t>(header.tellg()) + 1;
    auto grey = [&](double x, double y) {
        const auto px = static_cast<std::size_t>(x * 2), py = static_cast<std::size_t>(y * 2);
        return static_cast<unsigned char>(pgm[data + py * static_cast<std::size_t>(width) + px]);
    };
    int firm = 0, light = 0;
    for (const PageLine& line : printed.lines) {
        const double x = (line.x1 + line.x2) / 2, y = (line.y1 + line.y2) / 2;
        if (line.width == kFirmLineWidth) {
            ++firm;
            EXPECT_LT(grey(x, y), 60) << x << "," << y;
        } else {
            ++light;
            EXPECT_LT(grey(x, y), 235) << x << "," << y;
            EXPECT_GT(grey(x, y), 90) << x << "," << y;
        }
    }
    EXPECT_GT(firm, 9 * 4);  // a bar, a stroke and a rule per step at least
    EXPECT_GT(light, firm);
    // The bottom right square of every block holds nothing: white inside.
    const double left = grid_left_points(page);
    for (const LayoutCell& start : page.problem_starts)
        for (int k = 0; k < page.rows; ++k) {
            const int row = start.row + k * page.row_step + page.written.square_rows;
            const int column = start.column + page.written.square_columns - 1;
            EXPECT_GT(grey(left + 22.5 * column + 11, page.margin_top + 22.5 * row + 11), 240);
        }
    // Every digit of the key reads back as a word of the page.
    std::size_t digits = 0;
    for (const PdfWord& w : pdf_words(pdf)) digits += w.text.find_first_of("0123456789") == 0;
    EXPECT_GE(digits, layout.placed.size() / 4);
}

TEST_F(PdfFileTest, BothFacesAreEmbeddedAsSubsets) {
    PdfDocument writer;
    ASSERT_TRUE(writer.save_pdf("C:/数学题/试卷", pages_of("in10_jia", 1, false), {}).ok());
    const std::string fonts =
        run_command("pdffonts " + shell_quoted(pdf_of("试卷").string()) + " 2>/dev/null").output;
    std::istringstream lines(fonts);
    int embedded = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("CID TrueType") == std::string::npos) continue;
        // "name type encoding emb sub uni": a subset's name has a six-letter tag.
        EXPECT_NE(line.find("yes yes yes"), std::string::npos) << line;
        EXPECT_EQ(line[6], '+') << line;
        ++embedded;
    }
    EXPECT_EQ(embedded, 2) << fonts;
}

TEST_F(PdfFileTest, AnEarlierFileIsReplacedWholeAndNothingIsLeftBeside) {
    const fs::path pdf = pdf_of("试卷");
    { std::ofstream(pdf) << "earlier"; }
    PdfDocument writer;
    bool ran_before = false;
    ASSERT_TRUE(writer
                    .save_pdf("C:/数学题/试卷", pages_of("in10_jia", 1, false),
                              [&] {
                                  ran_before = true;
                                  EXPECT_EQ(file_bytes(pdf), "earlier");
                              })
                    .ok());
    EXPECT_TRUE(ran_before);
    EXPECT_TRUE(file_bytes(pdf).starts_with("%PDF-"));
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder())) names.push_back(entry.path());
    EXPECT_EQ(names, std::vector<fs::path>{pdf});
}

// A disk too small for the PDF: the save says so, the earlier file stands and
// nothing is left beside it.
TEST_F(PdfFileTest, AFullDiskIsSaidAndTheEarlierFileStands) {
    SmallDisk disk(home_ / "disk", "32k");
    if (!disk.made()) GTEST_SKIP() << "needs root to mount a small file system";
    const fs::path home = home_ / "disk" / "home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    ASSERT_TRUE(ensure_output_folder().ok());
    const fs::path pdf = home / fs::path(u8"数学题") / fs::path(u8"试卷.pdf");
    { std::ofstream(pdf) << "earlier"; }

    // Forty sheets' PDF is some 55 KB: more than the disk holds.
    PdfDocument writer;
    const Status saved = writer.save_pdf("C:/数学题/试卷", pages_of("in10_jia", 40, false), {});
    ASSERT_FALSE(saved.ok());
    EXPECT_TRUE(saved.message().starts_with("无法保存 ")) << saved.message();
    EXPECT_NE(saved.message().find("磁盘已满"), std::string::npos) << saved.message();
    EXPECT_EQ(file_bytes(pdf), "earlier");
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(pdf.parent_path()))
        names.push_back(entry.path());
    EXPECT_EQ(names, std::vector<fs::path>{pdf});
}

}  // namespace
}  // namespace tovimo::testing
