// Script functions called in a loop against the bare cost of calling a native
// function from a script: obj.rand against a function that returns its
// argument, and obj.getvalue of a track item against that call plus the
// item's own getValue from C++. Neither may allocate per call.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/CountingAllocator.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItemNumber.h"
#include "effect/MovementDirectory.h"
#include "effect/Movements.h"
#include "effect/ScriptEffect.h"
#include "plugin/ScriptModuleService.h"
#include "render/ObjectContext.h"
#include "script/LuaHost.h"
#include "script/ScriptEffects.h"

namespace {

using Clock = std::chrono::steady_clock;

int identity(Lua::lua_State* L)
{
    const auto& m = *Plugin::runState().engine;
    m.lua_pushnumber(L, m.luaL_checknumber(L, 1));
    return 1;
}

std::shared_ptr<Plugin::LuaBase> engineOf(int64_t which)
{
    if (which == 0) return std::make_shared<Plugin::LuaScript>();
    return std::make_shared<Plugin::LuaJitScript>();
}

struct Setup {
    std::shared_ptr<Plugin::LuaBase> engine;
    Edit::Scene scene{1, 0};
    std::shared_ptr<Edit::Object> object;
    Render::ObjectContext ctx;
    Effect::LinearMove linear;
    Effect::NoMove noMove;
    Effect::LinearSpeed linearSpeed;
    Effect::MovieRange movieRange;

    explicit Setup(int64_t which) : engine(engineOf(which))
    {
        // New number items take their movement from the directory.
        Effect::MovementDirectory::publish(&noMove, &linearSpeed, &movieRange,
                                           [](const std::wstring&) -> Effect::MovementBase* { return nullptr; });
        Effect::ScriptEffect::setConstructors(Script::scriptEffectConstructors());
        Effect::ScriptEffect::setEngineFinder([this](const std::wstring&) { return engine; });
        object = scene.createObject(0, 0, 300);
        object->midPoints = {100, 200};
        ctx.scene = &scene;
        ctx.frame = 150;
        ctx.time = 150;
        ctx.setObject(object);
        // The reference function lives in the pooled state the effect runs
        // use, reached as the functions it is measured against are.
        auto run = engine->createPlainInstance();
        Lua::lua_State* L = run->getState();
        engine->getglobal(L, "obj");
        engine->lua_pushcclosure(L, Plugin::native<identity>, 0);
        engine->lua_setfield(L, -2, "identity");
        engine->pop(L, 1);
    }
    ~Setup()
    {
        Effect::ScriptEffect::setEngineFinder({});
        Effect::MovementDirectory::withdraw();
    }

    std::shared_ptr<Effect::ScriptEffect> effect(const std::string& body)
    {
        auto e = Effect::ScriptEffect::construct(Effect::scriptFilterClass.className, L"Bench");
        e->setScript({L"Bench", "--track0:v,0,100,0\n" + body}, L"/scripts", L"", nullptr, nullptr);
        auto* track = static_cast<Effect::EffectItemNumber*>(e->findVariable("track0"));
        track->setMovement(linear);
        track->values = {0, 250, 500, 1000};
        return e;
    }

