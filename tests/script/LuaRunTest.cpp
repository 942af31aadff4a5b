// Script effects and movements run on both real engines.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>

#include "effect/EffectItemNumber.h"
#include "effect/EffectItemText.h"
#include "effect/EffectService.h"
#include "effect/ScriptEffect.h"
#include "effect/ScriptMovement.h"
#include "render/ObjectContext.h"
#include "script/LuaHost.h"
#include "script/ScriptEffects.h"
#include "tests/effect/RegistryFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace Effect;

bool logged(const TestSupport::LogCapture& log, const std::string& type, const std::string& place,
            const std::string& fragment)
{
    for (const auto& line : log.lines)
        if (line.type == type && line.place == place && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

class LuaRunTest : public RegistryTest::RegistryFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        engine = service.findScriptPlugin(std::string(GetParam()));
        ScriptEffect::setConstructors(Script::scriptEffectConstructors());
        ScriptEffect::setEngineFinder([this](const std::wstring& key) {
            return std::static_pointer_cast<ScriptEffectEngine>(service.findScriptPlugin(key));
        });
    }
    void TearDown() override
    {
        ScriptEffect::setEngineFinder({});
        ScriptEffect::setConstructors(ScriptEffect::defaultConstructors());
    }
    std::shared_ptr<ScriptEffect> filter(const std::string& script)
    {
        auto effect = ScriptEffect::construct(scriptFilterClass.className, L"Probe");
        const std::string header = "--script:" + std::string(GetParam()) + "\n";
        effect->setScript({L"Probe", header + script}, L"/scripts/here", L"", nullptr, nullptr);
        return effect;
    }
    // What the engine's first pooled state holds in a global.
    double global(const char* name)
    {
        auto& lua = static_cast<Plugin::LuaBase&>(*engine);
        return lua.createPlainInstance()->executeMovement(std::string("return ") + name);
    }
    // Number items take their default movement from the registry.
    EffectService effects;
    Plugin::ScriptService service;
    std::shared_ptr<Plugin::ScriptPlugin> engine;
    Render::ObjectContext ctx;
};

TEST_P(LuaRunTest, ParametersReachTheScriptAsLocalsAndFieldsUnderACommaLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    TestSupport::LogCapture log;
    const auto effect = filter(
        "--track0:size,0,100,12.5\n"
        "--track@speed:speed,0,100,10\n"
        "--text@msg:msg,a\"b\\nc\\\\d\n"
        "result = obj.track0 + speed * 2 + #msg\n"
        "quoted = (msg == 'a\"b\\nc\\\\\\\\d') and 1 or 0\n"
        "path = (package.path == '/scripts/here/?.lua' and package.cpath == '/scripts/here/?.so') and 1 or 0\n");
    effect->filterVideo(ctx, nullptr);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(log.count("WARN"), 0u) << (comma ? "comma locale: " : "C locale: ")
                                     << (log.lines.empty() ? "" : log.lines.front().text);
    EXPECT_EQ(global("result"), 12.5 + 20 + 8);
    EXPECT_EQ(global("quoted"), 1.0);
    EXPECT_EQ(global("path"), 1.0);
}

TEST_P(LuaRunTest, ARunAfterAParameterChangedSeesTheNewValue)
{
    const auto effect = filter("--track@speed:speed,0,100,10\nresult = speed\n");
    auto* speed = dynamic_cast<EffectItemNumber*>(effect->findVariable("@local speed"));
    ASSERT_NE(speed, nullptr);
    for (double value : {10.0, 25.0, 10.0}) {
        speed->setValue(value, 0);
        effect->filterVideo(ctx, nullptr);
        EXPECT_EQ(global("result"), value);
    }
}

