// Pasting 1,000 objects of five effects into a scene of 10,000, against
// making the same deep copies directly (no collision search, no undo); and a
// gap-closing cut of n objects, which must grow linearly in n.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/EventService.h"
#include "core/SettingService.h"
#include "core/StringConvert.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/ObjectCopyBuffer.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectService.h"

namespace {

struct Registry {
    Registry()
    {
        root = std::filesystem::temp_directory_path() / ("toriva-command-bench-" + std::to_string(::getpid()));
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

struct Editor {
    Editor() { undo.setEditService(&edit); }
    Edit::Scene& scene() { return *edit.getCurrentScene(); }
    Event::EventService events;
    Undo::UndoService undo;
    Edit::EditService edit{&events, &undo};
};

// n objects on that many layers, 10 frames long with a gap of 10 after each.
void fill(Edit::EditService& edit, int64_t n, bool filters, int32_t layers = 100)
{
    Edit::UpdateSection s(edit);
    s.updateLayers = true;
    Edit::Scene& scene = *edit.getCurrentScene();
    for (int64_t i = 0; i < n; ++i) {
        const auto layer = static_cast<int32_t>(i % layers);
        const auto start = static_cast<int32_t>(i / layers) * 20;
        auto object = scene.createObjectWithEffect(L"図形", layer, start, start + 9);
        if (filters)
            for (const wchar_t* filter : {L"ぼかし", L"グロー", L"シャープ"}) object->setEffectByName(filter);
    }
}

// 1,000 objects of five effects on ten layers, in a buffer.
void fillBuffer(Edit::ObjectCopyBuffer& buffer)
{
    Editor source;
    fill(source.edit, 1000, true, 10);
    for (int32_t l = 0; l < 10; ++l)
        for (const auto& o : source.scene().getLayer(l).objects) buffer.add(*o);
}

void BM_PasteThousandObjects(benchmark::State& state)
{
    registry();
    Editor editor;
    fill(editor.edit, 10000, false);
    fillBuffer(editor.edit.getCopyBuffer());
    for (auto _ : state) {
        Edit::EditCommand::pasteObject(editor.edit, 0, 0);
        state.PauseTiming();
        editor.undo.undo();
        editor.scene().undoHistory.steps.clear();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(editor.edit.getCopyBuffer().size());
}
BENCHMARK(BM_PasteThousandObjects)->Unit(benchmark::kMillisecond);

// The reference: the same deep copies made directly on free layers.
void BM_DeepCopyThousandObjects(benchmark::State& state)
{
    registry();
    Editor editor;
    fill(editor.edit, 10000, false);
    Edit::ObjectCopyBuffer buffer;
    fillBuffer(buffer);
    std::vector<std::shared_ptr<Edit::Object>> made;
    made.reserve(buffer.objects.size());
    for (auto _ : state) {
        {
            Edit::UpdateSection s(editor.edit);
            s.updateLayers = true;
            for (const auto& o : buffer.objects) {
                const std::shared_ptr<Edit::Object> copy =
                    editor.scene().createObject(o->layer + 100, o->start, o->end);
                o->copyEffectsTo(*copy);
                made.push_back(copy);
            }
        }
        state.PauseTiming();
        {
            Edit::UpdateSection s(editor.edit);
            s.updateLayers = true;
            for (const auto& o : made) editor.scene().detachObject(*o);
        }
        made.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeepCopyThousandObjects)->Unit(benchmark::kMillisecond);

void BM_GapClosingCut(benchmark::State& state)
{
    registry();
    Editor editor;
    fill(editor.edit, state.range(0), false);
    std::vector<std::shared_ptr<Edit::Object>> targets;
    for (int32_t l = 0; l < editor.scene().layerCount(); ++l)
        for (const auto& o : editor.scene().getLayer(l).objects)
            if (o->start % 40 == 0) targets.push_back(o);
    for (auto _ : state) {
        state.PauseTiming();
        editor.scene().clearSelection();
        for (const auto& o : targets) editor.scene().addSelection(o);
        state.ResumeTiming();
        Edit::EditCommand::cutObject(editor.edit, true);
        state.PauseTiming();
        editor.undo.undo();
        editor.scene().undoHistory.steps.clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(static_cast<int64_t>(targets.size()));
    state.counters["targets"] = static_cast<double>(targets.size());
}
BENCHMARK(BM_GapClosingCut)
    ->RangeMultiplier(4)
    ->Range(1000, 64000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
