#include "platform/text/Font.h"

#include <fontconfig/fontconfig.h>

#include "platform/os/Error.h"

namespace Platform::Text {

namespace {

constexpr uint32_t errorNotFound = 1168;

int fontconfigWeight(int32_t weight)
{
    // The ten GDI weights onto fontconfig's scale.
    if (weight <= 150) return FC_WEIGHT_THIN;
    if (weight <= 250) return FC_WEIGHT_EXTRALIGHT;
    if (weight <= 350) return FC_WEIGHT_LIGHT;
    if (weight <= 450) return FC_WEIGHT_REGULAR;
    if (weight <= 550) return FC_WEIGHT_MEDIUM;
    if (weight <= 650) return FC_WEIGHT_DEMIBOLD;
    if (weight <= 750) return FC_WEIGHT_BOLD;
    if (weight <= 850) return FC_WEIGHT_EXTRABOLD;
    return FC_WEIGHT_BLACK;
}

}  // namespace

std::shared_ptr<Font> Font::create(const FontRequest& request)
{
    if (!FcInit()) {
        Os::setLastError(errorNotFound);
        return nullptr;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.face.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, fontconfigWeight(request.weight));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (request.height != 0)
        FcPatternAddDouble(pattern, FC_PIXEL_SIZE, request.height < 0 ? -request.height : request.height);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        Os::setLastError(errorNotFound);
        return nullptr;
    }
    auto font = std::make_shared<Font>();
    font->request_ = request;
    FcChar8* text = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &text) == FcResultMatch)
        font->family_ = reinterpret_cast<const char*>(text);
    if (FcPatternGetString(match, FC_FILE, 0, &text) == FcResultMatch)
        font->file_ = reinterpret_cast<const char*>(text);
    FcPatternDestroy(match);
    return font;
}

}  // namespace Platform::Text
