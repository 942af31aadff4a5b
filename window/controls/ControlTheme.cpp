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

ControlSection::ControlSection(Window::WindowControlRenderTarget& c)
    : section_(c, c.visibleRect.x, c.visibleRect.y, c.visibleRect.x + c.visibleRect.width,
               c.visibleRect.y + c.visibleRect.height)
{
    c.origin = {c.controlRect.x, c.controlRect.y};
}

bool isPaintable(const Window::WindowControl& c)
{
    return c.visible && c.visibleRect.width > 0 && c.visibleRect.height > 0;
}

int stateBrush(bool enabled, bool pressed, bool hovered)
{
    if (!enabled) return brushButtonBodyDisable;
    return pressed ? brushButtonBodyPress : hovered ? brushButtonBodyHover : brushButtonBody;
}

}  // namespace Control
