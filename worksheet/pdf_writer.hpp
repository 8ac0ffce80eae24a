#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/printed_page.hpp"
#include "worksheet/status.hpp"

namespace tovimo {

// Writes printed pages as a PDF file beside the workbook of a path stem:
// <stem>.pdf, one page per entry, in order.
class PdfWriter {
  public:
    // Runs once the new file is written whole and checked, just before it
    // takes the place of an earlier one.
    using BeforeReplacing = std::function<void()>;

    virtual ~PdfWriter() = default;

    // An earlier file of that name is replaced whole, or left as it was when
    // anything fails; the file is read back and checked before it replaces it.
    virtual Status save_pdf(std::string_view path_stem, const std::vector<PrintedPage>& pages,
                            const BeforeReplacing& before_replacing) = 0;
};

// The PDF of a path stem as texts show it: the stem + ".pdf".
inline std::string pdf_file_text(std::string_view path_stem) {
    return std::string(path_stem) + ".pdf";
}

}  // namespace tovimo
