#include <gtest/gtest.h>

#include "core/StringConvert.h"
#include "edit/EffectManager.h"
#include "edit/ObjectListExtent.h"
#include "edit/SetEffectCommand.h"
#include "effect/EffectDefine.h"
#include "effect/EffectItemNumber.h"
#include "effect/RegistryHooks.h"
#include "tests/edit/ServiceFixture.h"

using namespace Edit;
using EditTest::stackNames;
using Names = std::vector<std::wstring>;

class EffectManagerTest : public EditTest::ServiceFixture {
protected:
    Effect::EffectDefine& define(const wchar_t* name) { return effects->findEffect(name); }
    std::shared_ptr<Object> object(const wchar_t* source)
    {
        auto o = scene().createObject(0, 0, 99);
        o->setEffectByName(source);
        return o;
    }
    // The error text of a failing call, with its place.
    template <class F>
    static std::string failure(F&& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no failure";
    }
    static std::string text(const char* message, const char* place)
    {
        return std::string(message) + "\n\n[Place]\n" + place + "()";
    }
};

TEST_F(EffectManagerTest, ChangingTheSourceOrOutputDropsWhatNoLongerFits)
{
    auto movie = object(L"動画ファイル");
    movie->setEffectByName(L"ぼかし");
    movie->setEffectByName(L"音量調整");
    EXPECT_EQ(stackNames(*movie), (Names{L"動画ファイル", L"映像再生", L"ぼかし", L"音量調整"}));
    EffectManager::setInputEffect(*movie, define(L"画像ファイル"));
    EffectManager::updateOutputEffect(*movie);
    EXPECT_EQ(stackNames(*movie), (Names{L"画像ファイル", L"映像再生", L"ぼかし"}));

    auto other = object(L"動画ファイル");
    other->setEffectByName(L"ぼかし");
    other->setEffectByName(L"音量調整");
    EffectManager::setOutputEffect(*other, define(L"音声再生"));
    EffectManager::updateOutputEffect(*other);
    EXPECT_EQ(stackNames(*other), (Names{L"動画ファイル", L"音声再生", L"音量調整"}));

    // A source that lost its output gets its default one in front of its filters.
    auto sound = object(L"音声ファイル");
    sound->setEffectByName(L"音量調整");
    EffectManager::setInputEffect(*sound, define(L"動画ファイル"));
    EffectManager::updateOutputEffect(*sound);
    EXPECT_EQ(stackNames(*sound), (Names{L"動画ファイル", L"音声再生", L"音量調整"}));
}

TEST_F(EffectManagerTest, StackRulesRefuseWithTheirTexts)
{
    auto figure = object(L"図形");
    EXPECT_EQ(failure([&] { EffectManager::setFilterEffect(*figure, define(L"並行光源(カメラ制御)")); }),
              text("different effect type.", "Edit::EffectManager::setFilterEffect"));
    auto group = object(L"グループ制御");
    EXPECT_TRUE(group->actsOnLayersBelow);
    EXPECT_EQ(failure([&] { EffectManager::setControlEffect(*group, define(L"カメラ制御")); }),
              text("can not change control effect.", "Edit::EffectManager::setControlEffect"));
    EXPECT_EQ(failure([&] { EffectManager::setInputEffect(*group, define(L"図形")); }),
              text("different effect type.", "Edit::EffectManager::setInputEffect"));
    EXPECT_EQ(failure([&] { EffectManager::setOutputEffect(*group, define(L"標準描画")); }),
              text("different effect type.", "Edit::EffectManager::setOutputEffect"));
    auto empty = scene().createObject(1, 0, 10);
    EXPECT_EQ(failure([&] { EffectManager::setOutputEffect(*empty, define(L"音声再生")); }),
              text("not exist input effect.", "Edit::EffectManager::setOutputEffect"));
    EXPECT_TRUE(empty->effects.empty());

    // A filter that does not fit the current source blocks a source change.
    figure->effects.push_back(define(L"音量調整").createEffect());
    const Names before = stackNames(*figure);
    EXPECT_EQ(failure([&] { EffectManager::setInputEffect(*figure, define(L"テキスト")); }),
              text("different filter effect type.", "Edit::EffectManager::setInputEffect"));
    EXPECT_EQ(stackNames(*figure), before);

    // The time control is the one control effect that may be replaced.
    auto time = object(L"時間制御(オブジェクト)");
    EffectManager::setControlEffect(*time, define(L"カメラ制御"));
    EXPECT_EQ(stackNames(*time), (Names{L"カメラ制御"}));
    EXPECT_TRUE(time->actsOnLayersBelow);

    // An output alone brings its default source.
    auto particle = scene().createObject(2, 0, 10);
    EffectManager::setOutputEffect(*particle, define(L"パーティクル出力"));
    EXPECT_EQ(stackNames(*particle), (Names{L"図形", L"パーティクル出力"}));

    EXPECT_THROW(scene().createObjectWithEffect(L"無い効果", 3, 0, 10), std::runtime_error);
    EXPECT_TRUE(scene().getLayer(3).objects.empty());
}

