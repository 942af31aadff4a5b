#pragma once
// The few things items and effects ask of other services: translation and
// the effect configuration (reached through their slots), and what services
// built above the effect model provide (the open project, media tables, the
// legacy import). Those install their function when they start; until then
// the hook gives the neutral answer noted beside it. Hooks are installed on
// the UI thread at start-up and only read afterwards.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace System {
class IniFile;
}

namespace Effect::Hooks {

// An effect name or item label through the translation service's table of
// effects while a language is active, else the text itself.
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

// The effect configuration "effect.conf" of the settings service, whose
// "OldScript." sections map legacy item keys; null while there is none.
const System::IniFile* effectConfig();

}  // namespace Effect::Hooks
