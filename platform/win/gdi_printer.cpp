/*
 * Prints laid-out pages through GDI on the default printer, without any spreadsheet program.
 * print_pages_gdi asks the spooler for the printer and its settings, forces A4 portrait, opens a
 * device context with them and sends one document. The resolution, paper offsets and font faces
 * are read once from that context, and draw_page then uses them for each page. Failures come back
 * as a Status with a Chinese message, with the system's own text added where there is some.
 */
#include "platform/win/gdi_printer.hpp"

#include <winspool.h>

#include <cstring>
#include <memory>

#include "platform/win/win_text.hpp"

namespace tovimo {

namespace {

struct FaceSearch {
    const wchar_t* name = nullptr;  // a face by name; nullptr: any Chinese TrueType face
    std::wstring found;
};

// GDI calls this for each matching face: returning 1 goes on to the next, returning 0 ends the
// enumeration with the face kept in `found`.
int CALLBACK seen_face(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
    auto* search = reinterpret_cast<FaceSearch*>(data);
    // Vertical faces ("@SimSun") set text sideways.
    if (font->lfFaceName[0] == L'@') return 1;
    // The TrueType test applies only to the search without a name; a face asked for by name is
    // taken whatever its type.
    if (search->name == nullptr && (type & TRUETYPE_FONTTYPE) == 0) return 1;
    search->found = font->lfFaceName;
    return 0;
}

// Gives the name GDI reports for the first accepted face, or an empty string when the callback
// accepts none. The copy stops at LF_FACESIZE - 1, so the zeroed last character still ends the
// name.
std::wstring present_face(HDC dc, const wchar_t* name, BYTE charset) {
    FaceSearch search{name, {}};
    LOGFONTW wanted{};
    wanted.lfCharSet = charset;
    if (name != nullptr) wcsncpy(wanted.lfFaceName, name, LF_FACESIZE - 1);
    EnumFontFamiliesExW(dc, &wanted, seen_face, reinterpret_cast<LPARAM>(&search), 0);
    return search.found;
}

struct FontDeleter {
    void operator()(HFONT font) const { DeleteObject(font); }
};
using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// For example, 11 pt at 600 dpi is 91.67 units, rounded to 92, so lfHeight is -92.
Font make_font(const std::wstring& face, double size_pt, int dpi_y, BYTE charset) {
    LOGFONTW font{};
    // Negative: the em's height, as a PDF's font size is.
    font.lfHeight = -static_cast<LONG>(size_pt * dpi_y / 72.0 + 0.5);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = charset;
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    wcsncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return Font(CreateFontIndirectW(&font));
}

std::string printer_failure(const char* what, DWORD error) {
    std::string message = what;
    if (const std::string text = win::system_text(error); !text.empty()) {
        message += "（" + text + "）";
    }
    return message;
}

}  // namespace

std::string printer_refused(std::string_view printer, unsigned long error) {
    std::string message = "打印机 " + std::string(printer) +
                          " 不接受打印任务：请在打印机设置里查看它是否脱机或暂停，再点一次";
    if (error != 0 && error != ERROR_INVALID_HANDLE) {
        if (const std::string text = win::system_text(error); !text.empty())
            message += "（" + text + "）";
    }
    return message;
}

// The offsets matter because GDI's origin is the printable corner, not the paper's: 72 pt at 600
// dpi with an offset of 100 is drawn at 600 - 100 = 500.
DeviceGeometry device_geometry(HDC dc) {
    return {GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY),
            GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, PHYSICALOFFSETY)};
}

GdiFaces choose_faces(HDC dc) {
    GdiFaces faces;
    for (const wchar_t* name : {L"Calibri", L"Carlito"}) {
        faces.latin = present_face(dc, name, DEFAULT_CHARSET);
        if (!faces.latin.empty()) break;
    }
    for (const wchar_t* name : {L"SimSun", L"宋体", L"Microsoft YaHei", L"微软雅黑"}) {
        faces.chinese = present_face(dc, name, GB2312_CHARSET);
        if (!faces.chinese.empty()) break;
    }
    // Last resort: without a name, the character set alone picks the face.
    if (faces.chinese.empty()) faces.chinese = present_face(dc, nullptr, GB2312_CHARSET);
    return faces;
}

