#include "script/LuaHost.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace {

using Plugin::LuaBase;
using Plugin::LuaModule;

std::string failureOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

int throwingNative(Lua::lua_State* L)
{
    // Argument read first, into a plain value; then C++ objects may live.
    const double n = Plugin::runState().engine->luaL_checknumber(L, 1);
    std::string built(1000, 'x');
    throw std::runtime_error("native failed " + std::to_string(static_cast<int>(n)) + built.substr(0, 0));
}

int faultingNative(Lua::lua_State*)
{
    volatile int* nothing = nullptr;
    return *nothing;
}

class LuaHostTest : public ::testing::TestWithParam<const char*> {
protected:
    std::unique_ptr<LuaBase> make()
    {
        if (std::string(GetParam()) == "lua") return std::make_unique<Plugin::LuaScript>();
        return std::make_unique<Plugin::LuaJitScript>();
    }
    void SetUp() override { engine = make(); }
    double run(const std::string& chunk, bool restricted = false)
    {
        auto instance = engine->createPlainInstance(restricted);
        return instance->executeMovement(chunk);
    }
    void defineNative(Plugin::LuaInstance& run, const char* name, Lua::lua_CFunction f)
    {
        LuaModule& m = run.getEngine();
        m.lua_pushcclosure(run.getState(), f, 0);
        m.setglobal(run.getState(), name);
    }
    std::unique_ptr<LuaBase> engine;
};

TEST_P(LuaHostTest, GlobalsPersistOnPooledStatesOnlyAndRestrictedStatesLackLibraries)
{
    EXPECT_EQ(run("kept = 41 return 1"), 1.0);
    EXPECT_EQ(run("return kept + 1"), 42.0);
    EXPECT_EQ(run("return (io and 1 or 0) + (os and 2 or 0) + (package and 4 or 0)"), 7.0);
    EXPECT_EQ(run("return (io and 1 or 0) + (os and 2 or 0) + (package and 4 or 0) + (debug and 8 or 0)", true), 0.0);
    EXPECT_EQ(run("return (kept or 0) + string.len('abc') + math.floor(table.getn({1,2}))", true), 5.0);
    // The API arrays are registered on both kinds of state.
    EXPECT_EQ(run("return (type(obj.draw) == 'function' and 1 or 0) + (type(RGB) == 'function' and 2 or 0)", true),
              3.0);
    EXPECT_EQ(engine->getStatesMade(), 1u);
    EXPECT_EQ(engine->getDepth(), 0);
}

TEST_P(LuaHostTest, FourNestedRunsSucceedAndTheFifthIsRefused)
{
    std::vector<std::unique_ptr<Plugin::LuaInstance>> runs;
    for (int i = 0; i < 4; ++i) runs.push_back(engine->createPlainInstance());
    EXPECT_EQ(engine->getDepth(), 4);
    EXPECT_NE(failureOf([&] { engine->createPlainInstance(); }).find("lua recursive call limit exceeded."),
              std::string::npos);
    EXPECT_EQ(runs[3]->executeMovement("return 4"), 4.0);
    EXPECT_EQ(Plugin::runState().instance, runs[3].get());
    while (!runs.empty()) runs.pop_back();
    EXPECT_EQ(Plugin::runState().instance, nullptr);
    EXPECT_EQ(engine->getDepth(), 0);
    EXPECT_EQ(engine->getPoolSize(), 4u);
}

TEST_P(LuaHostTest, ScriptFailuresBecomeExceptionsWithTheirText)
{
    EXPECT_NE(failureOf([&] { run("error('plain text')"); }).find("plain text"), std::string::npos);
    EXPECT_EQ(failureOf([&] { run("error({})"); }), "(error object is a table value)");
    EXPECT_EQ(failureOf([&] { run("error()"); }), "(error object is a nil value)");
    EXPECT_NE(failureOf([&] { run("return obj.draw()"); }).find("not effect script."), std::string::npos);
    EXPECT_NE(failureOf([&] { run("return ("); }).find("unexpected symbol"), std::string::npos);
    // The state stays usable after every failure.
    EXPECT_EQ(run("return 3"), 3.0);
    EXPECT_EQ(engine->getStatesMade(), 1u);
}

TEST_P(LuaHostTest, NativeExceptionsAndArgumentErrorsAreRaisedAsLuaErrors)
{
    auto instance = engine->createPlainInstance();
    defineNative(*instance, "thrower", Plugin::native<throwingNative>);
    EXPECT_NE(failureOf([&] { instance->executeMovement("return thrower(7)"); }).find("native failed 7"),
              std::string::npos);
    EXPECT_NE(failureOf([&] { instance->executeMovement("return thrower('x')"); }).find("number expected"),
              std::string::npos);
    // A Lua-side catch sees the text too.
    EXPECT_EQ(instance->executeMovement("local ok, e = pcall(thrower, 3) return ok and 0 or #e"),
              static_cast<double>(std::string("native failed 3").size()));
}

