// Loading a form-2 alias of n objects of five effects (source, output, three
// filters) through the alias command, against reading a project of the same
// objects with the project file's reader, in one run; and the start-up scan
// of n script files, which must grow linearly.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/EventService.h"
#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/StringConvert.h"
#include "edit/AliasFile.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Project.h"
#include "edit/ProjectFile.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectService.h"
#include "effect/RegistryHooks.h"

namespace {

struct Registry {
    Registry()
    {
        root = std::filesystem::temp_directory_path() / ("toriva-alias-bench-" + std::to_string(::getpid()));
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
    ~Registry()
    {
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

// n objects of five effects on 100 layers, with two mid points each.
void build(Edit::Scene& scene, int64_t n)
{
    for (int64_t i = 0; i < n; ++i) {
        const auto layer = static_cast<int32_t>(i % 100);
        const auto start = static_cast<int32_t>(i / 100) * 100;
        auto object = scene.createObjectWithEffect(L"図形", layer, start, start + 89);
        object->addMidPoint(start + 30);
        object->addMidPoint(start + 60);
        for (const wchar_t* filter : {L"ぼかし", L"グロー", L"シャープ"}) object->setEffectByName(filter);
    }
    scene.updateLayers();
}

std::string readAll(const std::wstring& path)
{
    std::ifstream in(System::FileName::toNative(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void BM_LoadObjectAlias(benchmark::State& state)
{
    Registry& r = registry();
    const int64_t n = state.range(0);
    const std::wstring path = r.file("bench" + std::to_string(n) + ".object");
    {
        Edit::Project project;
        auto scene = project.getScene(0);
        build(*scene, n);
        std::vector<std::shared_ptr<Edit::Object>> all;
        for (int32_t l = 0; l < scene->layerCount(); ++l)
            for (const auto& o : scene->getLayer(l).objects) all.push_back(o);
        Edit::AliasFile::saveObjects(path, all);
    }
    Event::EventService events;
    Undo::UndoService undo;
    Edit::EditService edit{&events, &undo};
    undo.setEditService(&edit);
    for (auto _ : state) {
        Edit::EditCommand::loadObjectAlias(edit, path, 0, 0);
        state.PauseTiming();
        undo.undo();
        edit.getCurrentScene()->undoHistory.steps.clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    state.counters["objects"] = static_cast<double>(n);
}
BENCHMARK(BM_LoadObjectAlias)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// The reference: the project file's reader on the same objects, file read included.
void BM_LoadProjectText(benchmark::State& state)
{
    Registry& r = registry();
    const int64_t n = state.range(0);
    const std::wstring path = r.file("bench" + std::to_string(n) + ".tvp2");
    {
        Edit::Project project;
        build(*project.getScene(0), n);
        Edit::ProjectFile::save(project, path);
    }
    for (auto _ : state) {
        Edit::Project project;
        Edit::ProjectFile::loadText(project, readAll(path));
        state.PauseTiming();
        project.clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_LoadProjectText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// The registry made over a script folder of n files; the built-in part is
// the same for every n.
void BM_ScriptScan(benchmark::State& state)
{
    Registry& r = registry();
    const int64_t n = state.range(0);
    const auto folder = std::filesystem::path(System::FileName::toNative(System::FileName::expanded(L"%Script%")));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (int64_t i = 0; i < n; ++i)
        std::ofstream((folder / ("s" + std::to_string(i) + ".anm2")).string())
            << "--track0:Size,0,100,50\n--check0:On,1\n--color@c:Tint,0xff0000\n--select@m:Mode=1,A=1,B=2\nobj.x=1\n";
    Effect::RegistryHooks::setScriptTrustCheck([](const std::wstring&, const std::wstring*) { return true; });
    r.effects.reset();
    for (auto _ : state) {
        Effect::EffectService service;
        benchmark::DoNotOptimize(&service);
    }
    r.effects = std::make_unique<Effect::EffectService>();
    Effect::RegistryHooks::setScriptTrustCheck({});
    std::filesystem::remove_all(folder);
    state.SetComplexityN(n);
}
BENCHMARK(BM_ScriptScan)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
