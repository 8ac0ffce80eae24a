// The faces of a printed page on Windows, found through GDI: the font file
// behind a face, as GDI itself uses it. Under Wine that is a file of the
// host's fonts (Z:\usr\share\fonts\...), which Wine offers through fontconfig.
#include <windows.h>

#include <string>

#include "platform/page_fonts.hpp"

namespace tovimo {

namespace {

// GDI's records of the font file behind a selected font (gdi32, Windows 8
// and later and Wine; looked up at run time, as Windows 7 lacks them).
struct RealizationInfo {
    DWORD size;
    DWORD flags;
    DWORD cache_num;
    DWORD instance_id;
    DWORD file_count;
    WORD face_index;
    WORD simulations;
};
struct FontFileInfo {
    FILETIME write_time;
    LARGE_INTEGER size;
    WCHAR path[MAX_PATH];
};
using GetRealizationInfo = BOOL(WINAPI*)(HDC, RealizationInfo*);
using GetFileInfo = BOOL(WINAPI*)(DWORD, DWORD, FontFileInfo*, SIZE_T, SIZE_T*);

// 'glyf' as GetFontData names tables: fonts without it have CFF outlines,
// which libharu cannot embed.
constexpr DWORD kGlyfTable = 0x66796c67;

// The path as the C library's fopen takes it (the ANSI code page), through
// the short name when the long one has characters outside it; "" when neither.
std::string ansi_path(const std::wstring& wide) {
    auto convert = [](const std::wstring& w, std::string& out) {
        BOOL lossy = FALSE;
        const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.c_str(), -1, nullptr, 0,
                                          nullptr, &lossy);
        if (n <= 0 || lossy) return false;
        out.assign(static_cast<std::size_t>(n), '\0');
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.c_str(), -1, out.data(), n, nullptr,
                            nullptr);
        out.resize(static_cast<std::size_t>(n - 1));
        return true;
    };
    std::string out;
    if (convert(wide, out)) return out;
    wchar_t shorter[MAX_PATH];
    const DWORD n = GetShortPathNameW(wide.c_str(), shorter, MAX_PATH);
    if (n > 0 && n < MAX_PATH && convert(shorter, out)) return out;
    return "";
}

struct Search {
    const wchar_t* face = nullptr;  // nullptr: any face of the character set
    std::wstring found;
};

int CALLBACK each_face(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    // '@' faces are the vertical forms of Chinese faces.
    if ((type & TRUETYPE_FONTTYPE) == 0 || font->lfFaceName[0] == L'@') return 1;
    search->found = font->lfFaceName;
    return 0;
}

// The first TrueType face by that name (English or local) or, without a
// name, of that character set; "" when the system has none.
std::wstring installed_face(HDC dc, const wchar_t* face, BYTE charset) {
    LOGFONTW wanted{};
    wanted.lfCharSet = charset;
    if (face != nullptr) lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    Search search{face, {}};
    EnumFontFamiliesExW(dc, &wanted, each_face, reinterpret_cast<LPARAM>(&search), 0);
    return search.found;
}

// The file (and face in a collection) behind a face GDI has, if its outlines
// can be embedded.
bool file_of_face(HDC dc, const wchar_t* face, BYTE charset, std::string& file, int& index) {
    const std::wstring name = installed_face(dc, face, charset);
    if (name.empty()) return false;
    HMODULE gdi = GetModuleHandleW(L"gdi32.dll");
    const auto realization = reinterpret_cast<GetRealizationInfo>(
        reinterpret_cast<void*>(GetProcAddress(gdi, "GetFontRealizationInfo")));
    const auto file_info = reinterpret_cast<GetFileInfo>(
        reinterpret_cast<void*>(GetProcAddress(gdi, "GetFontFileInfo")));
    if (realization == nullptr || file_info == nullptr) return false;

    LOGFONTW wanted{};
    wanted.lfHeight = -100;
    wanted.lfCharSet = charset;
    lstrcpynW(wanted.lfFaceName, name.c_str(), LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&wanted);
    if (font == nullptr) return false;
    HGDIOBJ old = SelectObject(dc, font);
    bool found = false;
    RealizationInfo info{};
    info.size = sizeof info;
    FontFileInfo where{};
    SIZE_T needed = 0;
    if (GetFontData(dc, kGlyfTable, 0, nullptr, 0) != GDI_ERROR && realization(dc, &info) &&
        file_info(info.instance_id, 0, &where, sizeof where, &needed)) {
        std::wstring path = where.path;
        if (path.starts_with(L"\\??\\")) path.erase(0, 4);  // the NT form of a DOS path
        file = ansi_path(path);
        index = info.face_index;
        found = !file.empty();
    }
    SelectObject(dc, old);
    DeleteObject(font);
    return found;
}

