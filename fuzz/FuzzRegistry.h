#pragma once
// The settings and effect services a reader of project data needs, made once
// per fuzzing process over a private data folder, so that no user file is
// read or written.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/SettingService.h"
#include "core/StringConvert.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "fuzz/FuzzSupport.h"

namespace FuzzSupport {

struct Registry {
    Registry()
    {
        root = temporaryFolder();
        std::filesystem::create_directories(root / "data");
        std::filesystem::create_directories(root / "install");
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        std::ofstream((root / "install" / "style.conf").string())
            << "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=24\nListItemHeight=18\n";
        folders.data = System::String::utf8ToWide((root / "data").string());
        folders.install = System::String::utf8ToWide((root / "install").string());
        folders.measure = [] { return Platform::Os::SystemMetrics(); };
        settings = std::make_unique<Setting::SettingService>(folders);
        Edit::Scene::useSettings(settings.get());
        effects = std::make_unique<Effect::EffectService>();
        quietLog();
    }

    std::filesystem::path root;
    Setting::SettingFolders folders;
    std::unique_ptr<Setting::SettingService> settings;
    std::unique_ptr<Effect::EffectService> effects;
};

// Never destroyed: the fuzzer ends the process itself.
inline Registry& registry()
{
    static Registry* r = new Registry();
    return *r;
}

}  // namespace FuzzSupport
