// The wipe choices of the drawing resources: the wipe filter offers them as
// they are, the scene change after its thirteen own transitions.
#include <gtest/gtest.h>

#include "effect/EffectBase.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectService.h"
#include "tests/effect/RegistryFixture.h"

using namespace Effect;

namespace {

class TransitionChoices : public RegistryTest::RegistryFixture {
protected:
    ~TransitionChoices() override { EffectItemSelect::setTransitionList(nullptr); }
    static const EffectItemSelect* select(const EffectBase& effect, const wchar_t* name)
    {
        for (const EffectItem* item : effect.items)
            if (item->name == name) return dynamic_cast<const EffectItemSelect*>(item);
        return nullptr;
    }
};

}  // namespace

TEST_F(TransitionChoices, WipesFollowTheThirteenSceneChanges)
{
    auto wipes = std::make_shared<EffectItemSelect::SharedList>();
    wipes->addText(0, L"ワイプ(円)");
    wipes->addText(7, L"星空");
    EffectItemSelect::setTransitionList(wipes);
    EffectService service;
    const auto change = service.createEffect(L"シーンチェンジ");
    ASSERT_TRUE(change);
    const auto* kind = select(*change, L"種類");
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->list->entries.size(), 15u);
    EXPECT_EQ(std::wstring(kind->list->getLabel(12)), L"ぼかし");
    EXPECT_EQ(std::wstring(kind->list->getLabel(13)), L"ワイプ(円)");
    EXPECT_EQ(kind->list->getValue(L"星空"), 20);

    const auto wipe = service.createEffect(L"ワイプ");
    ASSERT_TRUE(wipe);
    const auto* shape = select(*wipe, L"ワイプの種類");
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->list, wipes);
}
