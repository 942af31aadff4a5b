// The integer and layer-range editors: the focused object only, one undo
// step per gesture, "---" for no layers.
#include <gtest/gtest.h>

#include "effect/EffectItemInteger.h"
#include "panels/settings/EffectItemIntegerControl.h"
#include "tests/panels/settings/PanelFixture.h"

using namespace PanelTest;
namespace Headless = Platform::Ui::Headless;

namespace {

class CountFilter : public TestEffect {
public:
    CountFilter()
        : TestEffect(L"回数", kindFilter),
          count(*this, L"回数", 3, 0, 100),
          layers(*this, L"対象レイヤー数", 0, 0, 100),
          stored(*this, L"内部", 0, 0, 10)
    {
        stored.type = Effect::EffectItem::typeStoredInteger;
    }
    Effect::EffectItemInteger count;
    Effect::EffectItemLayerRange layers;
    Effect::EffectItemInteger stored;
};

// A control object's first effect: the layers below it that it acts on.
class RangeControl : public TestEffect {
public:
    RangeControl() : TestEffect(L"範囲", kindControl), layers(*this, L"対象レイヤー数", 0, 0, 100) {}
    Effect::EffectItem& getLayerRange() override { return layers; }
    Effect::EffectItemLayerRange layers;
};

class IntegerEditors : public EditorFixture {
protected:
    Component::EffectItemIntegerControl& row(size_t i)
    {
        return dynamic_cast<Component::EffectItemIntegerControl&>(*panel->blocks.at(1)->editors.at(i));
    }
};

TEST_F(IntegerEditors, ADragChangesTheFocusedObjectOnlyInOneStep)
{
    auto shown = add<CountFilter>(0), other = add<CountFilter>(1);
    for (auto& o : objects) scene().addSelection(o);
    focus(objects[0]);
    // The stored integer has no row.
    ASSERT_EQ(panel->blocks.at(1)->editors.size(), 2u);
    EXPECT_FALSE(row(0).layerRange);
    EXPECT_TRUE(row(1).layerRange);
    const size_t before = steps();
    dragRight(row(0).slider.sliderButton, 40);
    EXPECT_GT(shown->count.value, 3);
    EXPECT_EQ(other->count.value, 3);
    EXPECT_EQ(steps(), before + 1);
    undo->undo();
    drain();
    EXPECT_EQ(shown->count.value, 3);
    EXPECT_EQ(row(0).slider.value, 3);
}

TEST_F(IntegerEditors, ALayerRangeOfNoneReadsDashesAndItsDragIsOneStep)
{
    auto control = std::make_shared<RangeControl>();
    objects.push_back(object(0, 0, 99, {control}));
    focus(objects[0]);
    auto& r = dynamic_cast<Component::EffectItemIntegerControl&>(*panel->blocks.at(0)->editors.at(0));
    EXPECT_TRUE(r.slider.zeroLabelOption);
    EXPECT_EQ(r.slider.zeroLabel, L"---");
    EXPECT_EQ(r.slider.value, 0);
    const size_t before = steps();
    dragRight(r.slider.sliderButton, 40);
    EXPECT_GT(control->layers.value, 0);
    EXPECT_EQ(steps(), before + 1);
    undo->undo();
    drain();
    EXPECT_EQ(control->layers.value, 0);
}

}  // namespace