// A file of that name in the Windows Fonts folder.
bool fonts_folder_file(const wchar_t* name, std::string& file) {
    wchar_t windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    const std::wstring path = std::wstring(windows) + L"\\Fonts\\" + name;
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    file = ansi_path(path);
    return !file.empty();
}

// The Chinese face as find_page_fonts looks for it, by name.
std::wstring chinese_face(HDC dc) {
    for (const wchar_t* face : {L"SimSun", L"Microsoft YaHei"}) {
        if (std::wstring found = installed_face(dc, face, GB2312_CHARSET); !found.empty())
            return found;
    }
    return installed_face(dc, nullptr, GB2312_CHARSET);
}

}  // namespace

bool chinese_face_draws(char32_t character) {
    if (character > 0xFFFF) return false;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return true;
    // Looked up once: the fonts of a running program do not change under it.
    static const std::wstring face = chinese_face(dc);
    bool drawn = true;
    if (!face.empty()) {
        LOGFONTW wanted{};
        wanted.lfHeight = -100;
        wanted.lfCharSet = GB2312_CHARSET;
        lstrcpynW(wanted.lfFaceName, face.c_str(), LF_FACESIZE);
        if (HFONT font = CreateFontIndirectW(&wanted); font != nullptr) {
            HGDIOBJ old = SelectObject(dc, font);
            const auto c = static_cast<wchar_t>(character);
            WORD glyph = 0xFFFF;
            drawn = GetGlyphIndicesW(dc, &c, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) == 1 &&
                    glyph != 0xFFFF;
            SelectObject(dc, old);
            DeleteObject(font);
        }
    }
    DeleteDC(dc);
    return drawn;
}

Status find_page_fonts(PageFonts& fonts) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return Status::failure("无法读取系统的字体列表");
    int latin_index = 0;
    // Calibri, else its metric twin Carlito (what Wine offers in its place).
    const bool latin = file_of_face(dc, L"Calibri", DEFAULT_CHARSET, fonts.latin, latin_index) ||
                       fonts_folder_file(L"calibri.ttf", fonts.latin) ||
                       file_of_face(dc, L"Carlito", DEFAULT_CHARSET, fonts.latin, latin_index);
    fonts.chinese_index = 0;
    const bool chinese =
        file_of_face(dc, L"SimSun", GB2312_CHARSET, fonts.chinese, fonts.chinese_index) ||
        fonts_folder_file(L"simsun.ttc", fonts.chinese) ||
        file_of_face(dc, L"Microsoft YaHei", GB2312_CHARSET, fonts.chinese, fonts.chinese_index) ||
        fonts_folder_file(L"msyh.ttc", fonts.chinese) ||
        fonts_folder_file(L"msyh.ttf", fonts.chinese) ||
        file_of_face(dc, nullptr, GB2312_CHARSET, fonts.chinese, fonts.chinese_index);
    DeleteDC(dc);
    if (!latin) return Status::failure("找不到 Calibri 字体");
    if (!chinese) return Status::failure("找不到可嵌入的中文字体（宋体或微软雅黑）");
    return Status::success();
}

}  // namespace tovimo
