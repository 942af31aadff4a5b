// A scene of 10,000 objects on 100 layers: the cost of one scoped, undoable
// move of one object, and of finding the objects at a frame by bisection
// (against a scan of every object for reference).
#include <benchmark/benchmark.h>

#include <memory>

#include "core/EventService.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"

namespace {

constexpr int32_t layerCount = 100;
constexpr int32_t perLayer = 100;
constexpr int32_t objectLength = 10;
constexpr int32_t stride = 20;  // a 10-frame gap after every object

struct Project {
    Project()
    {
        undo.setEditService(&edit);
        Edit::UpdateSection s(edit);
        for (int32_t l = 0; l < layerCount; ++l)
            for (int32_t i = 0; i < perLayer; ++i)
                edit.getCurrentScene()->createObject(l, i * stride, i * stride + objectLength - 1);
        s.updateLayers = true;
    }
    Event::EventService events;
    Undo::UndoService undo;
    Edit::EditService edit{&events, &undo};
};

void BM_MoveOneObjectInScopeWithUndo(benchmark::State& state)
{
    Project p;
    Edit::Scene& scene = *p.edit.getCurrentScene();
    const std::shared_ptr<Edit::Object> object = scene.getLayer(50).objects[50];
    int32_t step = 1;
    for (auto _ : state) {
        Edit::UpdateSection s(p.edit);
        s.openUndoStep();
        p.undo.pushObjectUpdate(object);
        object->start += step;
        object->end += step;
        step = -step;
        scene.findLayer(object->layer)->needsSort = true;
        s.targetObject = object;
        s.updateLayers = true;
        s.notifyObjectChanged = true;
    }
    state.counters["steps kept"] = static_cast<double>(scene.undoHistory.steps.size());
}
BENCHMARK(BM_MoveOneObjectInScopeWithUndo)->Unit(benchmark::kMicrosecond);

void BM_FindObjectsAtFrame(benchmark::State& state)
{
    Project p;
    const Edit::Scene& scene = *p.edit.getCurrentScene();
    int32_t frame = 0;
    int64_t found = 0;
    for (auto _ : state) {
        for (int32_t l = 0; l < layerCount; ++l) found += scene.getLayer(l).findNearestObject(frame, frame) != nullptr;
        frame = (frame + 7) % (perLayer * stride);
    }
    benchmark::DoNotOptimize(found);
    state.counters["layers"] = layerCount;
}
BENCHMARK(BM_FindObjectsAtFrame)->Unit(benchmark::kMicrosecond);

// What the bisection avoids: looking at every object.
void BM_ScanEveryObjectAtFrame(benchmark::State& state)
{
    Project p;
    const Edit::Scene& scene = *p.edit.getCurrentScene();
    int32_t frame = 0;
    int64_t found = 0;
    for (auto _ : state) {
        for (int32_t l = 0; l < layerCount; ++l)
            for (const auto& o : scene.getLayer(l).objects) found += o->start <= frame && frame <= o->end;
        frame = (frame + 7) % (perLayer * stride);
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_ScanEveryObjectAtFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
