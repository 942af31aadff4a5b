// A script effect's run on the host against the bare work it wraps: compiling
// and calling the same chunk on a state of the same engine.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "effect/ScriptEffect.h"
#include "render/ObjectContext.h"
#include "script/LuaHost.h"
#include "script/ScriptEffects.h"

namespace {

const char* const header = "--value@a:a,1\n--value@b:b,2\n--value@c:c,3\n";
const char* const body = "obj.x = a + b + c\n";

std::shared_ptr<Plugin::LuaBase> engineOf(int64_t which)
{
    if (which == 0) return std::make_shared<Plugin::LuaScript>();
    return std::make_shared<Plugin::LuaJitScript>();
}

void effectRun(benchmark::State& state)
{
    const auto engine = engineOf(state.range(0));
    Effect::ScriptEffect::setConstructors(Script::scriptEffectConstructors());
    Effect::ScriptEffect::setEngineFinder([&](const std::wstring&) { return engine; });
    auto effect = Effect::ScriptEffect::construct(Effect::scriptFilterClass.className, L"Bench");
    effect->setScript({L"Bench", std::string(header) + body}, L"/scripts", L"", nullptr, nullptr);
    Render::ObjectContext ctx;
    effect->filterVideo(ctx, nullptr);
    const size_t made = engine->getStatesMade();
    for (auto _ : state) {
        auto image = effect->filterVideo(ctx, nullptr);
        benchmark::DoNotOptimize(image);
    }
    state.counters["states_made_after_first"] = static_cast<double>(engine->getStatesMade() - made);
    Effect::ScriptEffect::setEngineFinder({});
}

void bareRun(benchmark::State& state)
{
    const auto engine = engineOf(state.range(0));
    engine->loadModule(engine->libraryFile);
    Lua::lua_State* L = engine->luaL_newstate();
    engine->luaL_openlibs(L);
    engine->lua_createtable(L, 0, 0);
    engine->setglobal(L, "obj");
    const std::string chunk = std::string("local a=1;local b=2;local c=3;") + header + body;
    for (auto _ : state) {
        engine->lua_settop(L, 0);
        if (engine->luaL_loadstring(L, chunk.c_str()) != 0 || engine->lua_pcall(L, 0, 0, 0) != 0)
            state.SkipWithError("chunk failed");
    }
    engine->lua_close(L);
}

}  // namespace

BENCHMARK(effectRun)->Arg(0)->Arg(1)->ArgName("luaJIT");
BENCHMARK(bareRun)->Arg(0)->Arg(1)->ArgName("luaJIT");
BENCHMARK_MAIN();
