#pragma once
// Brushes from colours: given, or read from section "Color" of the style
// file. Each call makes a new brush for its caller's holder.
#include <memory>
#include <string>

#include "core/IniFile.h"
#include "platform/draw/DeviceContext.h"

namespace Resource {

class ColorBrush {
public:
    static std::shared_ptr<Platform::Draw::SolidColorBrush> create(Platform::Draw::DeviceContext& target,
                                                                   const float color[4]);
    // The colour of the key; with an index, element min(index, count - 1) of
    // the key's comma list.
    static std::shared_ptr<Platform::Draw::SolidColorBrush> create(Platform::Draw::DeviceContext& target,
                                                                   const System::IniFile& style,
                                                                   const std::string& key);
    static std::shared_ptr<Platform::Draw::SolidColorBrush> create(Platform::Draw::DeviceContext& target,
                                                                   const System::IniFile& style, const std::string& key,
                                                                   int index);
};

class GradientBrush {
public:
    // From colour 0 at position 0 to colour 1 at position 1, stored values
    // interpolated, clamped; start and end point (0, 0) until the caller sets them.
    static std::shared_ptr<Platform::Draw::LinearGradientBrush> create(Platform::Draw::DeviceContext& target,
                                                                       const float color0[4], const float color1[4]);
    // From the first to the last colour of the key's comma list.
    static std::shared_ptr<Platform::Draw::LinearGradientBrush> createFromStyle(Platform::Draw::DeviceContext& target,
                                                                                const System::IniFile& style,
                                                                                const std::string& key);
    // From the last colour with its alpha times the factor to that colour.
    static std::shared_ptr<Platform::Draw::LinearGradientBrush> createFadeFromStyle(
        Platform::Draw::DeviceContext& target, const System::IniFile& style, const std::string& key, float factor);
};

}  // namespace Resource