    // Milliseconds and operator-new calls of one run of the effect.
    double run(Effect::ScriptEffect& e, uint64_t& allocations)
    {
        const uint64_t before = Bench::allocationCount();
        const auto start = Clock::now();
        auto image = e.filterVideo(ctx, nullptr);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        allocations += Bench::allocationCount() - before;
        benchmark::DoNotOptimize(image);
        return ms;
    }
};

void randomCalls(benchmark::State& state)
{
    Setup s(state.range(0));
    constexpr int calls = 100000;
    const auto loop = [](const char* call) {
        return "local v = 0 for i = 1, " + std::to_string(calls) + " do v = v + " + call + " end sink = v\n";
    };
    const auto random = s.effect(loop("obj.rand(1, 100)"));
    const auto reference = s.effect(loop("obj.identity(i)"));
    uint64_t warm = 0;
    s.run(*random, warm);
    s.run(*reference, warm);
    double randomMs = 0, referenceMs = 0;
    uint64_t randomAllocations = 0, referenceAllocations = 0;
    for (auto _ : state) {
        randomMs += s.run(*random, randomAllocations);
        referenceMs += s.run(*reference, referenceAllocations);
    }
    const double perCall = (static_cast<double>(randomAllocations) - static_cast<double>(referenceAllocations)) /
                           (static_cast<double>(calls) * static_cast<double>(state.iterations()));
    state.counters["ratio"] = randomMs / referenceMs;
    state.counters["target"] = 1.5;
    state.counters["allocations_per_call"] = perCall;
    if (perCall > 0) state.SkipWithError("obj.rand allocated memory");
}

void trackValueCalls(benchmark::State& state)
{
    Setup s(state.range(0));
    constexpr int calls = 10000;
    const auto loop = [](const char* call) {
        return "local v = 0 for i = 1, " + std::to_string(calls) + " do v = v + " + call + " end sink = v\n";
    };
    const auto lookup = s.effect(loop("obj.getvalue(0)"));
    const auto reference = s.effect(loop("obj.identity(i)"));
    const auto* track = static_cast<const Effect::EffectItemNumber*>(lookup->findVariable("track0"));
    uint64_t warm = 0;
    s.run(*lookup, warm);
    s.run(*reference, warm);
    double lookupMs = 0, referenceMs = 0;
    uint64_t lookupAllocations = 0, referenceAllocations = 0;
    for (auto _ : state) {
        lookupMs += s.run(*lookup, lookupAllocations);
        referenceMs += s.run(*reference, referenceAllocations);
        const auto start = Clock::now();
        double sum = 0;
        for (int i = 0; i < calls; ++i) {
            sum += track->getValue(s.ctx.valueContext());
            benchmark::DoNotOptimize(sum);
        }
        referenceMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    const double perCall = (static_cast<double>(lookupAllocations) - static_cast<double>(referenceAllocations)) /
                           (static_cast<double>(calls) * static_cast<double>(state.iterations()));
    state.counters["ratio"] = lookupMs / referenceMs;
    state.counters["target"] = 2.0;
    state.counters["allocations_per_call"] = perCall;
    if (perCall > 0) state.SkipWithError("obj.getvalue allocated memory");
}

#ifdef TORIVA_SAMPLE_SCRIPT_MODULE
// A module's function that returns its argument against the native one
// doing the same, both kept in locals so that only the calls differ.
void moduleCalls(benchmark::State& state)
{
    Setup s(state.range(0));
    auto& modules = System::acquireInstance<Plugin::ScriptModuleService>();
    modules.registerPlugin(System::String::utf8ToWide(TORIVA_SAMPLE_SCRIPT_MODULE));
    constexpr int calls = 100000;
    const auto loop = [](const char* function) {
        return std::string("local f = ") + function + " local v = 0 for i = 1, " + std::to_string(calls) +
               " do v = v + f(i) end sink = v\n";
    };
    const auto viaModule = s.effect(loop("obj.module('SampleScriptModule').identity"));
    const auto reference = s.effect(loop("obj.identity"));
    uint64_t warm = 0;
    s.run(*viaModule, warm);
    s.run(*reference, warm);
    double moduleMs = 0, referenceMs = 0;
    uint64_t moduleAllocations = 0, referenceAllocations = 0;
    for (auto _ : state) {
        moduleMs += s.run(*viaModule, moduleAllocations);
        referenceMs += s.run(*reference, referenceAllocations);
    }
    System::releaseInstance<Plugin::ScriptModuleService>();
    state.counters["ratio"] = moduleMs / referenceMs;
    state.counters["target"] = 1.5;
}
#endif

}  // namespace

#ifdef TORIVA_SAMPLE_SCRIPT_MODULE
BENCHMARK(moduleCalls)->Arg(0)->Arg(1)->ArgName("luaJIT")->Unit(benchmark::kMillisecond)->Iterations(20);
#endif
BENCHMARK(randomCalls)->Arg(0)->Arg(1)->ArgName("luaJIT")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(trackValueCalls)->Arg(0)->Arg(1)->ArgName("luaJIT")->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_MAIN();
