#pragma once
// Process-wide tables many subsystems read: choice lists of built-in effect
// parameters, names of keys, transitions, blend modes and preset colours,
// file-dialog filters, regular expressions, zoom steps, default panel
// placement, and the globals taken from the style configuration. The tables
// are constants; the style globals are written once, by the settings service
// during its construction, before any worker starts.
#include <cstdint>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace Setting {
class SettingService;
}

namespace Global {

// ---- Setting-bound globals (0 or empty until the settings service runs its callbacks)
extern std::wstring defaultFontFamily;
extern int32_t windowSeparatorSize;
extern int32_t footerHeight;
extern int32_t scrollBarSize;
extern int32_t settingItemHeight;
extern int32_t settingItemHeight2;  // plus 2
extern int32_t explorerHeaderHeight;
extern int32_t titleHeaderHeight;
extern int32_t listItemHeight;

// The callbacks that refresh the globals above, in their order; the settings
// service runs them before any callback registered later.
std::vector<std::function<void(Setting::SettingService&)>> styleReloadCallbacks();

// ---- Choice lists: value and display text, ordered by value
struct Choice {
    int32_t value;
    const wchar_t* text;
};
using ChoiceList = std::vector<Choice>;

extern const ChoiceList textDecorationList;
extern const ChoiceList textAlignmentList;
extern const ChoiceList blendModeList;
extern const ChoiceList flashCompositionList;
extern const ChoiceList glowShapeList;
extern const ChoiceList luminanceKeyModeList;
extern const ChoiceList displacementKindList;
extern const ChoiceList noiseCombinationList;
extern const ChoiceList noiseTypeList;
extern const ChoiceList colorShiftPairList;
extern const ChoiceList gradationShapeList;
extern const ChoiceList deinterlaceFieldList;
extern const ChoiceList cameraFacingList;
extern const ChoiceList emptyChoiceList;

// ---- Named preset colours, in their order
struct PresetColor {
    const wchar_t* name;
    float red, green, blue, alpha;
};
extern const std::vector<PresetColor> presetColors;

// ---- Transitions of the scene change effect; the effect draws them and reads the flags
struct TransitionName {
    const wchar_t* name;
    uint32_t flags;
};
extern const std::vector<TransitionName> transitions;

// ---- Virtual-key code to display name
const std::map<int32_t, std::wstring>& keyNames();

// ---- Script API names
extern const std::vector<const char*> scriptLoadTypes;
struct ScriptBlend {
    const char* name;
    int32_t mode;
};
extern const std::vector<ScriptBlend> scriptBlendModes;

// ---- File-dialog filter lists: description and pattern pairs joined by NUL
extern const std::wstring projectFileFilter;
extern const std::wstring svgFileFilter;
extern const std::wstring objFileFilter;
extern const std::wstring pngFileFilter;
extern const std::wstring allFileFilter;

// ---- Regular expressions (default grammar)
const std::wregex& placeholderPattern();      // a name in braces
const std::wregex& embeddedScriptPattern();   // a script block in a text
const std::wregex& numberedFilePattern();     // stem, number, extension
const std::wregex& dialogFieldCharPattern();  // characters a dialog field accepts

// ---- Default placement of the panels
struct ClientLayout {
    float left, top, right, bottom;  // fractions of the main window's client area
    int32_t area;
    bool shown;
};
enum class Panel {
    FirstExplorer,
    FurtherExplorer,
    SceneList,
    ObjectList,
    ObjectSetting,
    ColorSetting,
    Preview,
    Timeline,
    TimeSetting,
    TextSetting,
    Log,
    PluginWindow,
};
const ClientLayout& defaultLayout(Panel panel);

// ---- Other tables
// Timeline zoom steps in hundredths of a percent, ascending.
extern const std::vector<int32_t> frameZoomSteps;
extern const std::vector<const wchar_t*> aviVideoFormats;
extern const std::vector<const wchar_t*> aviAudioFormats;
struct WaveformPreset {
    const wchar_t* name;
    int32_t size[4];
    bool switches[2];
};
extern const std::vector<WaveformPreset> waveformPresets;

// The popup list box's commands by item index: filled for one opening and
// emptied when it closes (UI thread only).
std::map<int32_t, std::function<void()>>& listBoxCommands();

}  // namespace Global
