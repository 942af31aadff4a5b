#pragma once
// The few things items and effects ask of services that are built above the
// effect model (translation, the open project, media tables, the legacy
// import). Each service installs its function when it starts; until then the
// hook gives the neutral answer noted beside it. Hooks are installed on the
// UI thread at start-up and only read afterwards.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace System {
class IniFile;
}

namespace Effect::Hooks {

// An effect name or item label through the translation table of effects
// while a language is active. Neutral: the text itself.
using TranslateFunction = std::function<std::wstring(const std::wstring& text)>;
void setTranslateEffect(TranslateFunction function);
std::wstring translateEffect(const std::wstring& text);

// Scenes of the current project. Neutral: no scene has a name, no name a scene.
struct SceneLookup {
    std::function<bool(int32_t id, std::wstring& name)> findName;
    std::function<bool(const std::wstring& name, int32_t& id)> findId;
};
void setSceneLookup(SceneLookup lookup);
// False when there is no scene of that id.
bool findSceneName(int32_t id, std::wstring& name);
bool findSceneId(const std::wstring& name, int32_t& id);

// The names of the YUV colour settings, in order. Neutral: none.
void setYuvSettingNames(std::vector<std::wstring> names);
const std::vector<std::wstring>& yuvSettingNames();

// A legacy track value turned into the current number text. Neutral: the
// text unchanged.
using TrackValueFunction = std::function<std::string(std::string_view text)>;
void setTrackValueConverter(TrackValueFunction function);
std::string convertTrackValue(std::string_view text);

// The effect configuration "effect.conf" held by the settings service, whose
// "OldScript." sections map legacy item keys. Neutral: none (nothing maps).
void setEffectConfig(const System::IniFile* config);
const System::IniFile* effectConfig();

}  // namespace Effect::Hooks
