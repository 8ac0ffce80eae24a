#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "worksheet/pdf_writer.hpp"
#include "worksheet/printed_page.hpp"
#include "worksheet/sheet_layout.hpp"

namespace tovimo {

// The pages of one generation and the PDFs made of them: "<stem>.pdf" for the
// problems and, with the key, "<stem>答案.pdf". Pages stand in the order the
// print prints the sheets: the workbook's tab order, the last sheet generated
// first.
class GenerationPdfs {
  public:
    // `writer` may be null (an edition without PDFs): nothing is written or removed.
    GenerationPdfs(PdfWriter* writer, bool wanted, std::string stem, std::string key_stem);

    // Every sheet, as it is generated; the answers' page only when a key PDF is wanted.
    void add_sheet(const SheetLayout& problems, const std::vector<std::string>* answers,
                   std::string_view key_heading);
    // Before the new workbook replaces the old one: PDFs of earlier problems go.
    void remove_stale();
    // Once the workbook stands: the PDFs asked for.
    void write();

    const std::vector<PrintedPage>& problem_pages() const { return pages_; }
    // Whether each PDF asked for was written and none of earlier problems stands.
    bool complete() const;
    // Added to the key's line when the key workbook was saved: "，并附PDF"
    // when every PDF asked for was written; "" otherwise.
    std::string note_beside_key() const;
    // The lines t1 gets for the PDFs, each starting with a newline: "已生成PDF
    // …" when no key line took the note, or what is missing and why.
    std::string lines(bool noted_beside_key) const;

  private:
    bool problems_replaced() const;
    bool key_replaced() const;

    PdfWriter* writer_;
    bool wanted_;
    std::string stem_;
    std::string key_stem_;
    bool fifty_ = false;
    std::vector<PrintedPage> pages_;
    std::vector<PrintedPage> key_pages_;
    bool with_key_ = false;
    // Removing the PDFs of earlier problems; a failure matters only where no
    // new PDF took the old one's place.
    Status stale_ = Status::success();
    Status stale_key_ = Status::success();
    Status saved_ = Status::success();
    Status key_saved_ = Status::success();
    bool written_ = false;
};

}  // namespace tovimo
