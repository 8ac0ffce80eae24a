#include "platform/page_fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace tovimo {

namespace {

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ObjectSetFree {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

bool is_truetype(FcPattern* font) {
    // libharu embeds TrueType outlines only; OpenType with CFF outlines
    // (Noto Sans CJK) cannot be embedded.
    FcChar8* format = nullptr;
    return FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
           std::string(reinterpret_cast<const char*>(format)) == "TrueType";
}

bool file_of(FcPattern* font, std::string& file, int& index) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch) return false;
    file = reinterpret_cast<const char*>(path);
    index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return true;
}

// The regular TrueType face of this family, if the system has it (not the
// face fontconfig would put in its place).
bool find_family(const char* family, std::string& file, int& index) {
    const Pattern pattern(FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, FC_STYLE,
                                         FcTypeString, "Regular", nullptr));
    if (!pattern) return false;
    const std::unique_ptr<FcObjectSet, ObjectSetFree> objects(
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr));
    const std::unique_ptr<FcFontSet, FontSetFree> set(
        FcFontList(nullptr, pattern.get(), objects.get()));
    if (!set) return false;
    for (int i = 0; i < set->nfont; ++i) {
        if (is_truetype(set->fonts[i]) && file_of(set->fonts[i], file, index)) return true;
    }
    return false;
}

// Any TrueType face that covers simplified Chinese.
bool find_any_chinese(std::string& file, int& index) {
    const Pattern pattern(FcPatternCreate());
    std::unique_ptr<FcLangSet, decltype(&FcLangSetDestroy)> langs(FcLangSetCreate(),
                                                                  &FcLangSetDestroy);
    if (!pattern || !langs) return false;
    FcLangSetAdd(langs.get(), reinterpret_cast<const FcChar8*>("zh-cn"));
    FcPatternAddLangSet(pattern.get(), FC_LANG, langs.get());
    const std::unique_ptr<FcObjectSet, ObjectSetFree> objects(
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr));
    const std::unique_ptr<FcFontSet, FontSetFree> set(
        FcFontList(nullptr, pattern.get(), objects.get()));
    if (!set) return false;
    for (int i = 0; i < set->nfont; ++i) {
        if (is_truetype(set->fonts[i]) && file_of(set->fonts[i], file, index)) return true;
    }
    return false;
}

}  // namespace

Status find_page_fonts(PageFonts& fonts) {
    if (FcInit() == FcFalse) return Status::failure("无法读取系统的字体列表（fontconfig）");
    int latin_index = 0;
    if (!find_family("Carlito", fonts.latin, latin_index)) {
        return Status::failure("找不到 Carlito 字体，请安装 fonts-crosextra-carlito");
    }
    if (!find_family("WenQuanYi Micro Hei", fonts.chinese, fonts.chinese_index) &&
        !find_any_chinese(fonts.chinese, fonts.chinese_index)) {
        return Status::failure("找不到可嵌入的中文字体，请安装 fonts-wqy-microhei");
    }
    return Status::success();
}

}  // namespace tovimo
