#pragma once
// Text formats and layouts of the interface: a format made on first use with
// its cached line height and ellipsis sign, the ten shared formats of the
// style file's section "Font", and layouts of a text in a format.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/IniFile.h"
#include "media/resource/ComResource.h"
#include "platform/text/TextLayout.h"

namespace Resource {

class TextFormat {
public:
    TextFormat();

    // Weight 400, normal style and stretch, the user's locale, no wrapping.
    static std::shared_ptr<Platform::Text::TextFormat> create(const std::wstring& family, float size);
    // The key's value of section "Font": a size, and after a comma a family;
    // without one the section's "DefaultFamily" (default "Yu Gothic UI").
    static std::shared_ptr<Platform::Text::TextFormat> createFromStyle(const System::IniFile& style,
                                                                       const std::string& key);

    const std::shared_ptr<Platform::Text::TextFormat>& get() { return format.createResource(); }
    std::wstring getName();
    const std::shared_ptr<Platform::Text::TrimmingSign>& getTrimmingSign();
    // The height of one line, measured once.
    float getLineHeight();
    // The ceiling of the text's width laid out in the format.
    int32_t getTextWidth(const std::wstring& text);

    Media::ComResource<Platform::Text::TextFormat> format;
    float lineHeight = 0;
    std::shared_ptr<Platform::Text::TrimmingSign> trimmingSign;
};

class TextFormatList {
public:
    static constexpr int count = 10;
    // The style file must outlive the list: formats are made on first use.
    explicit TextFormatList(const System::IniFile& style);
    TextFormat& operator[](int index) { return entries[index]; }

    std::array<TextFormat, count> entries;
};

class TextLayout {
public:
    // length 0: up to the terminating zero. Unlimited in practice: 65536 x 65536.
    static std::shared_ptr<Platform::Text::TextLayout> create(
        const wchar_t* text, size_t length, const std::shared_ptr<Platform::Text::TextFormat>& format);
    // Another text into a made layout; its UTF-8 form goes through a buffer
    // kept per thread, so a short text allocates nothing once warm.
    static void setText(Platform::Text::TextLayout& layout, const wchar_t* text, size_t length);
    static Platform::Text::TextMetrics getMetrics(const Platform::Text::TextLayout& layout);
    struct Size {
        float width = 0, height = 0;
    };
    static Size getSize(const Platform::Text::TextLayout& layout);
    // A line wider than max(0, maxWidth) ends in the sign, cut between characters.
    static void setTrimming(Platform::Text::TextLayout& layout, float maxWidth,
                            const Platform::Text::TrimmingSign* sign);
};

}  // namespace Resource
