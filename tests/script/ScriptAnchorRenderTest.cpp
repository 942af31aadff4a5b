// A script's anchors through the real render walk: a preview of the focus
// object carries them where the object draws; an export carries none.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/Sync.h"
#include "effect/ScriptEffect.h"
#include "render/AnchorList.h"
#include "script/LuaHost.h"
#include "script/ScriptEffects.h"
#include "tests/render/RenderFixture.h"

namespace {

class ScriptAnchorRender : public RenderTest::RenderFixture {
protected:
    ScriptAnchorRender()
    {
        Effect::ScriptEffect::setConstructors(Script::scriptEffectConstructors());
        Effect::ScriptEffect::setEngineFinder([this](const std::wstring& key) {
            return std::static_pointer_cast<Effect::ScriptEffectEngine>(service.findScriptPlugin(key));
        });
    }
    ~ScriptAnchorRender() override
    {
        Effect::ScriptEffect::setEngineFinder({});
        Effect::ScriptEffect::setConstructors(Effect::ScriptEffect::defaultConstructors());
    }

    struct Seen {
        std::vector<Anchor::Point> points;
        size_t paths = 0;
    };
    Seen renderAnchors(Render::RenderTaskType type)
    {
        Seen seen;
        Sync::Event done;
        video().requestRenderingFrame(type, 2, [&](int32_t, Media::RenderBuffer&, Anchor::AnchorList& anchors) {
            for (const auto& item : anchors.items()) {
                if (item.type == Anchor::AnchorItem::typePoint && item.label == "pos")
                    seen.points.push_back(anchors.points(item)[0]);
                if (item.type == Anchor::AnchorItem::typeColorPath) ++seen.paths;
            }
            done.set();
        });
        done.wait();
        video().waitForRequests();
        return seen;
    }
    double global(const char* name)
    {
        auto& lua = static_cast<Plugin::LuaBase&>(*service.findScriptPlugin(std::string("luaJIT")));
        return lua.createPlainInstance()->executeMovement(std::string("return ") + name);
    }

    Plugin::ScriptService service;
};

TEST_F(ScriptAnchorRender, APreviewOfTheFocusObjectCarriesTheAnchorsAndAnExportNone)
{
    auto effect = Effect::ScriptEffect::construct(Effect::scriptFilterClass.className, L"Probe");
    effect->setScript({L"Probe", "--dialog:pos,pos={2,1,-4,2};\nresult = obj.setanchor('pos', 3, 'line')\n"}, L"", L"",
                      nullptr, nullptr);
    const float red[4] = {1, 0, 0, 1};
    const auto object = sprite(0, 0, 10, red, 4, 4, 3, 0, 0, 1, {effect});
    scene().focusObject = object;

    const Seen preview = renderAnchors(Render::RenderTaskType::Preview);
    ASSERT_EQ(preview.points.size(), 3u);
    EXPECT_EQ(preview.paths, 2u);
    // The object sits 3 pixels right of the centre of the 16 x 8 frame.
    const float expected[3][2] = {{(3 + 2) / 8.0f, -1 / 4.0f}, {(3 - 4) / 8.0f, -2 / 4.0f}, {3 / 8.0f, 0}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(preview.points[k].x, expected[k][0], 1e-4) << k;
        EXPECT_NEAR(preview.points[k].y, expected[k][1], 1e-4) << k;
    }
    EXPECT_EQ(global("result"), 3);
    EXPECT_EQ(global("#pos"), 6);

    // An export runs the script without anchors: the table keeps its values.
    EXPECT_EQ(global("(function() result = 0 return 0 end)()"), 0);
    const Seen exported = renderAnchors(Render::RenderTaskType::Other);
    EXPECT_TRUE(exported.points.empty());
    EXPECT_EQ(exported.paths, 0u);
    EXPECT_EQ(global("result"), 3);
    EXPECT_EQ(global("#pos"), 4);

    // Another object has the focus: no anchors, the same count.
    scene().focusObject.reset();
    const Seen unfocused = renderAnchors(Render::RenderTaskType::Preview);
    EXPECT_TRUE(unfocused.points.empty());
    EXPECT_EQ(unfocused.paths, 0u);
}

}  // namespace
