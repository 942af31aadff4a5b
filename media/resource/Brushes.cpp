#include "media/resource/Brushes.h"

#include <algorithm>

#include "core/Failure.h"

namespace Resource {

namespace {

using namespace Platform::Draw;

Color colorOf(const float c[4])
{
    return {c[0], c[1], c[2], c[3]};
}

Color colorOf(const System::IniFile::VALUE& value)
{
    const System::ColorRGBA c = value.toRGBA();
    return {c.red, c.green, c.blue, c.alpha};
}

std::vector<System::IniFile::VALUE> listOf(const System::IniFile& style, const std::string& key)
{
    return style.getSection("Color").getValue(key).split(",");
}

std::shared_ptr<SolidColorBrush> solid(DeviceContext& target, const Color& color)
{
    std::shared_ptr<SolidColorBrush> brush;
    const HRESULT hr = target.createSolidColorBrush(color, brush);
    if (failed(hr))
        throw System::makeHResultException("target->CreateSolidColorBrush", "Resource::ColorBrush::create", hr);
    return brush;
}

std::shared_ptr<LinearGradientBrush> gradient(DeviceContext& target, const Color& c0, const Color& c1)
{
    const char* place = "Resource::GradientBrush::create";
    const GradientStop stops[2] = {{0.0f, c0}, {1.0f, c1}};
    std::shared_ptr<GradientStopCollection> collection;
    HRESULT hr = target.createGradientStopCollection(stops, 2, Gamma::gamma22, ExtendMode::clamp, collection);
    if (failed(hr)) throw System::makeHResultException("target->CreateGradientStopCollection", place, hr);
    std::shared_ptr<LinearGradientBrush> brush;
    hr = target.createLinearGradientBrush({{0, 0}, {0, 0}}, collection, brush);
    if (failed(hr)) throw System::makeHResultException("target->CreateLinearGradientBrush", place, hr);
    return brush;
}

}  // namespace

std::shared_ptr<SolidColorBrush> ColorBrush::create(DeviceContext& target, const float color[4])
{
    return solid(target, colorOf(color));
}

std::shared_ptr<SolidColorBrush> ColorBrush::create(DeviceContext& target, const System::IniFile& style,
                                                    const std::string& key)
{
    return solid(target, colorOf(style.getSection("Color").getValue(key)));
}

std::shared_ptr<SolidColorBrush> ColorBrush::create(DeviceContext& target, const System::IniFile& style,
                                                    const std::string& key, int index)
{
    const auto list = listOf(style, key);
    const size_t i = std::min(static_cast<size_t>(std::max(index, 0)), list.size() - 1);
    return solid(target, colorOf(list[i]));
}

std::shared_ptr<LinearGradientBrush> GradientBrush::create(DeviceContext& target, const float color0[4],
                                                           const float color1[4])
{
    return gradient(target, colorOf(color0), colorOf(color1));
}

std::shared_ptr<LinearGradientBrush> GradientBrush::createFromStyle(DeviceContext& target, const System::IniFile& style,
                                                                    const std::string& key)
{
    const auto list = listOf(style, key);
    return gradient(target, colorOf(list.front()), colorOf(list.back()));
}

std::shared_ptr<LinearGradientBrush> GradientBrush::createFadeFromStyle(DeviceContext& target,
                                                                        const System::IniFile& style,
                                                                        const std::string& key, float factor)
{
    const auto list = listOf(style, key);
    const Color last = colorOf(list.back());
    Color faded = last;
    faded.a *= factor;
    return gradient(target, faded, last);
}

}  // namespace Resource
