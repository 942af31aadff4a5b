// Value of a number item at a frame, for an object of 100 sections, under
// each built-in movement. This runs for every number of every drawn object in
// every frame, so it must not allocate: a counting operator new checks it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "core/StringConvert.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/MovementDirectory.h"
#include "effect/Movements.h"

#include "bench/CountingAllocator.h"

namespace {

struct Movements {
    std::map<std::wstring, std::shared_ptr<Effect::MovementBase>> byName;
    Movements()
    {
        for (auto m : std::initializer_list<std::shared_ptr<Effect::MovementBase>>{
                 std::make_shared<Effect::NoMove>(), std::make_shared<Effect::MovieRange>(),
                 std::make_shared<Effect::LinearMove>(), std::make_shared<Effect::LinearSpeed>(),
                 std::make_shared<Effect::InterpolationMove>(), std::make_shared<Effect::InterpolationSpeed>(),
                 std::make_shared<Effect::RandomMove>(), std::make_shared<Effect::TeleportationMove>(),
                 std::make_shared<Effect::SpeedMove>()})
            byName[m->name] = m;
        Effect::MovementDirectory::publish(byName[L"移動無し"].get(), byName[L"直線移動(時間制御)"].get(),
                                           byName[L"再生範囲"].get(), [this](const std::wstring& name) {
                                               const auto it = byName.find(name);
                                               return it == byName.end() ? nullptr : it->second.get();
                                           });
    }
};

Movements& movements()
{
    static Movements m;
    return m;
}

struct Move : Effect::EffectBase {
    Move() : EffectBase(L"標準描画", kindOutput, mediaVideo) {}
    std::shared_ptr<EffectBase> create() override { return std::make_shared<Move>(); }
    Effect::EffectItemNumber x{*this, L"X", 0, -100000, 100000, 0.1};
    Effect::EffectItemNumber y{*this, L"Y", 0, -100000, 100000, 0.1};
    Effect::EffectItemNumber z{*this, L"Z", 0, -100000, 100000, 0.1};
    Effect::EffectItemNumberGroup group{*this, L"XYZ", {&x, &y, &z}, true};
};

constexpr int32_t sections = 100;
constexpr int32_t sectionFrames = 30;

const wchar_t* const movementNames[] = {L"移動無し",           L"直線移動",     L"直線移動(時間制御)", L"補間移動",
                                        L"補間移動(時間制御)", L"ランダム移動", L"瞬間移動",           L"移動量指定"};

void valueAtFrame(benchmark::State& state)
{
    Effect::MovementBase& movement = *movements().byName.at(movementNames[state.range(0)]);
    const bool grouped = state.range(1) != 0;
    state.SetLabel(System::String::wideToUtf8(movement.name) + (grouped ? " grouped" : ""));

    std::vector<int32_t> mids;
    for (int32_t k = 1; k < sections; ++k) mids.push_back(k * sectionFrames);
    Effect::ValueContext context;
    context.object = {0, sections * sectionFrames, mids};
    context.layer = 2;

    Move effect;
    effect.group.grouped = grouped;
    for (Effect::EffectItemNumber* n : {&effect.x, &effect.y, &effect.z}) {
        n->movement = &movement;
        n->flags = movement.midPoints >= 2 ? Effect::EffectItemNumber::flagIgnoreMidPoints : 0;
        n->resizeValues(sections + 1);
        for (int32_t i = 0; i < static_cast<int32_t>(n->values.size()); ++i) n->values[i] = (i * 7919) % 2000 - 1000;
        n->movementParams = movement.defaultParams;
    }

    const int32_t end = context.object.end;
    int32_t frame = 0;
    const uint64_t before = Bench::allocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(effect.x.getValueAtFrame(context, frame));
        frame += 37;
        if (frame > end) frame -= end + 1;
    }
    const uint64_t allocated = Bench::allocationCount() - before;
    state.counters["allocations"] = static_cast<double>(allocated);
    if (allocated != 0) state.SkipWithError("value at frame allocated memory");
}

}  // namespace

BENCHMARK(valueAtFrame)->ArgsProduct({benchmark::CreateDenseRange(0, 7, 1), {0, 1}});

BENCHMARK_MAIN();
