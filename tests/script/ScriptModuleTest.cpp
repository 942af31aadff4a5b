// Script modules called from scripts on both engines: a module built
// against the plug-in interface only, loaded as the module service loads
// module files.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorDialog.h"
#include "core/FileName.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "effect/ScriptEffect.h"
#include "plugin/ModuleService.h"
#include "plugin/ScriptModuleService.h"
#include "render/ObjectContext.h"
#include "script/LuaHost.h"
#include "script/ScriptEffects.h"
#include "tests/effect/RegistryFixture.h"
#include "tests/script/ScriptResults.h"

namespace {

using ScriptTest::Case;

class ScriptModuleTest : public RegistryTest::RegistryFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        engine = service.findScriptPlugin(std::string(GetParam()));
        Effect::ScriptEffect::setConstructors(Script::scriptEffectConstructors());
        Effect::ScriptEffect::setEngineFinder([this](const std::wstring& key) {
            return std::static_pointer_cast<Effect::ScriptEffectEngine>(service.findScriptPlugin(key));
        });
        auto& modules = System::acquireInstance<Plugin::ScriptModuleService>();
        modules.registerPlugin(System::String::utf8ToWide(TORIVA_SAMPLE_SCRIPT_MODULE));
        effect = Effect::ScriptEffect::construct(Effect::scriptFilterClass.className, L"Probe");
        effect->setScript({L"Probe", "--script:" + std::string(GetParam()) + "\n"}, L"", L"", nullptr, nullptr);
    }
    void TearDown() override
    {
        effect.reset();
        System::releaseInstance<Plugin::ScriptModuleService>();
        Effect::ScriptEffect::setEngineFinder({});
        Effect::ScriptEffect::setConstructors(Effect::ScriptEffect::defaultConstructors());
    }
    std::string results(const std::string& expression)
    {
        effect->setScriptText({L"Probe", "--script:" + std::string(GetParam()) + "\n" + ScriptTest::joinResults +
                                             "m = obj.module('SampleScriptModule')\nout = join(" + expression + ")\n"});
        TestSupport::LogCapture log;
        effect->filterVideo(ctx, nullptr);
        for (const auto& line : log.lines)
            if (line.type == "WARN") return "error: " + line.text;
        return ScriptTest::listText(ScriptTest::globalText(*engine, "out"));
    }

    Plugin::ScriptService service;
    std::shared_ptr<Plugin::ScriptPlugin> engine;
    std::shared_ptr<Effect::ScriptEffect> effect;
    Render::ObjectContext ctx;
};

TEST_P(ScriptModuleTest, ModuleFunctionsReadArgumentsAndPushResults)
{
    ASSERT_NE(System::getInstance<Plugin::ScriptModuleService>()->find(L"SampleScriptModule"), nullptr);
    const Case cases[] = {
        {"(function() local keys = {} for k in pairs(m) do keys[#keys + 1] = k end table.sort(keys) "
         "return table.concat(keys, ';') end)()",
         "crash;data;echo;fails;identity;makeTables;many;readData;tables"},
        // Three arguments: index 3 and -1 read as nothing.
        {"m.echo('txt', 2.5, true)", "3,0,2.5,txt,true,false"},
        {"m.echo(12)", "1,0,0,12,false,false"},
        {"m.tables({a = 7, b = 0.25, s = 'w'}, {4, 5.5, 'z'})", "7,0.25,w,3,4,5.5,z,0"},
        {"(function() local a, b, c, d, e, f = m.makeTables() return a.x + a.y, b.y, c.x .. c.y, #d, e[2], f[1] end)()",
         "3,1.5,pq,0,1.5,p"},
        {"m.readData(m.data()), m.readData(5)", "42,-1"},
        {"m.identity(-3.5)", "-3.5"},
        // An error discards what the module pushed.
        {"m.fails()", "error: module says no"},
        {"m.many()", "error: too many module results"},
        {"obj.module('nothing')", "error: module not found"},
        {"obj.module()", "error: bad argument #1"},
    };
    for (const Case& c : cases) ScriptTest::expectResult(results(c.expression), c);
}

