#include "media/resource/GdiFontList.h"

#include <cmath>

#include "core/Failure.h"
#include "core/StringConvert.h"

namespace Resource {

namespace {

std::shared_ptr<Platform::Text::Font> makeFont(const std::string& face, float size, int32_t weight)
{
    Platform::Text::FontRequest request;
    request.face = face;
    request.height = -static_cast<int32_t>(std::trunc(size));
    request.weight = weight;
    auto font = Platform::Text::Font::create(request);
    if (!font) throw System::makeLastErrorException("CreateFont", "Resource::GdiFontList::GdiFontList");
    return font;
}

}  // namespace

GdiFontList::GdiFontList(const System::IniFile& styleConfig)
{
    const auto section = styleConfig.getSection("Font");
    const auto pieces = section.getValue("Control").split(",");
    const float size = pieces[0].toFloat();
    std::string face;
    if (pieces.size() >= 2) {
        face = System::String::wideToUtf8(pieces[1].toString());
    } else {
        const auto& family = section.findValue("DefaultFamily");
        face = family.empty() ? std::string("Yu Gothic UI") : System::String::wideToUtf8(family.toString());
    }
    normal = makeFont(face, size, 400);
    bold = makeFont(face, size, 700);
}

GdiFontList::~GdiFontList()
{
    bold.reset();
    normal.reset();
}

}  // namespace Resource
