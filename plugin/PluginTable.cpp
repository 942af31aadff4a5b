#include "plugin/PluginTable.h"

#include "core/StringConvert.h"
#include "media/PixelFormat.h"
#include "plugin/sdk/PluginTypes.h"

namespace Plugin::PluginTable {

std::wstring text(const char16_t* utf16)
{
    return utf16 ? System::String::fromUtf16(utf16) : std::wstring();
}

std::wstring filterList(const char16_t* list)
{
    if (!list) return {};
    const char16_t* end = list;
    while (end[0] || end[1]) ++end;
    return System::String::fromUtf16(std::u16string_view(list, static_cast<size_t>(end - list) + 1));
}

int32_t pixelFormatOfFourcc(uint32_t code)
{
    namespace Format = Media::PixelFormat;
    switch (code) {
        case TORIVA_FOURCC('Y', 'U', 'Y', '2'):
            return Format::YUY2;
        case TORIVA_FOURCC('P', 'A', '6', '4'):
            return Format::R16G16B16A16_UNORM;
        case TORIVA_FOURCC('H', 'F', '6', '4'):
            return Format::R16G16B16A16_FLOAT;
        case TORIVA_FOURCC('Y', 'C', '4', '8'):
            return Format::R16G16B16A16_SNORM;
        default:
            return 0;
    }
}

}  // namespace Plugin::PluginTable
