#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/page_fonts.hpp"
#include "worksheet/pdf_writer.hpp"

namespace tovimo {

// The PDF of printed pages, made by libharu in memory: A4 pages in order, both
// faces embedded as subsets, the texts in UTF-8 so that they can be selected
// and extracted. Failures say what went wrong in Chinese.
Status render_pdf(const std::vector<PrintedPage>& pages, const PageFonts& fonts,
                  std::string& bytes);

// Whether `bytes` read back as a PDF of `pages` pages: the header, the end of
// file and the count of page objects libharu writes.
Status check_pdf(std::string_view bytes, std::size_t pages);

// The PDF writer of the generate command: <real path of the stem>.pdf written
// as an AtomicFile, read back and checked before it replaces anything. The
// fonts are looked up once, at the first save.
class PdfDocument final : public PdfWriter {
  public:
    Status save_pdf(std::string_view path_stem, const std::vector<PrintedPage>& pages,
                    const BeforeReplacing& before_replacing) override;
    Status remove_saved_pdf(std::string_view path_stem) override;

  private:
    std::optional<PageFonts> fonts_;
};

}  // namespace tovimo