TEST_P(LuaRunTest, ZoomAndAspectWrittenByTheScriptChangeTheScales)
{
    struct Case {
        const char* script;
        float sx, sy, sz;
        float wantX, wantY, wantZ;
    } cases[] = {
        {"obj.zoom = 2", 1, 0.5f, 1, 2, 1, 2},
        {"obj.aspect = 0.5", 2, 2, 2, 1, 2, 2},
        {"obj.aspect = -0.5", 2, 2, 2, 2, 1, 2},
        {"obj.ox = obj.ox + 5", 1, 1, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        ctx.view = Render::OutputView{};
        ctx.view.sx = c.sx;
        ctx.view.sy = c.sy;
        ctx.view.sz = c.sz;
        filter(c.script)->filterVideo(ctx, nullptr);
        EXPECT_FLOAT_EQ(ctx.view.sx, c.wantX) << c.script;
        EXPECT_FLOAT_EQ(ctx.view.sy, c.wantY) << c.script;
        EXPECT_FLOAT_EQ(ctx.view.sz, c.wantZ) << c.script;
    }
    EXPECT_FLOAT_EQ(ctx.view.x, 5);
}

TEST_P(LuaRunTest, AFailingFilterLogsTheExcerptAndTheWarning)
{
    TestSupport::LogCapture log;
    filter("a = 1\nb = 2\nc = 3\nd = = 4\ne = 5\nf = 6\n")->filterVideo(ctx, nullptr);
    EXPECT_EQ(log.count("SCRIPT"), 1u);
    EXPECT_EQ(log.count("WARN"), 1u);
    // The header line is line 1 of the chunk, so the bad line is 5.
    EXPECT_TRUE(logged(log, "SCRIPT", "Probe", "\r\n> c = 3\r\n> d = = 4\r\n> e = 5"));
    EXPECT_TRUE(logged(log, "WARN", "Effect::ScriptFilter::filterVideo", "script exception: "));
    // A replaced obj is refused at the next run, with a message.
    TestSupport::LogCapture second;
    filter("obj = 1")->filterVideo(ctx, nullptr);
    filter("x = 1")->filterVideo(ctx, nullptr);
    EXPECT_TRUE(logged(second, "WARN", "Effect::ScriptFilter::filterVideo", "obj table not defined"));
    filter("obj = {}")->filterVideo(ctx, nullptr);
}

TEST_P(LuaRunTest, MovementsRunBesideEffectsAndFailToZero)
{
    ScriptMovement::setEngineFinder([this](const std::wstring& key) {
        return std::static_pointer_cast<MovementScriptEngine>(service.findScriptPlugin(key));
    });
    ScriptMovement movement(L"Move", L"", "--script:" + std::string(GetParam()) + "\nreturn 7 * 6");
    movement.makeScriptParams(nullptr, L"luaJIT");
    EXPECT_EQ(movement.getEngine(), std::static_pointer_cast<MovementScriptEngine>(engine));
    const auto owner = filter("");
    EffectItemNumber number(*owner, L"n", 0, -100, 100, 1);
    EXPECT_EQ(movement.getValue(number, {}, {}), 42.0);
    TestSupport::LogCapture log;
    ScriptMovement broken(L"Broken", L"", "--script:" + std::string(GetParam()) + "\nreturn nil + 1");
    broken.makeScriptParams(nullptr, L"luaJIT");
    EXPECT_EQ(broken.getValue(number, {}, {}), 0.0);
    EXPECT_TRUE(logged(log, "WARN", "Effect::ScriptMovement::getValue", "script exception: "));
    ScriptMovement::setEngineFinder({});
}

TEST_P(LuaRunTest, ScriptControlRunsOnAPrivateStateWithoutSystemLibraries)
{
    // "スクリプト制御" always takes the default engine.
    ScriptEffect::setEngineFinder(
        [this](const std::wstring&) { return std::static_pointer_cast<ScriptEffectEngine>(engine); });
    Effect::ScriptEdit edit;
    auto* text = dynamic_cast<EffectItemText*>(edit.findItem(L"スクリプト"));
    ASSERT_NE(text, nullptr);
    TestSupport::LogCapture log;
    text->text = L"leaked = 1\nassert(io == nil and os == nil and package == nil and debug == nil)\nobj.ox = 3";
    EXPECT_EQ(edit.filterVideo(ctx, nullptr), nullptr);
    EXPECT_EQ(log.count("WARN"), 0u) << (log.lines.empty() ? "" : log.lines.front().text);
    EXPECT_FLOAT_EQ(ctx.view.x, 3);
    text->text = L"assert(leaked == nil, 'a global survived')";
    edit.filterVideo(ctx, nullptr);
    EXPECT_EQ(log.count("WARN"), 0u) << (log.lines.empty() ? "" : log.lines.back().text);
    text->text = L"error('stop')";
    edit.filterVideo(ctx, nullptr);
    EXPECT_TRUE(logged(log, "WARN", "Effect::ScriptEdit::filterVideo", "stop"));
    EXPECT_EQ(static_cast<Plugin::LuaBase&>(*engine).getPoolSize(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Engines, LuaRunTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
