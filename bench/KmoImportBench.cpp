// Importing a legacy scene file of n object sections (runs of three chained
// sections, each a figure with a moving X) against reading a project of the
// same n objects, unjoined, with the project file's reader, in one run; and
// the import of 3,000 against 9,000 sections per section, which must stay
// linear.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/StringConvert.h"
#include "edit/EditBox.h"
#include "edit/Object.h"
#include "edit/Project.h"
#include "edit/ProjectConvert.h"
#include "edit/ProjectFile.h"
#include "edit/Scene.h"
#include "effect/EffectHooks.h"
#include "effect/EffectService.h"
#include "platform/os/Codepage.h"

namespace {

struct Registry {
    Registry()
    {
        root = std::filesystem::temp_directory_path() / ("toriva-kmo-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "data");
        std::filesystem::create_directories(root / "install");
        std::ofstream((root / "install" / "style.conf").string())
            << "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=24\nListItemHeight=18\n";
        folders.data = System::String::utf8ToWide((root / "data").string());
        folders.install = System::String::utf8ToWide((root / "install").string());
        settings = std::make_unique<Setting::SettingService>(folders);
        Edit::Scene::useSettings(settings.get());
        effects = std::make_unique<Effect::EffectService>();
        Effect::Hooks::setTrackValueConverter(Edit::ProjectConvert::convertTrackValue);
        Edit::setBoxHook([](const std::wstring&, unsigned) { return 1; });
    }
    ~Registry()
    {
        Edit::setBoxHook({});
        Effect::Hooks::setTrackValueConverter({});
        Edit::Scene::useSettings(nullptr);
        effects.reset();
        settings.reset();
        std::filesystem::remove_all(root);
    }
    std::wstring file(const std::string& name) const { return System::String::utf8ToWide((root / name).string()); }

    std::filesystem::path root;
    Setting::SettingFolders folders;
    std::unique_ptr<Setting::SettingService> settings;
    std::unique_ptr<Effect::EffectService> effects;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Section i: run i / 3 on one of 100 layers, the (i % 3)th 30 frames of it.
void place(int64_t i, int32_t& layer, int32_t& start)
{
    const int64_t run = i / 3;
    layer = static_cast<int32_t>(run % 100) + 1;
    start = static_cast<int32_t>(run / 100) * 100 + static_cast<int32_t>(i % 3) * 30 + 1;
}

std::wstring writeKmo(int64_t n)
{
    std::string text = "[kelmat]\nwidth=1920\nheight=1080\nrate=30\nscale=1\n";
    for (int64_t i = 0; i < n; ++i) {
        int32_t layer = 0, start = 0;
        place(i, layer, start);
        const std::string s = std::to_string(i);
        text += "[" + s + "]\nlayer=" + std::to_string(layer) + "\nstart=" + std::to_string(start) +
                "\nend=" + std::to_string(start + 29) + (i % 3 ? "\nchain=1\n" : "\n");
        text += "[" + s + ".0]\n_name=図形\nサイズ=" + std::to_string(100 + i % 7) + "\n";
        text += "[" + s + ".1]\n_name=標準描画\nX=" + std::to_string(i % 3 * 100) + "," +
                std::to_string(i % 3 * 100 + 100) + ",1@直線移動\n";
    }
    const std::wstring path = registry().file("bench" + std::to_string(n) + ".kmo");
    std::ofstream(System::FileName::toNative(path), std::ios::binary) << Platform::Os::utf8ToAnsi(text);
    return path;
}

// The same n objects, each on its own, as a project text.
std::string projectText(int64_t n)
{
    Edit::Project project;
    auto& scene = *project.getScene(0);
    for (int64_t i = 0; i < n; ++i) {
        int32_t layer = 0, start = 0;
        place(i, layer, start);
        scene.createObjectWithEffect(L"図形", layer - 1, start - 1, start + 28);
    }
    scene.updateLayers();
    return Edit::ProjectFile::saveText(project);
}

double importMs(const std::wstring& path)
{
    Edit::Project project;
    const auto t0 = std::chrono::steady_clock::now();
    Edit::ProjectConvert::loadSceneFromKmo(*project.getScene(1), path);
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Import and project read alternate, so that both see the same machine load.
void BM_KmoImportAgainstProjectRead(benchmark::State& state)
{
    const int64_t n = state.range(0);
    const std::wstring path = writeKmo(n);
    const std::string text = projectText(n);
    double import = 0, read = 0;
    for (auto _ : state) {
        import += importMs(path);
        Edit::Project project;
        const auto t0 = std::chrono::steady_clock::now();
        Edit::ProjectFile::loadText(project, text);
        read += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    const double k = static_cast<double>(state.iterations());
    state.counters["import_ms"] = import / k;
    state.counters["project_ms"] = read / k;
    state.counters["ratio"] = import / read;
    state.counters["target"] = 3.0;
}
BENCHMARK(BM_KmoImportAgainstProjectRead)->Arg(9000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Time per section at 9,000 over that at 3,000.
void BM_KmoImportLinear(benchmark::State& state)
{
    const std::wstring small = writeKmo(3000), large = writeKmo(9000);
    double a = 0, b = 0;
    for (auto _ : state) {
        a += importMs(small);
        b += importMs(large);
    }
    state.counters["ratio"] = (b / 9000) / (a / 3000);
    state.counters["target"] = 1.2;
}
BENCHMARK(BM_KmoImportLinear)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
