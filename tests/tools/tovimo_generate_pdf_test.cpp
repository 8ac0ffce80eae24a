// tovimo-generate --pdf, run as a program: the PDFs beside the workbook and
// its key read back by poppler's tools against the workbooks' own cells.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "platform/pdf_test_support.hpp"
#include "platform/workbook_test_support.hpp"

namespace tovimo::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string tool() { return shell_quoted(TOVIMO_GENERATE); }

fs::path pdf_file(const std::string& stem) {
    fs::path file = real_path(stem);
    file += ".pdf";
    return file;
}

// The words of a sheet's cells, row by row and left to right, as a reader
// of its page finds them.
std::vector<std::string> cell_words(const SheetCells& cells) {
    std::vector<std::pair<std::pair<int, char>, std::string>> ordered;
    for (const auto& [name, text] : cells) {
        ordered.push_back({{std::stoi(name.substr(1)), name[0]}, text});
    }
    std::sort(ordered.begin(), ordered.end());
    std::vector<std::string> words;
    for (const auto& [where, text] : ordered) {
        std::istringstream pieces(text);
        for (std::string word; pieces >> word;) words.push_back(word);
    }
    return words;
}

class GeneratePdfToolTest : public TempHome {};

TEST_F(GeneratePdfToolTest, PdfsOfTheProblemsAndTheKeyHoldTheWorkbooksSheetsInPrintOrder) {
    const ProblemType& type = catalogue::in100_tiankongti_2;
    const CommandResult result =
        run_command(tool() + " in100_tiankongti_2 --pdf --answers --sheets 3");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    const std::string stem = workbook_path_stem(type, 100);
    const std::string key_stem = answer_key_path_stem(type, 100);
    EXPECT_THAT(result.output, StartsWith(confirmation_line(stem) + "\n已生成答案 " + key_stem +
                                          "，并附PDF\n----\n"));

    const auto books =
        read_cells({workbook_file(stem), workbook_file(key_stem)}, TOVIMO_DUMP_WORKBOOK_SCRIPT);
    ASSERT_EQ(books.size(), 2u);
    const auto footers =
        read_footers({workbook_file(stem), workbook_file(key_stem)}, TOVIMO_DUMP_WORKBOOK_SCRIPT);
    ASSERT_EQ(footers.size(), 2u);
    ASSERT_EQ(footers[0].size(), 3u);
    ASSERT_EQ(footers[1].size(), 3u);
    // Every page says its place and the generation's minute, a sheet and its key alike.
    const std::regex footer(R"(9\t第 ([123]) 张 / 共 3 张  (\d{4}-\d\d-\d\d \d\d:\d\d))");
    std::smatch first;
    ASSERT_TRUE(std::regex_match(footers[0][0], first, footer)) << footers[0][0];
    const std::string minute = first[2];
    for (std::size_t page = 0; page < 3; ++page) {
        const std::string foot = "第 " + std::to_string(page + 1) + " 张 / 共 3 张  " + minute;
        EXPECT_EQ(footers[0][page], "9\t" + foot);
        EXPECT_EQ(footers[1][page], "9\t答案  " + foot);
    }
    for (std::size_t b = 0; b < 2; ++b) {
        const fs::path pdf = pdf_file(b == 0 ? stem : key_stem);
        SCOPED_TRACE(pdf.string());
        const std::string info = run_command("pdfinfo " + shell_quoted(pdf.string())).output;
        EXPECT_THAT(info, HasSubstr("Pages:           3\n"));
        EXPECT_THAT(info, HasSubstr("595.276 x 841.89 pts (A4)"));
        // Page i is tab i of the workbook: the same texts, in reading order.
        const std::vector<PdfWord> words = pdf_words(pdf);
        for (std::size_t page = 0; page < 3; ++page) {
            std::vector<std::string> on_page;
            std::vector<PdfWord> foot;
            for (const PdfWord& w : words) {
                if (w.page != static_cast<int>(page)) continue;
                if (w.y_min > 800) {
                    foot.push_back(w);
                } else {
                    on_page.push_back(w.text);
                }
            }
            EXPECT_GT(on_page.size(), 100u) << "page " << page;
            EXPECT_EQ(on_page, cell_words(books[b].at(page))) << "page " << page;
            // The footer's words at the foot, as the workbook's footer says them,
            // centred across the page, in 9 pt.
            ASSERT_FALSE(foot.empty()) << "page " << page;
            std::string foot_text;
            for (const PdfWord& w : foot) {
                foot_text += (foot_text.empty() ? "" : " ") + w.text;
                // A 9 pt word's box: 9 pt in the Latin face, 10.5 in the Chinese.
                EXPECT_GE(w.y_max - w.y_min, 8.9) << w.text;
                EXPECT_LE(w.y_max - w.y_min, 10.6) << w.text;
            }
            std::istringstream workbook_foot(footers[b][page].substr(2));
            std::string expected_foot;
            for (std::string word; workbook_foot >> word;)
                expected_foot += (expected_foot.empty() ? "" : " ") + word;
            EXPECT_EQ(foot_text, expected_foot) << "page " << page;
            EXPECT_NEAR(foot.front().x + foot.back().x_max, 595.276, 1.0) << "centred";
        }
    }
    expect_whole_on_paper({pdf_file(stem), pdf_file(key_stem)});
}