TEST_P(ScriptModuleTest, AModuleThatCrashesEndsTheRunAndTheEngineGoesOn)
{
    const std::string failed = results("m.crash()");
    EXPECT_NE(failed.find("structured exception"), std::string::npos) << failed;
    EXPECT_EQ(results("m.identity(2)"), "2");
}

TEST_P(ScriptModuleTest, AModuleGivesTheSameFunctionsEveryTimeAndCallsThemOnEveryEngine)
{
    EXPECT_EQ(results("obj.module('SampleScriptModule').identity == m.identity, m.identity(1)"), "true,1");
    // More engines than the bridges that need no lookup serve: the later
    // ones are called through the closure's upvalue, with the same results.
    std::vector<std::shared_ptr<Plugin::LuaBase>> engines;
    for (int i = 0; i < 40; ++i) {
        std::shared_ptr<Plugin::LuaBase> other;
        if (std::string(GetParam()) == "lua")
            other = std::make_shared<Plugin::LuaScript>();
        else
            other = std::make_shared<Plugin::LuaJitScript>();
        engines.push_back(other);
        other->createPlainInstance()->executeEffect(
            std::string(ScriptTest::joinResults) + "local m = obj.module('SampleScriptModule') out = join(m.identity(" +
            std::to_string(i) + "), m.echo('x'))\n");
        EXPECT_EQ(ScriptTest::listText(ScriptTest::globalText(*other, "out")),
                  std::to_string(i) + ",1,0,0,x,false,false")
            << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ScriptModuleTest, ::testing::Values("lua", "luaJIT"));

TEST(ScriptModuleFiles, TrustedFilesOfTheScriptFolderAndOneLevelBelowLoadFirstComeFirstKept)
{
    namespace fs = std::filesystem;
    const fs::path root(System::FileName::toNative(System::FileName::expanded(L"%Script%")));
    fs::create_directories(root / "sub" / "deeper");
    const fs::path module(TORIVA_SAMPLE_SCRIPT_MODULE);
    for (const fs::path& target : {root / "Root.mod2", root / "sub" / "Root.mod2", root / "sub" / "Inner.mod2",
                                   root / "sub" / "deeper" / "Deep.mod2"})
        fs::copy_file(module, target, fs::copy_options::overwrite_existing);
    std::vector<std::wstring> asked;
    Plugin::ModuleService::setQuestion([&](const std::wstring& key, bool) {
        asked.push_back(key);
        return true;
    });
    std::vector<std::wstring> boxes;
    System::ErrorDialog::setErrorHandler([&](const std::wstring& text) { boxes.push_back(text); });
    System::acquireInstance<Plugin::ModuleService>();
    {
        const auto& modules = System::acquireInstance<Plugin::ScriptModuleService>();
        EXPECT_NE(modules.find(L"Root"), nullptr);
        EXPECT_NE(modules.find(L"Inner"), nullptr);
        EXPECT_EQ(modules.find(L"Deep"), nullptr);
        EXPECT_EQ(modules.modules.size(), 2u);
        EXPECT_EQ(modules.find(L"Root")->functions.size(), 9u);
        EXPECT_EQ(modules.find(L"Root")->information, L"Sample script module");
    }
    // Trusted under the file name, and under the folder's name below it.
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"Root.mod2", L"sub\\Inner.mod2", L"sub\\Root.mod2"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Failed to register script module. [Root]\n\nDuplicate effects with the same key exist.");
    System::ErrorDialog::setErrorHandler({});
    System::releaseInstance<Plugin::ScriptModuleService>();
    System::releaseInstance<Plugin::ModuleService>();
    Plugin::ModuleService::setQuestion({});
    fs::remove_all(root);
}

}  // namespace
