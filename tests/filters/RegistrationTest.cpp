// The filters registered through the constructor table: real classes under
// the catalogue's names, the same items and texts as the item-only classes,
// and a failing resource shown in the registration box.
#include <gtest/gtest.h>

#include <stdexcept>

#include "FilterFixture.h"
#include "filters/BokashiFilter.h"

using namespace FilterTest;

namespace {

class FailingBlur : public Effect::BokashiFilter {
public:
    void createCommonResource() override { throw std::runtime_error("no shaders"); }
};

std::string textOf(const Effect::EffectBase& effect)
{
    System::IniFile::Save save(L"unused.effect");
    save.writeSection("Effect.0");
    effect.saveIniSectionParameter(save);
    return save.release();
}

}  // namespace

class Registration : public FilterFixture {};

TEST_F(Registration, RealClassesKeepTheItemOnlyItemsAndTexts)
{
    startEffects();
    auto* real = effects->getDefaultEffect<Effect::BokashiFilter>();
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real, &effects->findEffect(L"ぼかし").getPrototype());
    EXPECT_NE(real->getCommonResource(), nullptr);
    Effect::ItemOnly::BokashiFilter itemOnly;
    ASSERT_EQ(real->items.size(), itemOnly.items.size());
    for (size_t i = 0; i < real->items.size(); ++i) EXPECT_EQ(real->items[i]->name, itemOnly.items[i]->name);
    EXPECT_EQ(textOf(*real), textOf(itemOnly));
    // A new instance shares the prototype's resource.
    auto made = std::dynamic_pointer_cast<Effect::BokashiFilter>(effects->createEffect(L"ぼかし"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getCommonResource(), real->getCommonResource());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Registration, WithoutTheTableTheItemOnlyClassesRegister)
{
    startEffects({});
    EXPECT_NE(effects->getDefaultEffect<Effect::ItemOnly::BokashiFilter>(), nullptr);
    EXPECT_THROW(effects->getDefaultEffect<Effect::BokashiFilter>(), std::exception);
}

TEST_F(Registration, AFailingResourceIsShownAndTheOthersRegister)
{
    Effect::BuiltinConstructorTable table = Filters::builtinConstructors();
    table["Effect::BokashiFilter"] = [] { return std::make_shared<FailingBlur>(); };
    startEffects(std::move(table));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Failed to register effect. [Effect::BokashiFilter]\n\nno shaders");
    EXPECT_EQ(effects->createEffect(L"ぼかし"), nullptr);
    EXPECT_NE(effects->createEffect(L"放射ブラー"), nullptr);
    EXPECT_NE(effects->createEffect(L"レンズブラー"), nullptr);
}
