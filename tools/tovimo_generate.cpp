// tovimo-generate: runs one problem-type button without the window, for
// developers. Prints the status box, a line "----", then the preview box.
// Exit status: 0 saved, 1 not saved (or the output could not be written),
// 2 bad arguments, 3 the workbook saved but without its key or a PDF asked for
// (not saved, or a key or PDF of earlier problems that could not be removed).
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "catalogue/catalogue.hpp"
#include "platform/output_folder.hpp"
#include "platform/pdf_document.hpp"
#include "platform/process_tuning.hpp"
#include "platform/random_source.hpp"
#include "platform/xlsx_spreadsheet.hpp"
#include "worksheet/generate.hpp"
#include "worksheet/program_state.hpp"
#include "worksheet/text_box.hpp"

namespace {

using namespace tovimo;

class StringTextBox final : public TextBox {
  public:
    void empty() override { text.clear(); }
    void append(std::string_view utf8_text) override { text += utf8_text; }
    std::string text;
};

int usage(std::string_view problem) {
    std::cerr
        << "tovimo-generate: " << problem << "\n"
        << "usage: tovimo-generate KEY [--sheets N] [--allow-zero] [--fifty] [--answers]"
           " [--no-repeats] [--pdf]\n"
        << "  --sheets N    sheets in the workbook: 1, 2, 3, 5, 10, 20, 30 or 40 (default 1)\n"
        << "  --allow-zero  operands may be 0 (unticks the exclude-zero flag)\n"
        << "  --fifty       50 problems a sheet instead of 100\n"
        << "  --answers     an answer key beside the workbook (ticks the answer-key box)\n"
        << "  --no-repeats  no problem twice on a sheet while its form has others (ticks 不重复)\n"
        << "  --pdf         a PDF beside the workbook, and the key's (ticks 附PDF)\n"
        << "KEY is one of:";
    for (const ProblemType* type : catalogue::all_types()) std::cerr << ' ' << type->key;
    std::cerr << '\n';
    return 2;
}

bool parse_sheets(std::string_view text, int& sheets) {
    for (std::string_view choice : {"1", "2", "3", "5", "10", "20", "30", "40"}) {
        if (text == choice) {
            sheets = std::stoi(std::string(text));
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    tune_allocator();
    const ProblemType* type = nullptr;
    int sheets = 1;
    bool allow_zero = false;
    bool fifty = false;
    bool answers = false;
    bool no_repeats = false;
    bool pdf = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--sheets") {
            if (i + 1 >= argc) return usage("--sheets needs a number");
            if (!parse_sheets(argv[++i], sheets)) {
                return usage("--sheets must be 1, 2, 3, 5, 10, 20, 30 or 40");
            }
        } else if (arg == "--allow-zero") {
            allow_zero = true;
        } else if (arg == "--fifty") {
            fifty = true;
        } else if (arg == "--answers") {
            answers = true;
        } else if (arg == "--no-repeats") {
            no_repeats = true;
        } else if (arg == "--pdf") {
            pdf = true;
        } else if (arg.starts_with("-")) {
            return usage("unknown option " + std::string(arg));
        } else if (type != nullptr) {
            return usage("only one KEY may be given");
        } else if ((type = catalogue::find_type(arg)) == nullptr) {
            return usage("unknown problem type " + std::string(arg));
        }
    }
    if (type == nullptr) return usage("no problem type given");

    // Start-up's folder step; a folder that cannot be made shows up as the
    // generation's failure line.
    if (const Status folder = ensure_output_folder(); !folder) {
        std::cerr << "tovimo-generate: " << folder.message() << '\n';
    }

    ProgramState state;
    state.var.set(sheets);
    state.var_chu0.set(allow_zero ? 0 : 1);
    if (fifty) {
        state.var_chuti_50.set(1);
        timu(state);
    }
    state.var_daan.set(answers ? 1 : 0);
    state.var_buchongfu.set(no_repeats ? 1 : 0);
    state.var_pdf.set(pdf ? 1 : 0);

    StringTextBox t1;
    StringTextBox t2;
    XlsxSpreadsheet spreadsheet;
    SystemRandomSource random;
    PdfDocument pdf_writer;
    GenerateContext context{state, t1, t2, spreadsheet, random, &pdf_writer};
    const Generated generated = generate_workbook(*type, context);

    std::cout << t1.text << "\n----\n" << t2.text;
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "tovimo-generate: 无法写出标准输出\n";
        return 1;
    }
    switch (generated) {
        case Generated::kWorkbook:
            return 0;
        case Generated::kWorkbookWithoutItsKey:
            return 3;
        case Generated::kNothing:
            break;
    }
    return 1;
}
