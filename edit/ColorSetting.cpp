#include "edit/ColorSetting.h"

#include "edit/UpdateSection.h"

namespace Component {

namespace {

ColorSetting::Getter windowGet;
ColorSetting::Setter windowSet;

bool same(const ColorRgba& a, const ColorRgba& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

}  // namespace

void ColorSetting::setWindow(Getter get, Setter set)
{
    windowGet = std::move(get);
    windowSet = std::move(set);
}

bool ColorSetting::hasWindow()
{
    return windowGet && windowSet;
}

std::shared_ptr<ColorSetting> ColorSetting::create()
{
    auto setting = std::make_shared<ColorSetting>();
    setting->get_ = windowGet;
    setting->set_ = windowSet;
    return setting;
}

void ColorSetting::getColors(ColorRgba& current, ColorRgba& previous) const
{
    if (get_) get_(current, previous);
}

void ColorSetting::setColors(const ColorRgba& current, const ColorRgba& previous) const
{
    if (set_) set_(current, previous);
}

void ColorSettingUndoUpdate::apply(const std::shared_ptr<ColorSetting>& setting, Edit::UpdateSection& section) const
{
    setting->setColors(current, previous);
    section.refreshSettingPanel = true;
    section.refreshColorSetting = true;
}

bool ColorSettingUndoUpdate::commit(const ColorSettingUndoUpdate& before, const ColorSettingUndoUpdate& after)
{
    return !same(before.current, after.current) || !same(before.previous, after.previous);
}

}  // namespace Component
