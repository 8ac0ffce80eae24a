// The pages printed without a spreadsheet program, through GDI: drawn into an
// enhanced metafile by the same code that draws a printer's pages, then read
// back record by record: every text, its place in device units, its face and
// size.

#include "platform/win/gdi_printer.hpp"
#include "worksheet/text_fit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "layout/printed_page.hpp"
#include "layout/sheet_layout.hpp"
#include "platform/win/win_text.hpp"

namespace tovimo {
namespace {

// One text as the metafile holds it.
struct Drawn {
    std::wstring face;
    LONG height = 0;
    POINTL at{};
    std::string text;
};

struct Playback {
    std::vector<std::wstring> faces;  // by object slot
    std::vector<LONG> heights;
    std::wstring face;  // the font selected
    LONG height = 0;
    std::vector<Drawn> drawn;
};

int CALLBACK read_record(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) {
    auto* playback = reinterpret_cast<Playback*>(data);
    switch (record->iType) {
        case EMR_EXTCREATEFONTINDIRECTW: {
            const auto* font = reinterpret_cast<const EMREXTCREATEFONTINDIRECTW*>(record);
            if (playback->faces.size() <= font->ihFont) {
                playback->faces.resize(font->ihFont + 1);
                playback->heights.resize(font->ihFont + 1);
            }
            playback->faces[font->ihFont] = font->elfw.elfLogFont.lfFaceName;
            playback->heights[font->ihFont] = font->elfw.elfLogFont.lfHeight;
            break;
        }
        case EMR_SELECTOBJECT: {
            const DWORD slot = reinterpret_cast<const EMRSELECTOBJECT*>(record)->ihObject;
            if (slot < playback->faces.size() && !playback->faces[slot].empty()) {
                playback->face = playback->faces[slot];
                playback->height = playback->heights[slot];
            }
            break;
        }
        case EMR_EXTTEXTOUTW: {
            const auto* out = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
            const auto* text = reinterpret_cast<const wchar_t*>(
                reinterpret_cast<const BYTE*>(record) + out->emrtext.offString);
            playback->drawn.push_back({playback->face, playback->height, out->emrtext.ptlReference,
                                       win::narrow(std::wstring(text, out->emrtext.nChars))});
            break;
        }
        default:
            break;
    }
    return 1;
}

// The page drawn into a metafile as on a device of this geometry.
std::vector<Drawn> drawn_on(const PrintedPage& page, const DeviceGeometry& geometry,
                            const GdiFaces& faces) {
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(dc, nullptr);
    EXPECT_TRUE(draw_page(dc, page, geometry, faces));
    HENHMETAFILE file = CloseEnhMetaFile(dc);
    Playback playback;
    EnumEnhMetaFile(nullptr, file, read_record, &playback, nullptr);
    DeleteEnhMetaFile(file);
    return playback.drawn;
}

PrintedPage sample_page() {
    std::vector<std::string> texts;
    for (int i = 0; i < 100; ++i) {
        texts.push_back(std::to_string(i) + " + " + std::to_string(99 - i) + " = ");
    }
    return printed_page(sheet_layout(texts, "100以内加法", false));
}

// Under Wine the Chinese face is what fontconfig offers; on Windows SimSun.
TEST(GdiPrinter, FindsALatinAndAChineseFace) {
    HDC screen = GetDC(nullptr);
    const GdiFaces faces = choose_faces(screen);
    ReleaseDC(nullptr, screen);

    EXPECT_TRUE(faces.latin == L"Calibri" || faces.latin == L"Carlito") << win::narrow(faces.latin);
    EXPECT_FALSE(faces.chinese.empty());
    std::printf("faces: %s, %s\n", win::narrow(faces.latin).c_str(),
                win::narrow(faces.chinese).c_str());
}

// The Chinese TrueType faces GDI offers, in its order: the first is the one
// the printer falls back on when it finds none by name.
int CALLBACK each_chinese_face(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
    auto* faces = reinterpret_cast<std::vector<std::wstring>*>(data);
    if ((type & TRUETYPE_FONTTYPE) != 0 && font->lfFaceName[0] != L'@' &&
        std::find(faces->begin(), faces->end(), font->lfFaceName) == faces->end()) {
        faces->push_back(font->lfFaceName);
    }
    return 1;
}

// The characters of `text` the face draws nothing for: no glyph in the font,
// or a glyph without an outline.
std::wstring undrawn(HDC dc, const std::wstring& face, BYTE charset, const std::wstring& text) {
    LOGFONTW wanted{};
    wanted.lfHeight = -100;
    wanted.lfCharSet = charset;
    lstrcpynW(wanted.lfFaceName, face.c_str(), LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&wanted);
    EXPECT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    std::wstring missing;
    for (const wchar_t c : text) {
        if (c == L' ') continue;
        WORD glyph = 0xFFFF;
        GetGlyphIndicesW(dc, &c, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS);
        GLYPHMETRICS metrics{};
        const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        const DWORD outline = glyph == 0xFFFF
                                  ? 0
                                  : GetGlyphOutlineW(dc, glyph, GGO_NATIVE | GGO_GLYPH_INDEX,
                                                     &metrics, 0, nullptr, &identity);
        if (outline == 0 || outline == GDI_ERROR) missing += c;
    }
    SelectObject(dc, old);
    DeleteObject(font);
    return missing;
}

// Every character of every sheet's and key's header and title has an outline
// in the Chinese face it prints in: the face found by name, and the face the
// printer falls back on.
TEST(GdiPrinter, EveryHeaderAndTitleCharacterHasAGlyph) {
    HDC screen = GetDC(nullptr);
    std::vector<std::wstring> offered;
    LOGFONTW chinese{};
    chinese.lfCharSet = GB2312_CHARSET;
    EnumFontFamiliesExW(screen, &chinese, each_chinese_face, reinterpret_cast<LPARAM>(&offered), 0);
    ASSERT_FALSE(offered.empty());
    std::vector<std::wstring> faces{choose_faces(screen).chinese, offered.front()};

    std::wstring texts;
    const std::vector<std::string> problems(100, "1 + 2 = ");
    for (const ProblemType* type : catalogue::all_types()) {
        for (const std::string& title :
             {std::string(type->sheet_title), std::string(type->sheet_title) + "答案"}) {
            for (const PageText& text : printed_page(sheet_layout(problems, title, false)).texts) {
                if (text.face == PageFace::chinese) texts += win::widen(text.text);
            }
        }
    }
    ASSERT_NE(texts.find(L"班级"), std::wstring::npos);
    for (const std::wstring& face : faces) {
        EXPECT_EQ(win::narrow(undrawn(screen, face, GB2312_CHARSET, texts)), "")
            << "not drawn in " << win::narrow(face);
    }
    // The check sees a face without Chinese for what it is.
    EXPECT_EQ(win::narrow(undrawn(screen, L"Carlito", ANSI_CHARSET, L"1班")), "班");
    ReleaseDC(nullptr, screen);
}

struct GeometryRow {
    const char* name;
    DeviceGeometry geometry;
};

class GdiPage : public ::testing::TestWithParam<GeometryRow> {};

// Every text of the page, in order, at its place in device units (from the
// printable area's corner), in the face of its kind, 11 pt high.
TEST_P(GdiPage, DrawsEveryTextAtItsPlaceInItsFace) {
    const DeviceGeometry& geometry = GetParam().geometry;
    const PrintedPage page = sample_page();
    const GdiFaces faces{L"Carlito", L"WenQuanYi Micro Hei"};

    const std::vector<Drawn> drawn = drawn_on(page, geometry, faces);

    ASSERT_EQ(drawn.size(), page.texts.size());
    const LONG em = -static_cast<LONG>(11.0 * geometry.dpi_y / 72.0 + 0.5);
    bool chinese_seen = false;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const PageText& text = page.texts[i];
        SCOPED_TRACE(text.text);
        EXPECT_EQ(drawn[i].text, text.text);
        EXPECT_EQ(drawn[i].at.x, device_x(text.x, geometry));
        EXPECT_EQ(drawn[i].at.y, device_y(text.baseline, geometry));
        EXPECT_LE(std::abs(drawn[i].at.x - (text.x * geometry.dpi_x / 72.0 - geometry.offset_x)),
                  1.0);
        EXPECT_EQ(drawn[i].face, text.face == PageFace::chinese ? faces.chinese : faces.latin);
        EXPECT_EQ(drawn[i].height, em);
        chinese_seen = chinese_seen || text.face == PageFace::chinese;
    }
    EXPECT_TRUE(chinese_seen) << "the header row is Chinese";
    // The first problem stands in A3: 50.4 pt from the left, its row's foot at 81 pt.
    const auto first = std::find_if(page.texts.begin(), page.texts.end(),
                                    [](const PageText& t) { return t.text.starts_with("0 + 99"); });
    ASSERT_NE(first, page.texts.end());
    EXPECT_NEAR(first->x, 50.4, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Devices, GdiPage,
                         ::testing::Values(GeometryRow{"LaserAt600Dpi", {600, 600, 100, 100}},
                                           GeometryRow{"InkjetAt300By600Dpi", {300, 600, 36, 71}},
                                           GeometryRow{"NoMargin", {72, 72, 0, 0}}),
                         [](const ::testing::TestParamInfo<GeometryRow>& info) {
                             return std::string(info.param.name);
                         });

// The lines of a 竖式 page: each from its start to its end in device units,
// drawn with a pen of its width and grey.
struct DrawnLine {
    POINTL from{};
    POINTL to{};
    LONG width = 0;
    COLORREF colour = 0;
};

struct LinePlayback {
    std::vector<std::pair<LONG, COLORREF>> pens;  // by object slot
    std::pair<LONG, COLORREF> pen{};
    POINTL at{};
    std::vector<DrawnLine> lines;
};

int CALLBACK read_line(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) {
    auto* playback = reinterpret_cast<LinePlayback*>(data);
    switch (record->iType) {
        case EMR_CREATEPEN: {
            const auto* pen = reinterpret_cast<const EMRCREATEPEN*>(record);
            if (playback->pens.size() <= pen->ihPen) playback->pens.resize(pen->ihPen + 1);
            playback->pens[pen->ihPen] = {pen->lopn.lopnWidth.x, pen->lopn.lopnColor};
            break;
        }
        case EMR_SELECTOBJECT: {
            const DWORD slot = reinterpret_cast<const EMRSELECTOBJECT*>(record)->ihObject;
            if (slot < playback->pens.size()) playback->pen = playback->pens[slot];
            break;
        }
        case EMR_MOVETOEX:
            playback->at = reinterpret_cast<const EMRMOVETOEX*>(record)->ptl;
            break;
        case EMR_LINETO: {
            const POINTL to = reinterpret_cast<const EMRLINETO*>(record)->ptl;
            playback->lines.push_back({playback->at, to, playback->pen.first, playback->pen.second});
            playback->at = to;
            break;
        }
        default:
            break;
    }
    return 1;
}

TEST(GdiPrinter, DrawsEveryLineWithItsWidthAndGrey) {
    PrintedPage page;
    page.lines = {{100, 200, 122.5, 200, kLightLineWidth, kLightLineGrey},
                  {100, 222.5, 122.5, 222.5, kLightLineWidth, kLightLineGrey},
                  {100, 200, 100, 222.5, kFirmLineWidth, 0}};
    const DeviceGeometry geometry{600, 600, 100, 100};
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(draw_page(dc, page, geometry, GdiFaces{L"Carlito", L"WenQuanYi Micro Hei"}));
    HENHMETAFILE file = CloseEnhMetaFile(dc);
    LinePlayback playback;
    EnumEnhMetaFile(nullptr, file, read_line, &playback, nullptr);
    DeleteEnhMetaFile(file);

    ASSERT_EQ(playback.lines.size(), page.lines.size());
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
        const PageLine& want = page.lines[i];
        const DrawnLine& got = playback.lines[i];
        EXPECT_EQ(got.from.x, device_x(want.x1, geometry)) << i;
        EXPECT_EQ(got.from.y, device_y(want.y1, geometry)) << i;
        EXPECT_EQ(got.to.x, device_x(want.x2, geometry)) << i;
        EXPECT_EQ(got.to.y, device_y(want.y2, geometry)) << i;
        EXPECT_EQ(got.width, static_cast<LONG>(want.width * 600 / 72.0 + 0.5)) << i;
        const auto level = static_cast<BYTE>(want.grey * 255 + 0.5);
        EXPECT_EQ(got.colour, RGB(level, level, level)) << i;
    }
}

// Two pages on the default printer, for real: run by print_through_wine.sh,
// whose prefix's default printer is the queue of the tests' private CUPS
// scheduler; that script reads the printed document back.
// A printer that takes no job: its name and what to do, never the system's
// empty "无效的句柄".
TEST(GdiPrinter, ARefusingPrinterIsSaidWithWhatToDo) {
    const std::string said = printer_refused("HP LaserJet", ERROR_INVALID_HANDLE);
    EXPECT_EQ(said, "打印机 HP LaserJet 不接受打印任务：请在打印机设置里查看它是否脱机或暂停，再点一次");
    EXPECT_LE(display_columns(said), kStatusColumns);
    EXPECT_NE(said.find("再点一次"), std::string::npos) << said;
    EXPECT_EQ(said.find("（"), std::string::npos) << said;
    EXPECT_NE(printer_refused("HP", ERROR_ACCESS_DENIED).find("（"), std::string::npos);
}

TEST(GdiPrinter, PrintsOnTheDefaultPrinter) {
    if (GetEnvironmentVariableW(L"TOVIMO_WINE_PRINT", nullptr, 0) == 0) {
        GTEST_SKIP() << "run by print_through_wine.sh";
    }
    std::vector<PrintedPage> pages = {sample_page(), sample_page()};
    pages[1].texts.back().text = "99 + 0 = ";
    std::string printer;

    const Status status = print_pages_gdi(pages, "100以内加法100题", printer);

    EXPECT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(printer, "tovimo-pdf");
}

}  // namespace
}  // namespace tovimo
