#include "worksheet/generation_pdfs.hpp"

#include <algorithm>

#include "worksheet/text_fit.hpp"

namespace tovimo {

namespace {

// A line of t1 fitted into the box by shortening the file it is about.
std::string fitted_line(std::string_view line, const Status& why) {
    std::string result = "\n";
    result += fit_line(line, why.subject());
    return result;
}

}  // namespace

GenerationPdfs::GenerationPdfs(PdfWriter* writer, bool wanted, std::string stem,
                               std::string key_stem)
    : writer_(writer),
      wanted_(wanted && writer != nullptr),
      stem_(std::move(stem)),
      key_stem_(std::move(key_stem)) {}

void GenerationPdfs::add_sheet(SheetLayout problems, const SheetLayout* key) {
    // Each sheet goes before the one generated before it, as in the workbook.
    if (wanted_ && key != nullptr) {
        with_key_ = true;
        key_sheets_.insert(key_sheets_.begin(), *key);
    }
    sheets_.insert(sheets_.begin(), std::move(problems));
}

void GenerationPdfs::write() {
    if (!wanted_) return;
    written_ = true;
    saved_ = writer_->save_pdf(stem_, printed_pages(sheets_), {});
    if (with_key_) key_saved_ = writer_->save_pdf(key_stem_, printed_pages(key_sheets_), {});
}

bool GenerationPdfs::complete() const { return saved_.ok() && key_saved_.ok(); }

std::string GenerationPdfs::note_beside_key() const {
    return written_ && complete() ? "，并附PDF" : "";
}

std::string GenerationPdfs::lines(bool noted_beside_key) const {
    std::string result;
    if (!saved_) {
        const std::string also = key_saved_ ? "" : "（答案PDF也未生成）";
        result += fitted_line("PDF生成失败：" + saved_.message() + also, saved_);
    } else if (!key_saved_) {
        result += fitted_line("答案PDF生成失败：" + key_saved_.message(), key_saved_);
    } else if (written_ && !noted_beside_key) {
        result += "\n已生成PDF " + pdf_file_text(stem_);
        if (with_key_) result += " 及答案PDF";
    }
    return result;
}

}  // namespace tovimo
