#include <gtest/gtest.h>

#include <memory>

#include "edit/Object.h"
#include "edit/UndoService.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectItemText.h"
#include "effect/EffectService.h"
#include "effect/Movements.h"
#include "panels/settings/SettingTarget.h"
#include "tests/panels/settings/PanelFixture.h"

namespace {

using Component::ColorSettingTarget;
using Component::TextSettingTarget;
using Component::TimeSettingTarget;
using Effect::EffectBase;
using PanelTest::TestEffect;

Effect::LinearSpeed& curveMovement()
{
    static Effect::LinearSpeed m;
    return m;
}
Effect::LinearMove& plainMovement()
{
    static Effect::LinearMove m;
    return m;
}

// A source with a colour, an optional colour and X, Y, Z as a group.
class Source : public TestEffect {
public:
    explicit Source(const wchar_t* name = L"図形", bool linked = true)
        : TestEffect(name, kindInput),
          color(*this, L"色", 255, 255, 255),
          x(*this, L"X", 0, -100, 100, 0.1),
          y(*this, L"Y", 0, -100, 100, 0.1),
          z(*this, L"Z", 0, -100, 100, 0.1),
          xyz(*this, L"座標", {&x, &y, &z}, linked),
          shade(*this, L"影色", 0, 0, 0, true, Effect::EffectItem::typeScriptColor)
    {
        for (auto* n : {&x, &y, &z}) n->setMovement(curveMovement());
    }
    Effect::EffectItemColor color;
    Effect::EffectItemNumber x, y, z;
    Effect::EffectItemNumberGroup xyz;
    Effect::EffectItemColor shade;
};

// An output with a colour and a lone curve number.
class Output : public TestEffect {
public:
    Output()
        : TestEffect(L"標準出力", kindOutput),
          alpha(*this, L"透明度", 0, 0, 100, 0.1),
          edge(*this, L"縁色", 1, 2, 3),
          alone(*this, L"単独", {&alpha}, true)
    {
        alpha.setMovement(curveMovement());
    }
    Effect::EffectItemNumber alpha;
    Effect::EffectItemColor edge;
    Effect::EffectItemNumberGroup alone;
};

class TextSource : public TestEffect {
public:
    explicit TextSource(const wchar_t* name) : TestEffect(name, kindInput), text(*this, L"テキスト", L"abc") {}
    Effect::EffectItemText text;
};

// Number items take their movements from the registry, which saves into the
// dock's settings file.
class SettingTargetTest : public PanelTest::PanelFixture {
protected:
    void SetUp() override
    {
        openPanel();
        System::acquireInstance<Effect::EffectService>();
    }
    void TearDown() override
    {
        System::releaseInstance<Effect::EffectService>();
        PanelTest::PanelFixture::TearDown();
    }
};

std::shared_ptr<Edit::Object> objectOf(std::vector<std::shared_ptr<EffectBase>> effects)
{
    auto o = std::make_shared<Edit::Object>(0, 0, 99);
    o->effects = std::move(effects);
    return o;
}

TEST_F(SettingTargetTest, OutputEffectItemsGoByTheSourceName)
{
    auto source = std::make_shared<Source>();
    auto output = std::make_shared<Output>();
    auto o = objectOf({source, output});

    const auto colors = ColorSettingTarget::collect(o);
    ASSERT_EQ(colors.size(), 3u);
    EXPECT_EQ(colors[0].getLabel(), L"図形 [色]");
    EXPECT_EQ(colors[1].item, &source->shade);
    EXPECT_EQ(colors[2].getLabel(), L"図形 [縁色]");

    const auto times = TimeSettingTarget::collect(o);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[0].item, &source->x);
    // A linked group's label starts at the listed member and wraps round.
    EXPECT_EQ(times[0].getLabel(), L"図形 [X,Y,Z]");
    EXPECT_EQ((TimeSettingTarget{o, source, &source->y}.getLabel()), L"図形 [Y,Z,X]");
    // A linked group of one member is listed as itself.
    EXPECT_EQ(times[1].getLabel(), L"図形 [透明度]");
}

TEST_F(SettingTargetTest, UnlinkedGroupsAndPlainMovementsListEachCurveNumber)
{
    auto source = std::make_shared<Source>(L"図形", false);
    source->y.setMovement(plainMovement());
    auto o = objectOf({source});
    const auto times = TimeSettingTarget::collect(o);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[0].getLabel(), L"図形 [X]");
    EXPECT_EQ(times[1].getLabel(), L"図形 [Z]");
    EXPECT_TRUE(TimeSettingTarget::collect(nullptr).empty());
}

TEST_F(SettingTargetTest, OnlyTheTextSourceHasATextTarget)
{
    auto text = std::make_shared<TextSource>(L"テキスト");
    auto o = objectOf({text, std::make_shared<Output>()});
    const TextSettingTarget t = TextSettingTarget::find(o);
    EXPECT_EQ(t.item, &text->text);
    EXPECT_EQ(t.effect, text);
    EXPECT_FALSE(TextSettingTarget::find(objectOf({std::make_shared<TextSource>(L"字幕")})));
    EXPECT_FALSE(TextSettingTarget::find(objectOf({std::make_shared<Output>(), text})));
    EXPECT_FALSE(TextSettingTarget::find(objectOf({})));
}

TEST_F(SettingTargetTest, TheFirstColourOfTheFirstEffectOnlyAndMultipleOnlyWithOthers)
{
    auto output = std::make_shared<Output>();
    auto noColor = objectOf({std::make_shared<TextSource>(L"テキスト"), output});
    EXPECT_FALSE(ColorSettingTarget::findFirst(noColor));
    EXPECT_EQ(ColorSettingTarget::collect(noColor).size(), 1u);

    auto source = std::make_shared<Source>();
    auto o = objectOf({source});
    ColorSettingTarget t = ColorSettingTarget::findFirst(o);
    EXPECT_EQ(t.item, &source->color);
    EXPECT_TRUE(t.others.empty());
    t.others.push_back(std::make_shared<Source>());
    EXPECT_EQ(t.getLabel(), L"図形 [色] (複数)");
}

TEST_F(SettingTargetTest, OtherTargetsMatchByPlaceTypeAndName)
{
    auto source = std::make_shared<Source>();
    ColorSettingTarget t{objectOf({source}), source, &source->shade, {}};
    auto same = std::make_shared<Source>();
    EXPECT_EQ(t.sameItemIn(*same), &same->shade);
    // Fewer items, another name at the place, another type at the place.
    EXPECT_EQ(t.sameItemIn(Output()), nullptr);
    auto renamed = std::make_shared<Source>();
    renamed->shade.name = L"別";
    EXPECT_EQ(t.sameItemIn(*renamed), nullptr);
    auto retyped = std::make_shared<Source>();
    retyped->shade.type = Effect::EffectItem::typeColor;
    EXPECT_EQ(t.sameItemIn(*retyped), nullptr);
}

TEST_F(SettingTargetTest, PushUndoRecordsTheTargetAndEveryOtherEffect)
{
    auto a = std::make_shared<Source>(), b = std::make_shared<Source>(), c = std::make_shared<Source>();
    ColorSettingTarget t{objectOf({a}), a, &a->color, {b, c}};
    undo->beginRecording();
    t.pushUndo(*undo);
    EXPECT_EQ(undo->pending.size(), 3u);
    undo->pending.clear();
    undo->commitStep();
}

}  // namespace
