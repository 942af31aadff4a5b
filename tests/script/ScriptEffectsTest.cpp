#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <stdexcept>

#include "edit/Object.h"
#include "effect/EffectItemText.h"
#include "effect/ScriptEffect.h"
#include "media/ResourceBuffer.h"
#include "render/AnchorEvent.h"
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

// Without an engine each render call logs a warning at its place; the source
// and filters give no image.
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
    EXPECT_TRUE(
        log.contains("WARN", "Effect::ScriptFilter::filterVideo", "script exception: script engine not available."));
    EXPECT_TRUE(
        log.contains("WARN", "Effect::ScriptInput::inputVideo", "script exception: script engine not available."));
    EXPECT_TRUE(log.contains("WARN", "Effect::SceneChangeScript::controlVideo", "no before frame buffer"));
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
    make(cameraScriptClass.className, "")->preLoadVideo(ctx);
    EXPECT_EQ(asked, L"luaJIT");
    make(scriptInputClass.className, "")->inputVideo(ctx);
    EXPECT_EQ(engine->inputs, 1);
    // A failing run is logged and releases the input.
    engine->fail = true;
    TestSupport::LogCapture log;
    EXPECT_EQ(filter->filterVideo(ctx, nullptr), nullptr);
    EXPECT_TRUE(log.contains("WARN", "Effect::ScriptFilter::filterVideo", "script exception: bad script"));
    // An unknown key is a header warning; the default engine is taken.
    const auto unknown = make(scriptFilterClass.className, "--script:nope\n");
    EXPECT_EQ(unknown->getCommonResource()->engine, engine);
    ScriptEffect::setEngineFinder({});
    ScriptEffect::setConstructors(ScriptEffect::defaultConstructors());
}

TEST(ScriptEffects, ADroppedFileGoesToTheFirstFileParameter)
{
    std::wstring shown;
    Script::setFileTooltipHook([&](const std::wstring& path) { shown = path; });
    for (const char* className : {scriptInputClass.className, scriptFilterClass.className, cameraScriptClass.className,
                                  sceneChangeScriptClass.className}) {
        const auto with = make(className, "--file:\n");
        EXPECT_TRUE(with->isDropFileSupported(L"/a.png")) << className;
        EffectBase::NotifyParam drop;
        drop.code = 2;
        drop.path = L"/media/a.png";
        EXPECT_TRUE(with->command(drop));
        EffectBase::NotifyParam info;
        info.code = 100;
        EXPECT_TRUE(with->command(info));
        EXPECT_EQ(shown, L"/media/a.png") << className;

        const auto without = make(className, "--check0:a,1\n");
        EXPECT_FALSE(without->isDropFileSupported(L"/a.png")) << className;
        EXPECT_FALSE(without->command(drop)) << className;
    }
    Script::setFileTooltipHook({});
    ScriptEffect::setConstructors(ScriptEffect::defaultConstructors());
}

