#include "effect/EffectHooks.h"

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"

namespace Effect::Hooks {

namespace {

SceneLookup scenes;
std::vector<std::wstring> yuvNames;
TrackValueFunction trackValue;

}  // namespace

std::wstring translateEffect(const std::wstring& text)
{
    const Translate::TranslateService* service = Translate::translateService();
    return Translate::translationActive && service ? service->translateText(Translate::Table::Effect, text) : text;
}

void setSceneLookup(SceneLookup lookup)
{
    scenes = std::move(lookup);
}

bool findSceneName(int32_t id, std::wstring& name)
{
    return scenes.findName && scenes.findName(id, name);
}

bool findSceneId(const std::wstring& name, int32_t& id)
{
    return scenes.findId && scenes.findId(name, id);
}

void setYuvSettingNames(std::vector<std::wstring> names)
{
    yuvNames = std::move(names);
}

const std::vector<std::wstring>& yuvSettingNames()
{
    return yuvNames;
}

void setTrackValueConverter(TrackValueFunction function)
{
    trackValue = std::move(function);
}

std::string convertTrackValue(std::string_view text)
{
    return trackValue ? trackValue(text) : std::string(text);
}

const System::IniFile* effectConfig()
{
    const Setting::SettingService* settings = System::getInstance<Setting::SettingService>();
    return settings ? &settings->effectConfig : nullptr;
}

}  // namespace Effect::Hooks
