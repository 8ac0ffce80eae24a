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
bool find_family(FcConfig* config, const char* family, std::string& file, int& index) {
    const Pattern pattern(FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, FC_STYLE,
                                         FcTypeString, "Regular", nullptr));
    if (!pattern) return false;
    const std::unique_ptr<FcObjectSet, ObjectSetFree> objects(
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr));
    const std::unique_ptr<FcFontSet, FontSetFree> set(
        FcFontList(config, pattern.get(), objects.get()));
    if (!set) return false;
    for (int i = 0; i < set->nfont; ++i) {
        if (is_truetype(set->fonts[i]) && file_of(set->fonts[i], file, index)) return true;
    }
    return false;
}

// Any TrueType face that covers simplified Chinese.
bool find_any_chinese(FcConfig* config, std::string& file, int& index) {
    const Pattern pattern(FcPatternCreate());
    std::unique_ptr<FcLangSet, decltype(&FcLangSetDestroy)> langs(FcLangSetCreate(),
                                                                  &FcLangSetDestroy);
    if (!pattern || !langs) return false;
    FcLangSetAdd(langs.get(), reinterpret_cast<const FcChar8*>("zh-cn"));
    FcPatternAddLangSet(pattern.get(), FC_LANG, langs.get());
    const std::unique_ptr<FcObjectSet, ObjectSetFree> objects(
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr));
    const std::unique_ptr<FcFontSet, FontSetFree> set(
        FcFontList(config, pattern.get(), objects.get()));
    if (!set) return false;
    for (int i = 0; i < set->nfont; ++i) {
        if (is_truetype(set->fonts[i]) && file_of(set->fonts[i], file, index)) return true;
    }
    return false;
}

// The character map of the face in `file` (the face `index` of a collection).
FcCharSet* character_map(FcConfig* config, const std::string& file, int index) {
    const Pattern pattern(FcPatternBuild(nullptr, FC_FILE, FcTypeString, file.c_str(), FC_INDEX,
                                         FcTypeInteger, index, nullptr));
    const std::unique_ptr<FcObjectSet, ObjectSetFree> objects(
        FcObjectSetBuild(FC_CHARSET, nullptr));
    if (!pattern || !objects) return nullptr;
    const std::unique_ptr<FcFontSet, FontSetFree> set(
        FcFontList(config, pattern.get(), objects.get()));
    FcCharSet* map = nullptr;
    if (!set || set->nfont == 0 ||
        FcPatternGetCharSet(set->fonts[0], FC_CHARSET, 0, &map) != FcResultMatch) {
        return nullptr;
    }
    return FcCharSetCopy(map);
}

}  // namespace

bool chinese_face_draws(char32_t character) {
    // Looked up once: the fonts of a running program do not change under it.
    static FcCharSet* const map = [] {
        PageFonts fonts;
        if (!find_page_fonts(fonts)) return static_cast<FcCharSet*>(nullptr);
        const std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(
            FcInitLoadConfigAndFonts(), &FcConfigDestroy);
        return config ? character_map(config.get(), fonts.chinese, fonts.chinese_index) : nullptr;
    }();
    return map == nullptr || FcCharSetHasChar(map, character) == FcTrue;
}

Status find_page_fonts(PageFonts& fonts) {
    // A configuration of its own, freed whole afterwards: fontconfig's shared
    // one (which a toolkit in the same process may use) stays untouched.
    const std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(),
                                                                       &FcConfigDestroy);
    if (!config) return Status::failure("无法读取系统的字体列表（fontconfig）");
    int latin_index = 0;
    if (!find_family(config.get(), "Carlito", fonts.latin, latin_index)) {
        return Status::failure("找不到 Carlito 字体，请安装 fonts-crosextra-carlito");
    }
    if (!find_family(config.get(), "WenQuanYi Micro Hei", fonts.chinese, fonts.chinese_index) &&
        !find_any_chinese(config.get(), fonts.chinese, fonts.chinese_index)) {
        return Status::failure("找不到可嵌入的中文字体，请安装 fonts-wqy-microhei");
    }
    return Status::success();
}

}  // namespace tovimo