TEST(ScriptEffects, DraggingAnAnchorMovesItsPointInTheLuaTable)
{
    const auto effect = make(scriptFilterClass.className, "--value@pos:pos,{0,0,100,100}\n");
    auto* table = dynamic_cast<EffectItemString*>(effect->findVariable("@local pos"));
    ASSERT_NE(table, nullptr);
    table->type = 101;  // a Lua table parameter
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct Case {
        const wchar_t* before;
        int32_t dimensions, points, index;
        bool moved;
        const wchar_t* after;
    } cases[] = {
        {L"0,0,100,100", 2, 2, 1, true, L"0.00,0.00,110.00,105.00"},
        {L"1.5,2", 2, 2, 0, true, L"11.50,7.00,0.00,0.00"},
        {L"1,2,x,4", 2, 2, 1, true, L"1.00,2.00,10.00,5.00"},
        {L"1,2,3,4,5,6", 3, 2, 1, true, L"1.00,2.00,3.00,14.00,10.00,8.00"},
        {L"0,0", 2, 1, 1, false, L"0,0"},
    };
    for (const auto& c : cases) {
        table->text = c.before;
        Script::AnchorDrag drag;
        drag.target = "pos";
        drag.dimensions = c.dimensions;
        drag.points = c.points;
        drag.index = c.index;
        drag.delta[0] = 10;
        drag.delta[1] = 5;
        drag.delta[2] = 2;
        EXPECT_EQ(Script::dragScriptAnchor(*effect, drag), c.moved) << c.before;
        EXPECT_EQ(table->text, c.after) << c.before;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    // A "track" drag on a script without track parameters moves nothing.
    Script::AnchorDrag track;
    track.target = "track";
    EXPECT_FALSE(Script::dragScriptAnchor(*effect, track));
    Script::AnchorDrag missing;
    missing.target = "nothing";
    EXPECT_FALSE(Script::dragScriptAnchor(*effect, missing));
    ScriptEffect::setConstructors(ScriptEffect::defaultConstructors());
}

TEST(ScriptEffects, AnAnchorEventOfASetAnchorPointDragsItFromWhereTheGestureBegan)
{
    const auto effect = make(scriptFilterClass.className, "--value@pos:pos,{0,0,100,100}\n");
    auto* table = dynamic_cast<EffectItemString*>(effect->findVariable("@local pos"));
    ASSERT_NE(table, nullptr);
    table->type = 101;
    table->text = L"0,0,100,100";
    // As obj.setanchor leaves point 1 of two 2-D points: its name, the value
    // count, the point and the object-to-screen matrix (here one unit a pixel).
    struct Screen : Anchor::AnchorControl {
        Anchor::VideoRect getVideoRect() const override { return {0, 0, 2, 2}; }
        const Anchor::AnchorList& getAnchorList() const override { return list; }
        std::span<const Anchor::SnapPoint> getSnapPoints() const override { return {}; }
        Anchor::AnchorList list;
    } screen;
    Anchor::AnchorEvent e;
    e.control = &screen;
    e.object = std::make_shared<Edit::Object>(0, 0, 10);
    e.code = Anchor::AnchorEvent::codeDrag;
    e.index = 1;
    e.flags = 0x800000;
    e.label = "pos";
    e.tag = 4;
    e.matrix = Platform::Math::Matrix4::identity();
    e.data0 = e.data1 = {100, 100, 0, 1};
    e.lastX = 10;
    e.lastY = -5;
    EXPECT_TRUE(effect->anchorEvent(e));
    EXPECT_EQ(table->text, L"0.00,0.00,110.00,105.00");
    e.lastX = 12;  // the next step adds what changed since
    EXPECT_TRUE(effect->anchorEvent(e));
    EXPECT_EQ(table->text, L"0.00,0.00,112.00,105.00");
    e.code = Anchor::AnchorEvent::codeClick;
    EXPECT_FALSE(effect->anchorEvent(e));
    ScriptEffect::setConstructors(ScriptEffect::defaultConstructors());
}

TEST(ScriptEffects, SceneChangeProgressAndItsBeforeFrame)
{
    Render::ObjectContext ctx;
    ctx.object = std::make_shared<Edit::Object>(0, 10, 19);
    const std::pair<int32_t, float> cases[] = {{10, 0.1f}, {14, 0.5f}, {19, 1.0f}, {5, 0.0f}, {40, 1.0f}};
    for (const auto& [frame, progress] : cases) {
        ctx.frame = frame;
        EXPECT_FLOAT_EQ(Script::sceneChangeProgress(ctx), progress) << frame;
    }
    // A pre-input of another kind than the before-frame is refused.
    struct Other : Render::PreInputBuffer {};
    ctx.preInput = std::make_shared<Other>();
    TestSupport::LogCapture log;
    make(sceneChangeScriptClass.className, "")->controlVideo(ctx);
    EXPECT_TRUE(log.contains("WARN", "Effect::SceneChangeScript::controlVideo", "invalid before frame buffer"));
    ScriptEffect::setConstructors(ScriptEffect::defaultConstructors());
}

}  // namespace
