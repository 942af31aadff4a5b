#include "media/resource/TextFormatList.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "core/Failure.h"
#include "core/StringConvert.h"
#include "media/Direct2DService.h"

namespace Resource {

namespace {

using Platform::Text::HRESULT;

constexpr const char* keys[TextFormatList::count] = {
    "Control", "", "EditControl", "LayerObject", "PreviewTime", "TimeGauge", "LevelMeter", "Footer", "TextEdit", "Log"};

}  // namespace

TextFormat::TextFormat() : format("Media::ComResource<struct IDWriteTextFormat>::createResource") {}

std::shared_ptr<Platform::Text::TextFormat> TextFormat::create(const std::wstring& family, float size)
{
    const char* place = "Resource::TextFormat::create";
    std::shared_ptr<Platform::Text::TextFormat> made;
    HRESULT hr = Media::Direct2DService::Get().writeFactory->createTextFormat(
        System::String::wideToUtf8(family), 400, Platform::Text::FontStyle::normal, 5, size, "", made);
    if (Platform::Gpu::failed(hr))
        throw System::makeHResultException("Direct2DService::Get().writeFactory->CreateTextFormat", place, hr);
    made->setWordWrapping(Platform::Text::WordWrapping::noWrap);
    return made;
}

std::shared_ptr<Platform::Text::TextFormat> TextFormat::createFromStyle(const System::IniFile& style,
                                                                        const std::string& key)
{
    const auto section = style.getSection("Font");
    const auto pieces = section.getValue(key).split(",");
    const float size = pieces[0].toFloat();
    std::wstring family;
    if (pieces.size() >= 2) {
        family = pieces[1].toString();
    } else {
        const auto& value = section.findValue("DefaultFamily");
        family = value.empty() ? std::wstring(L"Yu Gothic UI") : value.toString();
    }
    return create(family, size);
}

std::wstring TextFormat::getName()
{
    return System::String::utf8ToWide(get()->fontFamilyName());
}

const std::shared_ptr<Platform::Text::TrimmingSign>& TextFormat::getTrimmingSign()
{
    if (!trimmingSign) {
        const HRESULT hr = Media::Direct2DService::Get().writeFactory->createEllipsisTrimmingSign(get(), trimmingSign);
        if (Platform::Gpu::failed(hr))
            throw System::makeHResultException("Direct2DService::Get().writeFactory->CreateEllipsisTrimmingSign",
                                               "Resource::TextFormat::getTrimmingSign", hr);
    }
    return trimmingSign;
}

float TextFormat::getLineHeight()
{
    if (lineHeight == 0) {
        const auto layout = TextLayout::create(L"", 0, get());
        lineHeight = TextLayout::getMetrics(*layout).height;
    }
    return lineHeight;
}

int32_t TextFormat::getTextWidth(const std::wstring& text)
{
    if (text.empty()) return 0;
    const auto layout = TextLayout::create(text.c_str(), text.size(), get());
    return static_cast<int32_t>(std::ceil(TextLayout::getMetrics(*layout).width));
}

TextFormatList::TextFormatList(const System::IniFile& style)
{
    for (int i = 0; i < count; ++i) {
        if (i == 1) {
            // Follows whatever entry 0 was made from.
            entries[1].format.setGenerator([this](std::shared_ptr<Platform::Text::TextFormat>* slot) {
                const auto& base = entries[0].get();
                *slot = TextFormat::create(entries[0].getName(), base->fontSize() * 0.8f);
            });
            continue;
        }
        const char* key = keys[i];
        entries[i].format.setGenerator([&style, key](std::shared_ptr<Platform::Text::TextFormat>* slot) {
            *slot = TextFormat::createFromStyle(style, key);
        });
    }
}

void TextLayout::setText(Platform::Text::TextLayout& layout, const wchar_t* text, size_t length)
{
    thread_local std::string utf8;
    System::String::wideToUtf8(std::wstring_view(text, length), utf8);
    const HRESULT hr = layout.setText(utf8);
    if (Platform::Gpu::failed(hr))
        throw System::makeHResultException("Platform::Text::TextLayout::setText", "Resource::TextLayout::setText", hr);
}

std::shared_ptr<Platform::Text::TextLayout> TextLayout::create(
    const wchar_t* text, size_t length, const std::shared_ptr<Platform::Text::TextFormat>& format)
{
    if (length == 0) length = std::wcslen(text);
    std::shared_ptr<Platform::Text::TextLayout> layout;
    const HRESULT hr = Media::Direct2DService::Get().writeFactory->createTextLayout(
        System::String::wideToUtf8(std::wstring_view(text, length)), format, 65536.0f, 65536.0f, layout);
    if (Platform::Gpu::failed(hr))
        throw System::makeHResultException("Direct2DService::Get().writeFactory->CreateTextLayout",
                                           "Resource::TextLayout::create", hr);
    return layout;
}

Platform::Text::TextMetrics TextLayout::getMetrics(const Platform::Text::TextLayout& layout)
{
    Platform::Text::TextMetrics metrics;
    const HRESULT hr = layout.getMetrics(metrics);
    if (Platform::Gpu::failed(hr))
        throw System::makeHResultException("get()->GetMetrics", "Resource::TextLayout::getMetrics", hr);
    return metrics;
}

TextLayout::Size TextLayout::getSize(const Platform::Text::TextLayout& layout)
{
    Platform::Text::TextMetrics metrics;
    const HRESULT hr = layout.getMetrics(metrics);
    if (Platform::Gpu::failed(hr))
        throw System::makeHResultException("get()->GetMetrics", "Resource::TextLayout::getSize", hr);
    return {metrics.width, metrics.height};
}

void TextLayout::setTrimming(Platform::Text::TextLayout& layout, float maxWidth,
                             const Platform::Text::TrimmingSign* sign)
{
    const char* place = "Resource::TextLayout::setTrimming";
    HRESULT hr = layout.setTrimming(Platform::Text::TrimmingGranularity::character, sign);
    if (Platform::Gpu::failed(hr)) throw System::makeHResultException("get()->SetTrimming", place, hr);
    hr = layout.setMaxWidth(std::max(0.0f, maxWidth));
    if (Platform::Gpu::failed(hr)) throw System::makeHResultException("get()->SetMaxWidth", place, hr);
}

}  // namespace Resource
