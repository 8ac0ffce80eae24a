#include "platform/pdf_document.hpp"

#include <hpdf.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/atomic_file.hpp"
#include "platform/output_folder.hpp"
#include "platform/system_cause.hpp"

namespace tovimo {

namespace {

// The first error libharu reports; later ones follow from it.
struct Failure {
    HPDF_STATUS error = HPDF_OK;
    HPDF_STATUS detail = 0;
};

void on_error(HPDF_STATUS error, HPDF_STATUS detail, void* data) {
    auto* failure = static_cast<Failure*>(data);
    if (failure->error == HPDF_OK) {
        failure->error = error;
        failure->detail = detail;
    }
}

struct DocFree {
    void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};

std::string libharu_failure(const Failure& failure, const PageFonts& fonts) {
    switch (failure.error) {
        case HPDF_FAILD_TO_ALLOC_MEM:
            return "制作PDF时内存不足";
        case HPDF_FILE_OPEN_ERROR:
        case HPDF_FILE_IO_ERROR:
            return "无法读取字体文件 " + fonts.latin + " 或 " + fonts.chinese;
        case HPDF_TTF_INVALID_CMAP:
        case HPDF_TTF_INVALID_FOMAT:
        case HPDF_TTF_MISSING_TABLE:
        case HPDF_TTF_CANNOT_EMBEDDING_FONT:
        case HPDF_INVALID_TTC_INDEX:
        case HPDF_INVALID_TTC_FILE:
            return "字体文件无法嵌入PDF：" + fonts.latin + " 或 " + fonts.chinese;
        default:
            break;
    }
    char code[16];
    std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(failure.error));
    return std::string("制作PDF时出错（libharu 错误 ") + code + "）";
}

std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::filesystem::path pdf_file(std::string_view path_stem) {
    std::filesystem::path file = real_path(path_stem);
    file += ".pdf";
    return file;
}

// The whole file as it stands on disk.
bool read_back(const std::string& path, std::string& content) {
    std::unique_ptr<FILE, decltype(&std::fclose)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!in) return false;
    content.clear();
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) content.append(buffer, got);
    return std::ferror(in.get()) == 0;
}

}  // namespace

Status render_pdf(const std::vector<PrintedPage>& pages, const PageFonts& fonts,
                  std::string& bytes) {
    Failure failure;
    const std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocFree> doc(
        HPDF_New(on_error, &failure));
    if (!doc) return Status::failure("制作PDF时内存不足");
    auto failed = [&] { return Status::failure(libharu_failure(failure, fonts)); };

    HPDF_SetCompressionMode(doc.get(), HPDF_COMP_ALL);
    HPDF_UseUTFEncodings(doc.get());
    HPDF_SetInfoAttr(doc.get(), HPDF_INFO_CREATOR, "Tovimo");
    // Embedded: only the glyphs the pages use go into the file.
    const char* latin_name = HPDF_LoadTTFontFromFile(doc.get(), fonts.latin.c_str(), HPDF_TRUE);
    const char* chinese_name =
        fonts.chinese.ends_with(".ttc") || fonts.chinese.ends_with(".TTC")
            ? HPDF_LoadTTFontFromFile2(doc.get(), fonts.chinese.c_str(),
                                       static_cast<HPDF_UINT>(fonts.chinese_index), HPDF_TRUE)
            : HPDF_LoadTTFontFromFile(doc.get(), fonts.chinese.c_str(), HPDF_TRUE);
    if (latin_name == nullptr || chinese_name == nullptr) return failed();
    HPDF_Font latin = HPDF_GetFont(doc.get(), latin_name, "UTF-8");
    HPDF_Font chinese = HPDF_GetFont(doc.get(), chinese_name, "UTF-8");
    if (latin == nullptr || chinese == nullptr) return failed();

    for (const PrintedPage& page : pages) {
        HPDF_Page out = HPDF_AddPage(doc.get());
        if (out == nullptr) return failed();
        HPDF_Page_SetWidth(out, static_cast<HPDF_REAL>(page.width));
        HPDF_Page_SetHeight(out, static_cast<HPDF_REAL>(page.height));
        // The lines under the texts, each width and grey set once for its run.
        double width = -1;
        double grey = -1;
        for (const PageLine& line : page.lines) {
            if (line.width != width || line.grey != grey) {
                if (width >= 0) HPDF_Page_Stroke(out);
                width = line.width;
                grey = line.grey;
                HPDF_Page_SetLineWidth(out, static_cast<HPDF_REAL>(width));
                HPDF_Page_SetGrayStroke(out, static_cast<HPDF_REAL>(grey));
            }
            HPDF_Page_MoveTo(out, static_cast<HPDF_REAL>(line.x1),
                             static_cast<HPDF_REAL>(page.height - line.y1));
            HPDF_Page_LineTo(out, static_cast<HPDF_REAL>(line.x2),
                             static_cast<HPDF_REAL>(page.height - line.y2));
        }
        if (width >= 0) HPDF_Page_Stroke(out);
        HPDF_Page_BeginText(out);
        // The font is set where it changes: most texts of a row share one.
        HPDF_Font set = nullptr;
        double set_size = 0;
        for (const PageText& text : page.texts) {
            HPDF_Font font = text.face == PageFace::latin ? latin : chinese;
            if (font != set || text.size != set_size) {
                HPDF_Page_SetFontAndSize(out, font, static_cast<HPDF_REAL>(text.size));
                set = font;
                set_size = text.size;
            }
            // PDF measures up from the bottom edge.
            HPDF_Page_TextOut(out, static_cast<HPDF_REAL>(text.x),
                              static_cast<HPDF_REAL>(page.height - text.baseline),
                              text.text.c_str());
        }
        HPDF_Page_EndText(out);
        if (failure.error != HPDF_OK) return failed();
    }

    if (HPDF_SaveToStream(doc.get()) != HPDF_OK) return failed();
    HPDF_UINT32 size = HPDF_GetStreamSize(doc.get());
    bytes.resize(size);
    if (HPDF_ReadFromStream(doc.get(), reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size) !=
            HPDF_OK &&
        failure.error != HPDF_OK) {
        return failed();
    }
    bytes.resize(size);
    return check_pdf(bytes, pages.size());
}