TEST_P(LuaHostTest, AFaultInsideTheCallIsReportedAndItsStateRemade)
{
    {
        auto instance = engine->createPlainInstance();
        defineNative(*instance, "crash", faultingNative);
        const std::string text = failureOf([&] { instance->executeMovement("return crash()"); });
        EXPECT_NE(text.find("lua.pcall"), std::string::npos) << text;
        EXPECT_NE(text.find("Plugin::LuaInstance::executeMovement"), std::string::npos) << text;
    }
    EXPECT_EQ(engine->getDepth(), 0);
    EXPECT_EQ(run("return 5"), 5.0);
    EXPECT_EQ(engine->getStatesMade(), 2u);
}

TEST_P(LuaHostTest, ARepeatedChunkRunsAgainAfterEvictionAndAFault)
{
    const auto effectRun = [&](const std::string& text) { engine->createPlainInstance()->executeEffect(text); };
    const std::string count = "n = (n or 0) + 1";
    for (int i = 0; i < 3; ++i) effectRun(count);
    EXPECT_EQ(run("return n"), 3.0);
    // More other texts than the state keeps push the first one out.
    for (int i = 0; i <= LuaBase::chunkSlots; ++i) effectRun("m = " + std::to_string(i));
    EXPECT_EQ(run("return m"), static_cast<double>(LuaBase::chunkSlots));
    effectRun(count);
    EXPECT_EQ(run("return n"), 4.0);
    // A state remade after a fault compiles what the old one had kept.
    {
        auto instance = engine->createPlainInstance();
        defineNative(*instance, "crash", faultingNative);
        EXPECT_NE(failureOf([&] { instance->executeEffect("crash()"); }).find("lua.pcall"), std::string::npos);
    }
    effectRun(count);
    EXPECT_EQ(run("return n"), 1.0);
}

TEST_P(LuaHostTest, BothEnginesRunOnTwoThreadsAtOnce)
{
    Plugin::LuaScript lua;
    Plugin::LuaJitScript jit;
    double sums[2] = {0, 0};
    auto work = [](LuaBase* e, double* sum) {
        for (int i = 0; i < 200; ++i)
            *sum += e->createPlainInstance()->executeMovement("local s = 0 for i = 1, 100 do s = s + i end return s");
    };
    std::thread a(work, &lua, &sums[0]);
    std::thread b(work, &jit, &sums[1]);
    // And nested across engines on this thread meanwhile.
    auto outer = engine->createPlainInstance();
    LuaBase& other = std::string(GetParam()) == "lua" ? static_cast<LuaBase&>(jit) : lua;
    EXPECT_EQ(other.createPlainInstance()->executeMovement("return 2"), 2.0);
    EXPECT_EQ(outer->executeMovement("return 1"), 1.0);
    a.join();
    b.join();
    EXPECT_EQ(sums[0], 200 * 5050.0);
    EXPECT_EQ(sums[1], 200 * 5050.0);
}

INSTANTIATE_TEST_SUITE_P(Engines, LuaHostTest, ::testing::Values("lua", "luaJIT"));

TEST(LuaModuleTest, AMissingLibraryOrEntryPointFailsAndALaterLoadRetries)
{
    LuaBase missing(L"none", "none", "libtoriva-no-such-lua.so", 0);
    EXPECT_NE(failureOf([&] { missing.createPlainInstance(); }).find("LoadLibrary() failed."), std::string::npos);
    LuaBase incomplete(L"libm", "libm", "libm.so.6", 0);
    const std::string text = failureOf([&] { incomplete.createPlainInstance(); });
    EXPECT_NE(text.find("GetProcAddress() failed."), std::string::npos) << text;
    EXPECT_NE(text.find("luaL_checknumber"), std::string::npos) << text;
    EXPECT_FALSE(incomplete.isLoaded());
    EXPECT_EQ(incomplete.getDepth(), 0);

    LuaModule module;
    EXPECT_THROW(module.loadModule("libm.so.6"), std::exception);
    module.loadModule("liblua5.1.so.0");
    EXPECT_TRUE(module.isLoaded());
    EXPECT_NE(module.lua_call, nullptr);
}

TEST(ScriptServiceTest, FindsBothEnginesAndLuaJitByDefault)
{
    Plugin::ScriptService service;
    EXPECT_EQ(service.findScriptPlugin()->key, "luaJIT");
    EXPECT_EQ(service.findScriptPlugin(std::string("lua"))->name, L"Lua5.1.4");
    EXPECT_NE(failureOf([&] { service.findScriptPlugin(std::string("python")); }).find("not found script plugin."),
              std::string::npos);
}

TEST(ScriptErrorReportTest, ShowsTheLinesAroundTheFailingOne)
{
    const std::string chunk = "a\nb\r\nc\nd\ne\nf\ng";
    struct Case {
        const char* message;
        const char* report;
    } cases[] = {
        {"[string \"a...\"]:5: boom", "boom\r\n> d\r\n> e\r\n> f"},
        {"[string \"[x]\"]:1: one", "one\r\n> a\r\n> b\r\n> c"},
        {"[string \"a\"]:2: two", "two\r\n> a\r\n> b\r\n> c"},
        {"[string \"a\"]:7: last", "last\r\n> f\r\n> g"},
        {"no brackets at all", "no brackets at all"},
        {"[string \"a\"]: no digits", "[string \"a\"]: no digits"},
        {"[string \"a\"]:3:", "[string \"a\"]:3:"},
    };
    for (const auto& c : cases) EXPECT_EQ(Plugin::scriptErrorReport(c.message, chunk), c.report) << c.message;
}

}  // namespace
