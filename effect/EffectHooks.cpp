#include "effect/EffectHooks.h"

namespace Effect::Hooks {

namespace {

TranslateFunction translate;
SceneLookup scenes;
std::vector<std::wstring> yuvNames;
TrackValueFunction trackValue;
const System::IniFile* effectConfiguration = nullptr;

}  // namespace

void setTranslateEffect(TranslateFunction function)
{
    translate = std::move(function);
}

std::wstring translateEffect(const std::wstring& text)
{
    return translate ? translate(text) : text;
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

void setEffectConfig(const System::IniFile* config)
{
    effectConfiguration = config;
}

const System::IniFile* effectConfig()
{
    return effectConfiguration;
}

}  // namespace Effect::Hooks
