// Writes the reference compositions' inputs and their four projects into a
// folder: composition_projects FOLDER [--small]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/compositions/CompositionProjects.h"
#include "core/EventService.h"
#include "core/SettingService.h"
#include "core/StringConvert.h"
#include "edit/EditService.h"
#include "edit/ProjectFile.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "effect/EffectService.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [--small]\n", argv[0]);
        return 2;
    }
    const auto sizes =
        argc > 2 && !std::strcmp(argv[2], "--small") ? BenchInputs::Sizes::small() : BenchInputs::Sizes::full();
    const std::string folder = std::filesystem::absolute(argv[1]).string();
    if (const std::string error = BenchInputs::writeAll(folder, sizes); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // A registry over a settings folder of its own, so that no user preset changes a default.
    const auto root = std::filesystem::temp_directory_path() / ("toriva-projects-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "data");
    std::filesystem::create_directories(root / "install");
    std::ofstream((root / "install" / "style.conf").string())
        << "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=24\nListItemHeight=18\n";
    Setting::SettingFolders folders;
    folders.data = System::String::utf8ToWide((root / "data").string());
    folders.install = System::String::utf8ToWide((root / "install").string());
    int status = 0;
    {
        Setting::SettingService settings(folders);
        Edit::Scene::useSettings(&settings);
        Effect::EffectService effects;
        for (int c = 1; c <= BenchProjects::compositionCount && status == 0; ++c) {
            const std::string path = folder + "/" + BenchProjects::compositionName(c) + ".tvp2";
            try {
                Event::EventService events;
                Undo::UndoService undo;
                Edit::EditService edit(&events, &undo);
                undo.setEditService(&edit);
                BenchProjects::build(edit, c, folder, sizes);
                Edit::ProjectFile::save(edit.getProject(), System::String::utf8ToWide(path));
                std::printf("%s\n", path.c_str());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
                status = 1;
            }
        }
        Edit::Scene::useSettings(nullptr);
    }
    std::filesystem::remove_all(root);
    return status;
}
