#include "platform/text/FontFamilies.h"

#include <fontconfig/fontconfig.h>

#include <unordered_set>

namespace Platform::Text {

std::vector<std::string> listFontFamilies()
{
    std::vector<std::string> families;
    if (!FcInit()) return families;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    if (!fonts) return families;
    std::unordered_set<std::string> seen;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
        std::string name(reinterpret_cast<const char*>(family));
        if (!name.empty() && seen.insert(name).second) families.push_back(std::move(name));
    }
    FcFontSetDestroy(fonts);
    return families;
}

}  // namespace Platform::Text