TEST_F(EffectManagerTest, FilterOrder)
{
    auto o = object(L"図形");
    for (const wchar_t* name : {L"ぼかし", L"グロー", L"発光"}) o->setEffectByName(name);
    o->moveEffectUp(o->effects[2].get());    // behind the output: stays
    o->moveEffectDown(o->effects[4].get());  // last: stays
    EXPECT_EQ(stackNames(*o), (Names{L"図形", L"標準描画", L"ぼかし", L"グロー", L"発光"}));
    o->moveEffectUp(o->effects[3].get());
    EXPECT_EQ(stackNames(*o), (Names{L"図形", L"標準描画", L"グロー", L"ぼかし", L"発光"}));
    o->setEffectByName(L"色調補正", o->effects[2].get());
    EXPECT_EQ(stackNames(*o), (Names{L"図形", L"標準描画", L"グロー", L"色調補正", L"ぼかし", L"発光"}));
}

TEST_F(EffectManagerTest, SetEffectCommandReplacesInPlaceAsOneUndoStep)
{
    auto o = object(L"図形");
    for (const wchar_t* name : {L"ぼかし", L"グロー", L"発光"}) o->setEffectByName(name);
    const auto list = o->effects;
    // Through the registry's menu entry, as the effect menus run it.
    define(L"色調補正").addEffect(o, o->effects[3].get(), true);
    EXPECT_EQ(stackNames(*o), (Names{L"図形", L"標準描画", L"ぼかし", L"色調補正", L"発光"}));
    undo->undo();
    EXPECT_EQ(o->effects, list);
    undo->redo();
    EXPECT_EQ(stackNames(*o)[3], L"色調補正");
}

TEST_F(EffectManagerTest, SetEffectCommandAndItsUndoKeepTheLayerControlAndRangesRight)
{
    auto o = object(L"シーンチェンジ");
    scene().updateLayers();
    ASSERT_FALSE(o->actsOnLayersBelow);
    define(L"グループ制御").addEffect(o, nullptr, false);
    EXPECT_TRUE(o->actsOnLayersBelow);
    EXPECT_EQ(scene().getLayer(0).ranges.size(), 1u);
    undo->undo();
    EXPECT_EQ(stackNames(*o), (Names{L"シーンチェンジ"}));
    EXPECT_FALSE(o->actsOnLayersBelow);
    EXPECT_TRUE(scene().getLayer(0).ranges.empty());
    undo->redo();
    EXPECT_TRUE(o->actsOnLayersBelow);
    EXPECT_EQ(scene().getLayer(0).ranges.size(), 1u);
}

TEST_F(EffectManagerTest, CapturedValuesAtAFrame)
{
    auto o = object(L"図形");
    o->addMidPoint(50);
    auto& size = dynamic_cast<Effect::EffectItemNumber&>(*o->effects[0]->items[1]);
    const auto use = [&](const wchar_t* movement) {
        size.setMovement(effects->findMovement(movement).getMovement());
        size.resizeValues(3);
        size.setValue(0, 0);
        size.setValue(100, 1);
        size.setValue(300, 2);
    };
    use(L"直線移動");
    auto values = o->captureItemValues(scene(), *o, 25, false);
    EXPECT_DOUBLE_EQ(values.at(&size).value, 50.0);
    EXPECT_EQ(values.at(&size).section, -1);

    use(L"直線移動(時間制御)");
    values = o->captureItemValues(scene(), *o, 75, true);
    EXPECT_NEAR(values.at(&size).value, 100.0 + 200.0 * 25 / 49, 1e-9);
    values = o->captureItemValues(scene(), *o, 75, false);
    EXPECT_NE(values.at(&size).section, -1);

    const auto keys = o->captureKeyValues(*o, 2, nullptr);
    EXPECT_DOUBLE_EQ(keys.at(&size).value, 300.0);

    // Split values go where the mid point goes.
    o->addMidPoint(25, &values);
    EXPECT_EQ(size.values.size(), 4u);
}

TEST_F(EffectManagerTest, TheObjectTypeComesFromTheFirstEffectAndTheSourcesOutput)
{
    struct Case {
        const wchar_t* effect;
        int32_t type;
    };
    for (const Case c : {Case{L"図形", 1}, Case{L"音声ファイル", 2}, Case{L"ぼかし", 4}, Case{L"音量調整", 5},
                         Case{L"カメラ制御", 7}}) {
        auto o = scene().createObjectWithEffect(c.effect, 1, 0, 10);
        EXPECT_EQ(EffectManager::getObjectType(*o), c.type) << System::String::wideToUtf8(c.effect);
    }
    auto empty = scene().createObject(2, 0, 10);
    EXPECT_EQ(failure([&] { EffectManager::getObjectType(*empty); }),
              text("not exist effect.", "Edit::EffectManager::getObjectType"));
}

TEST_F(EffectManagerTest, TheExtentOfAListCoversItsLayersAndFrames)
{
    EXPECT_EQ(getObjectListExtent({}).layers.size(), 0u);
    EXPECT_EQ(getObjectListExtent({}).end, 0);
    auto a = scene().createObject(3, 100, 200);
    auto b = scene().createObject(1, 50, 60);
    auto c = scene().createObject(3, 10, 20);
    const ObjectListExtent e = getObjectListExtent({a, b, c});
    EXPECT_EQ(e.firstLayer, 1);
    EXPECT_EQ(e.lastLayer, 3);
    EXPECT_EQ(e.start, 10);
    EXPECT_EQ(e.end, 200);
    ASSERT_EQ(e.layers.size(), 2u);
    EXPECT_EQ(e.layers[0].layer, 1);
    EXPECT_EQ(e.layers[1].layer, 3);
    EXPECT_EQ(e.layers[1].start, 10);
    EXPECT_EQ(e.layers[1].end, 200);
}
