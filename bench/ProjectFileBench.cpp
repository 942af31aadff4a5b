// Saving and loading a project of n objects with five effects each (source,
// output, three filters) and two mid points: time per file and the peak of
// heap bytes in use during it. Load must stay linear in n.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "core/SettingService.h"
#include "core/StringConvert.h"
#include "edit/Object.h"
#include "edit/Project.h"
#include "edit/ProjectFile.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"

namespace {

std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};

void noteAllocated(void* p)
{
    if (!p) return;
    const int64_t now =
        liveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) + static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = peakBytes.load(std::memory_order_relaxed);
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

}  // namespace

// These are the global allocation functions themselves: free() is their match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    noteAllocated(p);
    return p;
}
void* operator new[](std::size_t n)
{
    return operator new(n);
}
void operator delete(void* p) noexcept
{
    if (!p) return;
    liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    operator delete(p);
}

namespace {

struct Registry {
    Registry()
    {
        root = std::filesystem::temp_directory_path() / ("toriva-bench-" + std::to_string(::getpid()));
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
    std::wstring file(const char* name) const { return System::String::utf8ToWide((root / name).string()); }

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

void build(Edit::Project& project, int64_t objects)
{
    auto scene = project.getScene(0);
    constexpr int32_t perLayer = 100;
    for (int64_t i = 0; i < objects; ++i) {
        const int32_t layer = static_cast<int32_t>(i / perLayer);
        const int32_t start = static_cast<int32_t>(i % perLayer) * 100;
        auto object = scene->createObjectWithEffect(L"図形", layer, start, start + 89);
        object->addMidPoint(start + 30);
        object->addMidPoint(start + 60);
        for (const wchar_t* filter : {L"ぼかし", L"グロー", L"シャープ"}) object->setEffectByName(filter);
    }
    scene->updateLayers();
}

void BM_SaveProject(benchmark::State& state)
{
    Registry& r = registry();
    Edit::Project project;
    build(project, state.range(0));
    const std::wstring path = r.file("save.tvp2");
    int64_t peak = 0;
    for (auto _ : state) {
        const int64_t before = liveBytes.load();
        peakBytes = before;
        Edit::ProjectFile::save(project, path);
        peak = std::max(peak, peakBytes.load() - before);
    }
    state.SetComplexityN(state.range(0));
    state.counters["peak MB"] = static_cast<double>(peak) / 1e6;
    state.counters["file MB"] = static_cast<double>(std::filesystem::file_size(r.root / "save.tvp2")) / 1e6;
}
BENCHMARK(BM_SaveProject)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_LoadProject(benchmark::State& state)
{
    Registry& r = registry();
    const std::wstring path = r.file(("load" + std::to_string(state.range(0)) + ".tvp2").c_str());
    {
        Edit::Project project;
        build(project, state.range(0));
        Edit::ProjectFile::save(project, path);
    }
    int64_t peak = 0;
    int32_t failed = 0;
    for (auto _ : state) {
        const int64_t before = liveBytes.load();
        peakBytes = before;
        {
            Edit::Project project;
            failed += Edit::ProjectFile::load(project, path).failedObjects;
            peak = std::max(peak, peakBytes.load() - before);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    if (failed) state.SkipWithError("objects failed to load");
    state.SetComplexityN(state.range(0));
    state.counters["peak MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(BM_LoadProject)
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

namespace {
// For reference: building the same project in memory, and its size.
void BM_BuildInMemory(benchmark::State& state)
{
    registry();
    int64_t size = 0;
    for (auto _ : state) {
        const int64_t before = liveBytes.load();
        Edit::Project project;
        build(project, state.range(0));
        state.PauseTiming();
        size = liveBytes.load() - before;
        project.clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    state.counters["project MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_BuildInMemory)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
}  // namespace

BENCHMARK_MAIN();
