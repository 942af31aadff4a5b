#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "effect/ScriptEffect.h"
#include "media/ResourceBuffer.h"
#include "render/ObjectContext.h"
#include "script/ScriptEffects.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace Effect;

class CountingEngine : public ScriptEffectEngine {
public:
    std::unique_ptr<Media::ResourceBuffer> runInput(ScriptEffect&, Render::ObjectContext&) noexcept override
    {
        ++inputs;
        return nullptr;
    }
    void runFilter(ScriptEffect&, Render::ObjectContext&, std::unique_ptr<Media::ResourceBuffer>&) override
    {
        ++filters;
        if (fail) throw std::runtime_error("bad script");
    }
    void runControl(ScriptEffect&, Render::ObjectContext&) override { ++controls; }
    int inputs = 0, filters = 0, controls = 0;
    bool fail = false;
};

std::shared_ptr<ScriptEffect> make(const char* className, const char* script)
{
    ScriptEffect::setConstructors(Script::scriptEffectConstructors());
    auto effect = ScriptEffect::construct(className, L"Probe");
    effect->setScript({L"Probe", script}, L"", L"", nullptr, nullptr);
    return effect;
}

// Without an engine each render call says so on the script log and passes
// its input on; a source gives nothing.
TEST(ScriptEffects, WithoutAnEngineTheInputPassesOn)
{
    ScriptEffect::setEngineFinder({});
    TestSupport::LogCapture log;
    Render::ObjectContext ctx;
    const auto filter = make(scriptFilterClass.className, "");
    EXPECT_EQ(filter->filterVideo(ctx, nullptr), nullptr);
    const auto source = make(scriptInputClass.className, "");
    EXPECT_EQ(source->inputVideo(ctx), nullptr);
    make(sceneChangeScriptClass.className, "")->controlVideo(ctx);
    EXPECT_EQ(log.count("SCRIPT"), 3u);
    EXPECT_TRUE(log.contains("SCRIPT", "Probe", "script exception: script engine not available."));
    ScriptEffect::setConstructors(ScriptEffect::defaultConstructors());
}

TEST(ScriptEffects, TheChosenEngineRunsEachCall)
{
    auto engine = std::make_shared<CountingEngine>();
    std::wstring asked;
    ScriptEffect::setEngineFinder([&](const std::wstring& key) -> std::shared_ptr<ScriptEffectEngine> {
        asked = key;
        if (key != L"lua" && key != L"luaJIT") throw std::runtime_error("not found script plugin.");
        return engine;
    });
    Render::ObjectContext ctx;
    const auto filter = make(scriptFilterClass.className, "--script:lua\n");
    EXPECT_EQ(asked, L"lua");
    filter->filterVideo(ctx, nullptr);
    EXPECT_EQ(engine->filters, 1);
    make(cameraScriptClass.className, "")->filterVideo(ctx, nullptr);
    EXPECT_EQ(asked, L"luaJIT");
    make(scriptInputClass.className, "")->inputVideo(ctx);
    EXPECT_EQ(engine->inputs, 1);
    // A failing run is logged and the input still passes on.
    engine->fail = true;
    TestSupport::LogCapture log;
    EXPECT_EQ(filter->filterVideo(ctx, nullptr), nullptr);
    EXPECT_TRUE(log.contains("SCRIPT", "Probe", "script exception: bad script"));
    // An unknown key is a header warning; the default engine is taken.
    const auto unknown = make(scriptFilterClass.className, "--script:nope\n");
    EXPECT_EQ(unknown->getCommonResource()->engine, engine);
    ScriptEffect::setEngineFinder({});
    ScriptEffect::setConstructors(ScriptEffect::defaultConstructors());
}

}  // namespace
