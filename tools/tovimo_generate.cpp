// tovimo-generate: runs one problem-type button without the window, for
// developers, or a mix given on the command line (not saved) as its button
// would. Prints the status box, a line "----", then the preview box.
// Exit status: 0 saved, 1 not saved (or the output could not be written, a
// closed pipe included), 2 bad arguments, 3 the workbook saved but without its
// key or a PDF asked for (not saved, or an old file of the name that could not
// be removed).
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/catalogue.hpp"
#include "mixes/mix_generate.hpp"
#include "platform/output_folder.hpp"
#include "platform/pdf_document.hpp"
#include "platform/process_tuning.hpp"
#include "platform/random_source.hpp"
#include "platform/system_clock.hpp"
#include "platform/xlsx_spreadsheet.hpp"
#include "worksheet/generate.hpp"
#include "worksheet/program_state.hpp"
#include "worksheet/text_box.hpp"

#ifdef _WIN32
#include <windows.h>
// windows.h first
#include <shellapi.h>

#include "platform/win/win_text.hpp"
#endif

namespace {

using namespace tovimo;

// Collects what a generation writes to a status or preview box, so that main can print both boxes
// in a fixed order once the run is over.
class StringTextBox final : public TextBox {
  public:
    void empty() override { text.clear(); }
    void append(std::string_view utf8_text) override { text += utf8_text; }
    std::string text;
};

// The options and keys, on `out`.
void print_usage(std::ostream& out) {
    out << "usage: tovimo-generate KEY [--sheets N] [--allow-zero] [--fifty | --large | "
           "--extra-large | --vertical] [--answers]"
           " [--no-repeats] [--pdf]\n"
        << "       tovimo-generate --mix KEY:COUNT,KEY:COUNT,... --name NAME [--in-order]"
           " [--sheets N] [--allow-zero] [--answers] [--no-repeats] [--pdf]\n"
        << "       tovimo-generate --help\n"
        << "  --sheets N    sheets in the workbook: 1, 2, 3, 5, 10, 20, 30 or 40 (default 1)\n"
        << "  --allow-zero  operands may be 0 (unticks the exclude-zero flag)\n"
        << "  --fifty       50 problems a sheet instead of 100\n"
        << "  --large       大字: 30 problems a sheet in 18 pt\n"
        << "  --extra-large 特大字: 20 problems a sheet in 24 pt\n"
        << "  --vertical    竖式: the type's written calculation on squares, 20, 12 or 9 a sheet "
           "(ticks 竖式)\n"
        << "  --answers     an answer key beside the workbook (ticks the answer-key box)\n"
        << "  --no-repeats  no problem twice on a sheet while its form has others (ticks 不重复)\n"
        << "  --pdf         a PDF beside the workbook, and the key's (ticks 附PDF)\n"
        << "  --mix         a mix of types, COUNT problems of each on every sheet, 100, 50, 30 or "
           "20 in all (30 prints as 大字, 20 as 特大字)\n"
        << "  --name NAME   the mix's name: its sheets' title and its workbook's name\n"
        << "  --in-order    the mix's problems in the order of its types (default: shuffled)\n"
        << "The window's saved settings are not read: the options decide.\n"
        << "KEY is one of:";
    // The keys come from the catalogue, so a type added there is listed here without a change.
    for (const ProblemType* type : catalogue::all_types()) out << ' ' << type->key;
    out << '\n';
}

// Returns the exit status for bad arguments, so callers can write "return usage(...)". It writes
// to standard error, which keeps standard output for the two boxes.
int usage(std::string_view problem) {
    std::cerr << "tovimo-generate: " << problem << "\n";
    print_usage(std::cerr);
    return 2;
}

// Compares the text itself, so "05", "+5" and "4" are refused and stoi sees only listed numbers.
// On false, `sheets` keeps its value.
bool parse_sheets(std::string_view text, int& sheets) {
    for (std::string_view choice : {"1", "2", "3", "5", "10", "20", "30", "40"}) {
        if (text == choice) {
            sheets = std::stoi(std::string(text));
            return true;
        }
    }
    return false;
}

// Argument i in UTF-8. On Windows argv holds the ANSI code page, which lacks
// most characters of a name; the wide command line has them all.
std::string utf8_argument(int argc, char** argv, int i) {
#ifdef _WIN32
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr) {
        // The index i belongs to argv, so the wide list is used only when both hold the same
        // number of arguments. Otherwise wide[i] could be a different argument or lie past the
        // end.
        const std::string argument = count == argc ? win::narrow(wide[i]) : argv[i];
        // The whole list is one block, freed with a single call once the argument has been copied
        // into the string.
        LocalFree(wide);
        return argument;
    }
#endif
    (void)argc;
    return argv[i];
}