Status check_pdf(std::string_view bytes, std::size_t pages) {
    const auto broken = [] { return Status::failure("PDF文件读回时不完整"); };
    if (!bytes.starts_with("%PDF-")) return broken();
    const std::size_t end = bytes.rfind("%%EOF");
    if (end == std::string_view::npos || bytes.size() - end > 8) return broken();
    // libharu writes every page object uncompressed, "/Type /Page" and a line end.
    std::size_t found = 0;
    for (std::size_t at = bytes.find("/Type /Page"); at != std::string_view::npos;
         at = bytes.find("/Type /Page", at + 1)) {
        const std::size_t after = at + 11;
        if (after < bytes.size() && bytes[after] != 's') ++found;
    }
    if (found != pages) return Status::failure("PDF文件读回时页数不对");
    return Status::success();
}

Status PdfDocument::save_pdf(std::string_view path_stem, const std::vector<PrintedPage>& pages,
                             const BeforeReplacing& before_replacing) {
    const std::string real = utf8_text(pdf_file(path_stem));
    // As every line of the status box names files: "C:/数学题/...".
    const std::string shown = pdf_file_text(path_stem);
    auto failed_because = [&](const std::string& cause) {
        return Status::failure("无法保存 " + shown + "：" + cause, shown);
    };
    if (!fonts_) {
        PageFonts found;
        if (auto s = find_page_fonts(found); !s) return failed_because(s.message());
        fonts_ = found;
    }
    std::string bytes;
    if (auto s = render_pdf(pages, *fonts_, bytes); !s) return failed_because(s.message());

    AtomicFile file;
    if (auto s = file.begin(real); !s) return failed_because(s.message());
    {
        errno = 0;
        std::unique_ptr<FILE, decltype(&std::fclose)> out(
            std::fopen(file.content_path().c_str(), "wb"), &std::fclose);
        if (!out) return failed_because(errno_cause(errno));
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size();
        const int write_errno = errno;
        const bool closed = std::fclose(out.release()) == 0;
        if (!written || !closed) {
            if (auto room = file.check_room(bytes.size()); !room) {
                return failed_because(room.message());
            }
            return failed_because(errno_cause(write_errno != 0 ? write_errno : errno));
        }
    }
    // What is on disk is what libharu made, whole.
    std::string on_disk;
    if (!read_back(file.content_path(), on_disk) || on_disk != bytes) {
        if (auto room = file.check_room(bytes.size()); !room) return failed_because(room.message());
        return failed_because("PDF文件读回时与写入的不同");
    }
    if (before_replacing) before_replacing();
    if (auto s = file.commit(); !s) return failed_because(s.message());
    return Status::success();
}

}  // namespace tovimo
