#include <gtest/gtest.h>

#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "effect/EffectHooks.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemText.h"
#include "tests/effect/EffectTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace Effect;

namespace {

struct Blur : EffectTest::TestEffect {
    Blur() : TestEffect(L"ぼかし") {}
    std::shared_ptr<EffectBase> create() override { return std::make_shared<Blur>(); }
    EffectItemNumber range{*this, L"範囲", 5, 0, 500, 1};
    EffectItemColor color{*this, L"色", 0, 0, 0};
    EffectItemText text{*this, L"テキスト", L""};
    EffectItemCheck check{*this, L"チェック", false};
};

TEST(EffectBase, SetItemDataCopiesEveryValueButNotTheFlags)
{
    EffectTest::BuiltinMovements movements;
    Blur a, b;
    EXPECT_EQ(a.target, a.media);
    EXPECT_EQ(a.items.size(), 4u);
    EXPECT_EQ(a.items[0], &a.range);
    a.range.fromString("1,20,直線移動,1");
    a.color.fromString("ff8800");
    a.text.text = L"行1\n行2";
    a.check.value = true;
    a.disable = a.hide = a.lock = true;
    b.setItemData(a);
    for (size_t k = 0; k < a.items.size(); ++k) EXPECT_TRUE(b.items[k]->isEqual(*a.items[k])) << k;
    EXPECT_FALSE(b.disable || b.hide || b.lock);

    EffectTest::TestEffect empty(L"ぼかし");
    try {
        b.setItemData(empty);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("different number of items."), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("Effect::EffectBase::setItemData"), std::string::npos);
    }
    EXPECT_TRUE(b.check.value);
}

TEST(EffectBase, DefaultsOfTheVirtualOperations)
{
    EffectTest::TestEffect effect(L"ぼかし");
    EXPECT_EQ(effect.getDisplayName(), L"ぼかし");
    {
        TestSupport::TempDir dir;
        System::IniFile mainSettings, language;
        Translate::TranslateOptions options;
        options.folder = dir.wpath();
        auto& service = System::acquireInstance<Translate::TranslateService>(mainSettings, options);
        language.loadMemory("[Effect]\nぼかし=Blur\n");
        service.loadTable(Translate::Table::Effect, language.getSection("Effect"));
        EXPECT_EQ(effect.getDisplayName(), L"ぼかし");  // no language file active
        Translate::translationActive = true;
        EXPECT_EQ(effect.getDisplayName(), L"Blur");
        Translate::translationActive = false;
        System::releaseInstance<Translate::TranslateService>();
    }
    EXPECT_EQ(effect.hasAudio(0), 0);
    EXPECT_EQ(effect.getDefaultInputEffect(), nullptr);
    EXPECT_FALSE(effect.getWaveform());
    EffectBase::NotifyParam param;
    EXPECT_FALSE(effect.command(param));
    EXPECT_FALSE(effect.isDropFileSupported(L"/a.mp4"));
    try {
        effect.getLayerRange();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("not implement."), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("Effect::EffectBase::getLayerRange"), std::string::npos);
    }
    const auto fresh = effect.create();
    EXPECT_EQ(fresh->name, effect.name);  // the same text object
}

}  // namespace