bool draw_page(HDC dc, const PrintedPage& page, const DeviceGeometry& geometry,
               const GdiFaces& faces) {
    SetMapMode(dc, MM_TEXT);
    // With TA_BASELINE the y given to ExtTextOutW is the text's baseline, which is what PageText
    // holds.
    SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    // One font of each kind and size, made when first needed.
    struct Made {
        PageFace face;
        double size;
        Font font;
    };
    std::vector<Made> fonts;
    bool drawn = true;
    // The lines first, each width and grey its own pen, under the texts.
    const HGDIOBJ pen_before = GetCurrentObject(dc, OBJ_PEN);
    // `i` is advanced by the inner loop, which draws a run of neighbouring lines of equal width
    // and grey with one pen. A 0.5 pt line at 600 dpi gets a pen 4 units wide; thinner ones never
    // drop below 1.
    for (std::size_t i = 0; i < page.lines.size();) {
        const PageLine& first = page.lines[i];
        const int width = std::max(1, static_cast<int>(first.width * geometry.dpi_x / 72.0 + 0.5));
        const auto level = static_cast<BYTE>(first.grey * 255 + 0.5);
        const HPEN pen = CreatePen(PS_SOLID, width, RGB(level, level, level));
        if (pen == nullptr) return false;
        SelectObject(dc, pen);
        for (; i < page.lines.size() && page.lines[i].width == first.width &&
               page.lines[i].grey == first.grey;
             ++i) {
            const PageLine& line = page.lines[i];
            // `drawn` comes last so that an earlier failure doesn't short-circuit the drawing of
            // later lines.
            drawn = MoveToEx(dc, device_x(line.x1, geometry), device_y(line.y1, geometry),
                             nullptr) &&
                    LineTo(dc, device_x(line.x2, geometry), device_y(line.y2, geometry)) && drawn;
        }
        // The old pen goes back first, since a pen should not be deleted while it is selected.
        SelectObject(dc, pen_before);
        DeleteObject(pen);
    }
    const HGDIOBJ before = GetCurrentObject(dc, OBJ_FONT);
    for (const PageText& text : page.texts) {
        HFONT font = nullptr;
        for (const Made& made : fonts) {
            if (made.face == text.face && made.size == text.size) font = made.font.get();
        }
        if (font == nullptr) {
            const bool chinese = text.face == PageFace::chinese;
            Font made = make_font(chinese ? faces.chinese : faces.latin, text.size, geometry.dpi_y,
                                  chinese ? GB2312_CHARSET : ANSI_CHARSET);
            if (!made) return false;
            font = made.get();
            // The vector may move its elements as it grows, but the HFONT in `font` stays the same
            // handle.
            fonts.push_back({text.face, text.size, std::move(made)});
        }
        SelectObject(dc, font);
        const std::wstring wide = win::widen(text.text);
        drawn = ExtTextOutW(dc, device_x(text.x, geometry), device_y(text.baseline, geometry), 0,
                            nullptr, wide.c_str(), static_cast<UINT>(wide.size()), nullptr) &&
                drawn;
    }
    // Deselects the last font before `fonts` deletes it on return.
    SelectObject(dc, before);
    return drawn;
}

Status print_pages_gdi(const std::vector<PrintedPage>& pages, const std::string& title,
                       std::string& printer) {
    DWORD size = 0;
    // The first call only asks for the length, which includes the terminating null; the resize
    // below cuts that off again.
    GetDefaultPrinterW(nullptr, &size);
    if (size == 0) return Status::failure("没有默认打印机，请先添加一台打印机");
    std::wstring name(size, L'\0');
    if (!GetDefaultPrinterW(name.data(), &size)) {
        return Status::failure("没有默认打印机，请先添加一台打印机");
    }
    name.resize(wcslen(name.c_str()));
    printer = win::narrow(name);

    // The printer's own settings, on A4, portrait.
    HANDLE handle = nullptr;
    if (!OpenPrinterW(name.data(), &handle, nullptr)) {
        return Status::failure(printer_failure("无法打开默认打印机", GetLastError()));
    }
    // A size of 0 asks for the bytes needed. That can exceed sizeof(DEVMODEW), because drivers
    // append private data, hence the byte buffer.
    const LONG needed = DocumentPropertiesW(nullptr, handle, name.data(), nullptr, nullptr, 0);
    std::vector<BYTE> buffer(needed > 0 ? static_cast<std::size_t>(needed) : 0);
    auto* mode = reinterpret_cast<DEVMODEW*>(buffer.data());
    bool set = needed > 0 && DocumentPropertiesW(nullptr, handle, name.data(), mode, nullptr,
                                                 DM_OUT_BUFFER) == IDOK;
    if (set) {
        // The driver heeds only members flagged in dmFields. The second call merges the changes
        // into its settings and writes the result back to the same buffer, which `mode` points
        // into, so it must outlive CreateDCW.
        mode->dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
        mode->dmPaperSize = DMPAPER_A4;
        mode->dmOrientation = DMORIENT_PORTRAIT;
        set = DocumentPropertiesW(nullptr, handle, name.data(), mode, mode,
                                  DM_IN_BUFFER | DM_OUT_BUFFER) == IDOK;
    }
    ClosePrinter(handle);
    if (!set) return Status::failure("无法设置打印机的纸张（A4）");

    HDC dc = CreateDCW(L"WINSPOOL", name.c_str(), nullptr, mode);
    if (dc == nullptr)
        return Status::failure(printer_failure("无法使用默认打印机", GetLastError()));
    const std::wstring document = win::widen(title);
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = document.c_str();
    Status status = Status::success();
    if (StartDocW(dc, &info) <= 0) {
        status = Status::failure(printer_refused(printer, GetLastError()), printer);
    } else {
        const DeviceGeometry geometry = device_geometry(dc);
        const GdiFaces faces = choose_faces(dc);
        for (const PrintedPage& page : pages) {
            // The order counts: a page is ended only if it was started and drawn, and the first
            // failure stops the rest.
            if (StartPage(dc) <= 0 || !draw_page(dc, page, geometry, faces) || EndPage(dc) <= 0) {
                status = Status::failure(printer_failure("打印中断", GetLastError()));
                break;
            }
        }
        if (status.ok() && EndDoc(dc) <= 0) {
            status = Status::failure(printer_refused(printer, GetLastError()), printer);
        }
        // Discards the job after a failed page or a failed EndDoc; a StartDocW failure never gets
        // here, as no document was begun.
        if (!status.ok()) AbortDoc(dc);
    }
    DeleteDC(dc);
    return status;
}

}  // namespace tovimo
