#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layout/printed_page.hpp"
#include "layout/sheet_layout.hpp"
#include "worksheet/pdf_writer.hpp"

namespace tovimo {

// The sheets of one generation and the PDFs made of them: "<stem>.pdf" for
// the problems and, with the key, "<stem>答案.pdf". PDFs of earlier problems go
// with the generation's other old files (GenerationFiles). Sheets stand in the
// order the print prints them: the workbook's tab order, the last sheet
// generated first. Their pages are laid out only for a PDF asked for; the
// print lays out its own when it prints.
class GenerationPdfs {
  public:
    // `writer` may be null (an edition without PDFs): nothing is written or removed.
    GenerationPdfs(PdfWriter* writer, bool wanted, std::string stem, std::string key_stem);

    // Every sheet, as it is generated, and its key's (with its own footer)
    // when there is one; the key's page is kept only when a key PDF is wanted.
    void add_sheet(SheetLayout problems, const SheetLayout* key);
    // Whether PDFs are asked for (and this edition makes them).
    bool wanted() const { return wanted_; }
    // Once the workbook stands: the PDFs asked for.
    void write();

    // The problems' sheets, in print order, for the print to keep.
    std::vector<SheetLayout> take_sheets() { return std::move(sheets_); }
    // Whether each PDF asked for was written.
    bool complete() const;
    // Added to the key's line when the key workbook was saved: "，并附PDF"
    // when every PDF asked for was written; "" otherwise.
    std::string note_beside_key() const;
    // The lines t1 gets for the PDFs, each starting with a newline: "已生成PDF
    // …" when no key line took the note, or what is missing and why.
    std::string lines(bool noted_beside_key) const;

  private:
    PdfWriter* writer_;
    bool wanted_;
    std::string stem_;
    std::string key_stem_;
    std::vector<SheetLayout> sheets_;
    std::vector<SheetLayout> key_sheets_;
    bool with_key_ = false;
    Status saved_ = Status::success();
    Status key_saved_ = Status::success();
    bool written_ = false;
};

}  // namespace tovimo
