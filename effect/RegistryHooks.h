#pragma once
// What the registry asks of layers built above it: the edit commands that
// menu entries run, and the readers that recognise dropped files. Each layer
// installs its functions when it starts; a menu command without its layer
// fails with "not implement.", a reader without its layer recognises nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect/BuiltinCatalogue.h"

namespace Edit {
class Object;
}

namespace Effect {

class EffectBase;

struct MenuCommands {
    // A new object of the named effect at the layer and frame.
    std::function<void(const std::wstring& effectName, int32_t layer, int32_t frame)> createObject;
    // The named effect added to the object behind the reference effect; with
    // replace set the reference effect is then removed.
    std::function<void(const std::shared_ptr<Edit::Object>& object, const std::wstring& effectName,
                       EffectBase* reference, bool replace)>
        setEffect;
    std::function<void(const std::wstring& aliasPath, int32_t layer, int32_t frame)> loadObjectAlias;
    std::function<void(const std::shared_ptr<Edit::Object>& object, const std::wstring& aliasPath,
                       EffectBase* reference, bool replace)>
        loadEffectAlias;
};

// What the input side knows of a file (its video frames, its sound).
struct InputFileInfo {
    bool hasVideo = false;
    int64_t frameCount = 0;
    bool hasAudio = false;
    // The picture size and the video rate and scale, when it has video.
    int32_t width = 0;
    int32_t height = 0;
    int32_t rate = 0;
    int32_t scale = 0;
    // The sampling rate, when it has sound.
    int32_t audioRate = 0;
};

struct InputProbes {
    // The figure reader and the model loader: by extension (lower case, no
    // dot), and whether the file itself opens.
    std::function<bool(const std::wstring& extension)> figureAccepts;
    std::function<bool(const std::wstring& path)> figureOpens;
    std::function<bool(const std::wstring& extension)> modelAccepts;
    std::function<bool(const std::wstring& path)> modelLoads;
    // The input service: the file opened for video, or for audio when it has
    // no video; false when it does not open.
    std::function<bool(const std::wstring& path, InputFileInfo& info)> openInput;
    // The input service's extension lists (lower case, no dot).
    std::function<std::vector<std::wstring>()> videoExtensions;
    std::function<std::vector<std::wstring>()> audioExtensions;
};

// One loaded filter plug-in as the plug-in host offers it to the registry:
// a maker of its effect (the prototype) and the menu category its table
// gives (empty: the registry's default for the effect's kind).
struct FilterPluginEntry {
    std::function<std::shared_ptr<EffectBase>()> create;
    std::wstring label;
};

namespace RegistryHooks {

// Whether a user script file may be used: the installer's trust list in add
// mode, keyed by the file name (and its sub-folder). Without it every user
// script file is refused.
using ScriptTrustCheck = std::function<bool(const std::wstring& fileName, const std::wstring* folder)>;
void setScriptTrustCheck(ScriptTrustCheck check);
bool checkTrustScript(const std::wstring& path, const std::wstring* folder);

// The filter plug-ins, in their load order; without a provider none.
using FilterPluginProvider = std::function<std::vector<FilterPluginEntry>()>;
void setFilterPluginProvider(FilterPluginProvider provider);
std::vector<FilterPluginEntry> filterPluginEntries();

void setMenuCommands(MenuCommands commands);
const MenuCommands& menuCommands();
void setInputProbes(InputProbes probes);
const InputProbes& inputProbes();

// The open-dialog filter lists of file items ("description\0pattern\0..."):
// the input service sets the video, audio and image lists when it starts;
// file items keep the pointer, which stays valid. The model filter is fixed.
void setFileFilter(Catalogue::FileFilter filter, std::wstring text);
const std::wstring* fileFilter(Catalogue::FileFilter filter);

}  // namespace RegistryHooks
}  // namespace Effect
