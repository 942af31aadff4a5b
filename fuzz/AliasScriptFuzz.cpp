// Any bytes as an alias file in each of its three forms, and as a script
// file whose sections and header directives become parameters.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/IniFile.h"
#include "core/SettingService.h"
#include "core/StringConvert.h"
#include "edit/AliasFile.h"
#include "edit/Object.h"
#include "edit/ObjectCopyBuffer.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "effect/ScriptEffect.h"
#include "effect/ScriptFileParser.h"
#include "fuzz/FuzzSupport.h"

namespace {

struct Registry {
    Registry()
    {
        root = FuzzSupport::temporaryFolder();
        std::filesystem::create_directories(root / "data");
        std::filesystem::create_directories(root / "install");
        std::ofstream((root / "install" / "style.conf").string())
            << "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=24\nListItemHeight=18\n";
        folders.data = System::String::utf8ToWide((root / "data").string());
        folders.install = System::String::utf8ToWide((root / "install").string());
        settings = std::make_unique<Setting::SettingService>(folders);
        Edit::Scene::useSettings(settings.get());
        effects = std::make_unique<Effect::EffectService>();
    }
    std::filesystem::path root;
    Setting::SettingFolders folders;
    std::unique_ptr<Setting::SettingService> settings;
    std::unique_ptr<Effect::EffectService> effects;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Registry registry;
    const std::string text(reinterpret_cast<const char*>(data), size);
    System::IniFile file;
    file.loadMemory(text.c_str());
    Edit::Scene scene(0, 0);
    for (int form = 0; form < 3; ++form) {
        try {
            if (form == 0) {
                Edit::AliasFile::loadObject(scene, file, 1, 10, 90, size % 2 == 0);
            } else if (form == 1) {
                Edit::ObjectCopyBuffer list;
                Edit::AliasFile::loadObjectList(file, list);
            } else {
                Edit::AliasFile::loadObjectFromEffects(scene, file, 2, 0, 80);
            }
        } catch (const std::exception&) {
        }
    }
    scene.updateLayers();
    for (const auto& entry : Effect::ScriptFileParser::splitScriptText(text, L"@fuzz", true)) {
        Effect::ScriptEntryEffect effect(entry.name, 3, 1, 1, L"");
        effect.setScript(entry, L"", L"", nullptr, nullptr);
        for (Effect::EffectItem* item : effect.items) {
            try {
                (void)item->toString();
            } catch (const std::exception&) {
            }
        }
    }
    return 0;
}