// The mix of --mix and --name, refused as the mix editor refuses it; the
// reason, or empty with `mix` filled in.
std::string parse_mix(std::string_view listing, const std::optional<std::string>& name,
                      bool in_order, Mix& mix) {
    if (!name) return "--mix needs --name NAME";
    // Filled from here on, so after a refusal `mix` may hold only part of the listing and must not
    // be used.
    mix = Mix{*name, {}, !in_order};
    while (!listing.empty()) {
        // Takes one item a pass: "a:60,b:40" gives "a:60", then "b:40". A comma at the very end
        // leaves an empty rest and ends the loop, while an empty item between two commas has no
        // colon and is refused.
        const std::size_t comma = listing.find(',');
        const std::string_view item = listing.substr(0, comma);
        listing = comma == std::string_view::npos ? std::string_view{} : listing.substr(comma + 1);
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos)
            return "--mix takes KEY:COUNT, not " + std::string(item);
        const std::string key(item.substr(0, colon));
        const std::string count_text(item.substr(colon + 1));
        if (catalogue::find_type(key) == nullptr) return "unknown problem type " + key;
        for (const MixPart& part : mix.parts) {
            if (part.type_key == key) return key + " is named twice";
        }
        // Three digits at most keep stoi from overflowing or throwing, and signs and blanks are
        // not digits. Anything malformed becomes -1 and gets the same refusal as a number out of
        // range, such as 101.
        const bool digits = !count_text.empty() && count_text.size() <= 3 &&
                            count_text.find_first_not_of("0123456789") == std::string::npos;
        const int count = digits ? std::stoi(count_text) : -1;
        if (count < 0 || count > 100) return "COUNT must be 0 to 100, not " + count_text;
        // A COUNT of 0 is accepted but adds no part to the mix.
        if (count > 0) mix.parts.push_back({key, count});
    }
    // The name is checked before the total, and the first reason found is the one returned.
    if (std::string why = mix_name_refusal(mix.name, {}); !why.empty()) return "--name: " + why;
    if (std::string why = mix_name_glyph_refusal(mix.name, chinese_face_draws); !why.empty())
        return "--name: " + why;
    if (std::string why = mix_total_refusal(mix_total(mix)); !why.empty()) {
        return "a mix has 100, 50, 30 or 20 problems, not " + std::to_string(mix_total(mix)) +
               ": " + why;
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    tune_allocator();
#ifdef SIGPIPE
    // A reader that has gone shows as a failed write below, not as the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const ProblemType* type = nullptr;
    int sheets = 1;
    bool allow_zero = false;
    bool fifty = false;
    bool vertical = false;
    int zihao = 0;  // 标准; --large 大字, --extra-large 特大字
    bool answers = false;
    bool no_repeats = false;
    bool pdf = false;
    std::optional<std::string> mix_listing;
    std::optional<std::string> mix_name;
    bool in_order = false;
    // Options may come in any order, so this loop checks single arguments and leaves most
    // conflicts between options until all have been read.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            print_usage(std::cout);
            return 0;
        }
        if (arg == "--sheets") {
            if (i + 1 >= argc) return usage("--sheets needs a number");
            // Moves on to the value, so the next pass does not take it for a KEY or an option.
            if (!parse_sheets(argv[++i], sheets)) {
                return usage("--sheets must be 1, 2, 3, 5, 10, 20, 30 or 40");
            }
        } else if (arg == "--allow-zero") {
            allow_zero = true;
        } else if (arg == "--fifty") {
            fifty = true;
        } else if (arg == "--vertical") {
            vertical = true;
        } else if (arg == "--large" || arg == "--extra-large") {
            const int chosen = arg == "--large" ? 1 : 2;
            // Giving the same size twice is allowed; only two different sizes conflict.
            if (zihao != 0 && zihao != chosen)
                return usage("--large and --extra-large exclude each other");
            zihao = chosen;
        } else if (arg == "--answers") {
            answers = true;
        } else if (arg == "--no-repeats") {
            no_repeats = true;
        } else if (arg == "--pdf") {
            pdf = true;
        } else if (arg == "--mix" || arg == "--name") {
            if (i + 1 >= argc) return usage(std::string(arg) + " needs a value");
            // Has to come before the call below, which looks the value up by its index. A repeated
            // option replaces the earlier value.
            ++i;
            (arg == "--mix" ? mix_listing : mix_name) = utf8_argument(argc, argv, i);
        } else if (arg == "--in-order") {
            in_order = true;
        } else if (arg.starts_with("-")) {
            return usage("unknown option " + std::string(arg));
        } else if (type != nullptr) {
            // Tested before the lookup in the next branch, which assigns `type` and would
            // overwrite the first KEY.
            return usage("only one KEY may be given");
        } else if ((type = catalogue::find_type(arg)) == nullptr) {
            return usage("unknown problem type " + std::string(arg));
        }
    }
    if (fifty && zihao != 0)
        return usage("--fifty goes with the standard size only, not with --large or --extra-large");
    if (vertical && (fifty || zihao != 0))
        return usage("--vertical, --fifty, --large and --extra-large exclude one another");
    if (vertical && type != nullptr && type->shushi == 0)
        return usage(std::string(type->key) + " (" + std::string(type->sheet_title) +
                     ") has no 竖式 form");
    Mix mix;
    if (mix_listing) {
        if (vertical) return usage("--vertical does not apply to a mix");
        if (type != nullptr) return usage("give a KEY or --mix, not both");
        if (fifty) return usage("--fifty does not apply to a mix: a mix says its own count");
        if (zihao != 0)
            return usage("a mix's total decides its size: --large and --extra-large do not apply");
        if (std::string why = parse_mix(*mix_listing, mix_name, in_order, mix); !why.empty())
            return usage(why);
    } else if (mix_name || in_order) {
        return usage("--name and --in-order go with --mix");
    }
    // Past this check exactly one of `type` and `mix_listing` is set, which the choice of
    // generator below relies on when it dereferences `type`.
    if (type == nullptr && !mix_listing) return usage("no problem type given");

    // Start-up's folder step; a folder that cannot be made shows up as the
    // generation's failure line.
    if (const Status folder = ensure_output_folder(); !folder) {
        std::cerr << "tovimo-generate: " << folder.message() << '\n';
    }

    ProgramState state;
    state.var.set(sheets);
    // The flag has the opposite sense of the option: 1 excludes zeros, 0 allows them.
    state.var_chu0.set(allow_zero ? 0 : 1);
    state.var_chuti_50.set(fifty ? 1 : 0);
    state.var_zihao.set(zihao);
    state.var_shushi.set(vertical ? 1 : 0);
    // Derives the problem count from the fifty flag, 50 or 100, so it has to follow the setting of
    // that flag.
    timu(state);
    state.var_daan.set(answers ? 1 : 0);
    state.var_buchongfu.set(no_repeats ? 1 : 0);
    state.var_pdf.set(pdf ? 1 : 0);

    StringTextBox t1;
    StringTextBox t2;
    XlsxSpreadsheet spreadsheet;
    SystemRandomSource random;
    PdfDocument pdf_writer;
    const SystemClock clock;
    // The context holds pointers to the PDF writer and the clock, so both are declared before it
    // and live until main returns.
    GenerateContext context{state, t1, t2, spreadsheet, random, &pdf_writer, &clock};
    const Generated generated =
        mix_listing ? generate_mix(mix, context) : generate_workbook(*type, context);

    std::cout << t1.text << "\n----\n" << t2.text;
    // Forces the buffered text out before the stream is tested. Without it a closed pipe or a full
    // disk could go unnoticed until after the exit status was chosen.
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "tovimo-generate: 无法写出标准输出\n";
        // Reported as a failure even when the workbook has been saved, since the caller did not
        // get the text of the boxes.
        return 1;
    }
    switch (generated) {
        case Generated::kWorkbook:
            return 0;
        case Generated::kWorkbookWithoutItsKey:
            return 3;
        case Generated::kNothing:
            // Leaves the switch for the final return, so a run that saved nothing ends with status
            // 1.
            break;
    }
    return 1;
}
