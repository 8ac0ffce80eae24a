// tovimo-generate --pdf, run as a program: the PDFs beside the workbook and
// its key read back by poppler's tools against the workbooks' own cells.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
            for (const PdfWord& w : words) {
                if (w.page == static_cast<int>(page)) on_page.push_back(w.text);
            }
            EXPECT_GT(on_page.size(), 100u) << "page " << page;
            EXPECT_EQ(on_page, cell_words(books[b].at(page))) << "page " << page;
        }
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