// What a teacher hands out and a parent opens on a phone: every character of
// every word drawn whole, by the fonts embedded and by three readers.
TEST_F(GeneratePdfToolTest, EveryWordIsWholeOnPaper) {
    struct Case {
        const char* name;
        const char* arguments;
        std::string stem;   // of the sheets' PDF
        bool key;           // a key's PDF beside it
        const char* pages;  // drawn by the readers: "" for all
    };
    const Case cases[] = {
        {"a page-1 type and its key", "in20_jinweijia_and_tuiweijian --answers",
         workbook_path_stem(catalogue::in20_jinweijia_and_tuiweijian, 100), true, ""},
        {"a page-2 type with ……", "yushu_chu --fifty", workbook_path_stem(catalogue::yushu_chu, 50),
         false, ""},
        {"a mix with a Chinese name",
         "--mix in20_lianjia:50,yushu_tiankong:50 --name 周末练习 --answers",
         "C:/数学题/周末练习100题", true, ""},
        {"a mix named in rare characters built of parts",
         "--mix in10_jia:20 --name '齉纛灩戇龘鑫（一）'", "C:/数学题/齉纛灩戇龘鑫（一）20题", false,
         ""},
        {"the first and last of 40 sheets", "kuohao_hunhe --sheets 40 --answers",
         workbook_path_stem(catalogue::kuohao_hunhe, 100), true, ":1,40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandResult result = run_command(tool() + " " + c.arguments + " --pdf");
        ASSERT_EQ(result.exit_code, 0) << result.output;
        std::vector<fs::path> pdfs{pdf_file(c.stem)};
        if (c.key) pdfs.push_back(pdf_file(c.stem + "答案"));
        std::vector<std::string> drawn;
        for (const fs::path& pdf : pdfs) drawn.push_back(pdf.string() + c.pages);
        expect_whole_on_paper(pdfs, drawn);
    }
}

// Every type's sheets and key: the embedded fonts draw each of their
// characters whole, and the files are as small as their pages need.
TEST_F(GeneratePdfToolTest, EveryTypesPdfsHoldWholeGlyphsAndLittleElse) {
    std::vector<fs::path> pdfs;
    for (const ProblemType* type : catalogue::all_types()) {
        const CommandResult result =
            run_command(tool() + " " + std::string(type->key) + " --pdf --answers");
        ASSERT_EQ(result.exit_code, 0) << type->key << ": " << result.output;
        for (const std::string& stem :
             {workbook_path_stem(*type, 100), answer_key_path_stem(*type, 100)}) {
            pdfs.push_back(pdf_file(stem));
            EXPECT_LT(fs::file_size(pdfs.back()), 40u * 1024) << stem;
        }
    }
    expect_whole_on_paper(pdfs);

    // The longest texts of all, and their key's answers, over 40 sheets.
    const ProblemType& longest = catalogue::in100_tiankongti_2;
    ASSERT_EQ(run_command(tool() + " in100_tiankongti_2 --sheets 40 --pdf --answers").exit_code, 0);
    for (const std::string& stem :
         {workbook_path_stem(longest, 100), answer_key_path_stem(longest, 100)}) {
        EXPECT_LT(fs::file_size(pdf_file(stem)), 100u * 1024) << stem;
    }
}

// A folder where the PDF goes is not the program's to replace: nothing of the
// generation changes, and the status says which name is in the way.
TEST_F(GeneratePdfToolTest, AFolderAtThePdfsNameStopsTheGeneration) {
    const std::string stem = workbook_path_stem(catalogue::in10_jia, 100);
    fs::create_directory(pdf_file(stem));
    const CommandResult result = run_command(tool() + " in10_jia --pdf");
    EXPECT_EQ(result.exit_code, 1) << result.output;
    EXPECT_THAT(result.output, StartsWith("生成失败："));
    EXPECT_THAT(result.output, HasSubstr("10以内加法100题.pdf 是一个文件夹"));
    EXPECT_FALSE(fs::exists(workbook_file(stem))) << "nothing of the generation is written";
    EXPECT_TRUE(fs::is_directory(pdf_file(stem)));
}

// A system without the fonts (fontconfig given no font folders): the PDF
// says what to install, and the workbook stands.
TEST_F(GeneratePdfToolTest, MissingFontsAreSaidWithWhatToInstall) {
    const fs::path config = home_ / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" +
                                 (home_ / "font-cache").string() + "</cachedir></fontconfig>\n";
    const std::string stem = workbook_path_stem(catalogue::in10_jia, 100);
    const CommandResult result = run_command("FONTCONFIG_FILE=" + shell_quoted(config.string()) +
                                             " " + tool() + " in10_jia --pdf 2>/dev/null");
    EXPECT_EQ(result.exit_code, 3) << result.output;
    // The PDF named as every line names files, not by its real path.
    EXPECT_THAT(result.output, StartsWith(confirmation_line(stem) + "\nPDF生成失败：无法保存 C:/"));
    EXPECT_THAT(result.output, ::testing::Not(HasSubstr(home_.string())));
    EXPECT_THAT(result.output, HasSubstr("找不到 Carlito 字体，请安装 fonts-crosextra-carlito\n"));
    EXPECT_TRUE(fs::is_regular_file(workbook_file(stem)));
    EXPECT_FALSE(fs::exists(pdf_file(stem)));
}

// PDFs and a key made new beside a private workbook are as private as it is.
TEST_F(GeneratePdfToolTest, NewFilesBesideAWorkbookTakeItsMode) {
    const std::string stem = workbook_path_stem(catalogue::in10_jia, 100);
    const std::string key_stem = answer_key_path_stem(catalogue::in10_jia, 100);
    ASSERT_EQ(run_command(tool() + " in10_jia").exit_code, 0);
    fs::permissions(workbook_file(stem), fs::perms(0600));
    const CommandResult result = run_command("umask 022; " + tool() + " in10_jia --pdf --answers");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    for (const fs::path& file :
         {workbook_file(stem), workbook_file(key_stem), pdf_file(stem), pdf_file(key_stem)}) {
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0600)) << file;
    }
}

TEST_F(GeneratePdfToolTest, APdfOfEarlierProblemsGoesWithTheNextWorkbook) {
    const std::string stem = workbook_path_stem(catalogue::in10_jia, 100);
    ASSERT_EQ(run_command(tool() + " in10_jia --pdf --answers").exit_code, 0);
    ASSERT_TRUE(fs::exists(pdf_file(stem)));
    ASSERT_TRUE(fs::exists(pdf_file(answer_key_path_stem(catalogue::in10_jia, 100))));
    const CommandResult result = run_command(tool() + " in10_jia");
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_FALSE(fs::exists(pdf_file(stem)));
    EXPECT_FALSE(fs::exists(pdf_file(answer_key_path_stem(catalogue::in10_jia, 100))));
}

}  // namespace
}  // namespace tovimo::testing
