#include "window/controls/ControlTheme.h"

#include "core/Failure.h"
#include "core/SettingService.h"
#include "core/Singleton.h"

namespace Control {

namespace {

constexpr const char* formatKeys[Resource::TextFormatList::count] = {
    "Control",   "Control",    "EditControl", "LayerObject", "PreviewTime",
    "TimeGauge", "LevelMeter", "Footer",      "TextEdit",    "Log"};

}  // namespace

Resource::TextFormat& ControlFont::uiFormat()
{
    if (textFormats) return (*textFormats)[index_];
    if (!own_) {
        auto* settings = System::getInstance<Setting::SettingService>();
        if (!settings) throw System::makeMessageException("Control::ControlFont", "no style file.");
        own_ = std::make_unique<Resource::TextFormat>();
        const System::IniFile* style = &settings->styleConfig;
        const char* key = formatKeys[index_];
        own_->format.setGenerator([style, key](std::shared_ptr<Platform::Text::TextFormat>* slot) {
            *slot = Resource::TextFormat::createFromStyle(*style, key);
        });
    }
    return *own_;
}

int stateBrush(bool enabled, bool pressed, bool hovered)
{
    if (!enabled) return brushButtonBodyDisable;
    return pressed ? brushButtonBodyPress : hovered ? brushButtonBodyHover : brushButtonBody;
}

}  // namespace Control
