// Saving and loading a project of n objects with five effects each (source,
// output, three filters) and two mid points: time per file and the peak of
// heap bytes in use during it. Load must stay linear in n.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/StringConvert.h"
#include "edit/Object.h"
#include "edit/Project.h"
#include "edit/ProjectFile.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "platform/os/Heap.h"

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

// Resident memory of the process, from /proc.
double residentMB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

struct LoadFigures {
    double microsPerObject = 0;
    double peakMB = 0;
    double projectMB = 0;
};
std::map<int64_t, LoadFigures>& loadFigures()
{
    static std::map<int64_t, LoadFigures> figures;
    return figures;
}

// Loading as the edit service does it: into an emptied project, the heap
// trimmed after the previous project was closed.
void BM_LoadProject(benchmark::State& state)
{
    Registry& r = registry();
    const int64_t n = state.range(0);
    const std::wstring path = r.file(("load" + std::to_string(n) + ".tvp2").c_str());
    {
        Edit::Project project;
        build(project, n);
        Edit::ProjectFile::save(project, path);
    }
    Platform::Os::trimHeap();
    int64_t peak = 0;
    int64_t size = 0;
    int32_t failed = 0;
    double resident = 0;
    for (auto _ : state) {
        const int64_t before = liveBytes.load();
        peakBytes = before;
        {
            Edit::Project project;
            failed += Edit::ProjectFile::load(project, path).failedObjects;
            peak = std::max(peak, peakBytes.load() - before);
            state.PauseTiming();
            size = liveBytes.load() - before;
        }
        Platform::Os::trimHeap();
        resident = residentMB();
        state.ResumeTiming();
    }
    std::filesystem::remove(System::FileName::toNative(path));
    if (failed) state.SkipWithError("objects failed to load");
    state.SetComplexityN(n);
    state.counters["us/object"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak MB"] = static_cast<double>(peak) / 1e6;
    state.counters["project MB"] = static_cast<double>(size) / 1e6;
    state.counters["resident after close MB"] = resident;
}
BENCHMARK(BM_LoadProject)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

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

// Prints the targets: load time per object of the largest project within
// 1.2 times that of the smallest, and the peak of a load within 1.3 times
// the size of the project it makes.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_name.function_name != "BM_LoadProject" || run.run_type != Run::RT_Iteration) continue;
            const int64_t n = std::stoll(run.run_name.args);
            LoadFigures& f = loadFigures()[n];
            const double us = run.counters.at("us/object").value * 1e6;
            f.microsPerObject = f.microsPerObject == 0 ? us : std::min(f.microsPerObject, us);
            f.peakMB = run.counters.at("peak MB").value;
            f.projectMB = run.counters.at("project MB").value;
        }
    }
};

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& f = loadFigures();
    if (f.size() >= 2) {
        const auto& small = f.begin()->second;
        const auto& large = f.rbegin()->second;
        std::printf("load per object: %.2f us at %lld, %.2f us at %lld: ratio %.2f (target <= 1.20) %s\n",
                    small.microsPerObject, static_cast<long long>(f.begin()->first), large.microsPerObject,
                    static_cast<long long>(f.rbegin()->first), large.microsPerObject / small.microsPerObject,
                    large.microsPerObject / small.microsPerObject <= 1.2 ? "meets" : "misses");
    }
    for (const auto& [n, figures] : f)
        std::printf("load peak %lld objects: %.1f MB for a project of %.1f MB: ratio %.2f (target <= 1.30) %s\n",
                    static_cast<long long>(n), figures.peakMB, figures.projectMB, figures.peakMB / figures.projectMB,
                    figures.peakMB / figures.projectMB <= 1.3 ? "meets" : "misses");
    benchmark::Shutdown();
    return 0;
}
