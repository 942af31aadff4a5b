#pragma once
// The colour panel docked at the right of the object setting panel over the
// real edit, undo and effect services (the palettes live in the effect
// service), with sources and filters that hold colour items.
#include <memory>
#include <vector>

#include "effect/EffectItemColor.h"
#include "effect/EffectService.h"
#include "media/ImageService.h"
#include "panels/settings/EffectColorCircleControl.h"
#include "panels/settings/EffectColorInputControl.h"
#include "panels/settings/EffectColorPaletteControl.h"
#include "panels/settings/EffectColorPreviewControl.h"
#include "panels/settings/EffectColorSettingComponent.h"
#include "panels/settings/EffectItemColorControl.h"
#include "tests/panels/settings/PanelFixture.h"

namespace PanelTest {

// A filter with a plain colour and an optional (type 14) one.
class ColorFilter : public TestEffect {
public:
    explicit ColorFilter(const wchar_t* name = L"色調整")
        : TestEffect(name, kindFilter),
          color(*this, L"色", 255, 0, 0),
          edge(*this, L"縁色", 0, 0, 0, true, Effect::EffectItem::typeScriptColor)
    {
    }
    Effect::EffectItemColor color;
    Effect::EffectItemColor edge;
};

// A source whose first item is a colour.
class ColorSource : public TestEffect {
public:
    ColorSource() : TestEffect(L"図形", kindInput), color(*this, L"色", 0, 0, 255) {}
    Effect::EffectItemColor color;
};

template <class Base>
class ColorPanelFixtureOf : public PanelFixtureOf<Base> {
protected:
    void openColorPanel(int width = 900, int height = 640)
    {
        this->openPanel(width, height, "[Window.setting.color]\nleft=0\ntop=0\nright=1\nbottom=1\narea=1\nhide=1\n");
        System::acquireInstance<Effect::EffectService>();
        System::acquireInstance<Media::ImageService>();
        colour = &System::acquireInstance<Component::EffectColorSettingComponent>();
        this->layout();
    }
    void TearDown() override
    {
        if (this->edit) this->focus(nullptr);
        for (auto& o : objects) o->effects.clear();
        objects.clear();
        if (colour) System::releaseInstance<Component::EffectColorSettingComponent>();
        colour = nullptr;
        if (System::getInstance<Media::ImageService>()) System::releaseInstance<Media::ImageService>();
        if (System::getInstance<Effect::EffectService>()) System::releaseInstance<Effect::EffectService>();
        PanelFixtureOf<Base>::TearDown();
    }
    // An object with a colour source, its output and a colour filter.
    std::shared_ptr<ColorFilter> addFilter(int32_t layer, std::shared_ptr<ColorSource>* source = nullptr)
    {
        auto f = std::make_shared<ColorFilter>();
        auto s = std::make_shared<ColorSource>();
        if (source) *source = s;
        objects.push_back(this->object(
            layer, 0, 99, {s, std::make_shared<TestEffect>(L"標準出力", Effect::EffectBase::kindOutput), f}));
        return f;
    }
    // The colour editor of the focused object's block and row.
    Component::EffectItemColorControl& editor(size_t block, size_t row)
    {
        auto* c =
            dynamic_cast<Component::EffectItemColorControl*>(this->panel->blocks.at(block)->editors.at(row).get());
        EXPECT_NE(c, nullptr);
        return *c;
    }
    size_t steps() { return this->scene().undoHistory.steps.size(); }
    // A whole gesture on one of a row's inputs, at a value in its units.
    static void setInput(Control::SliderInputControl& input, double value)
    {
        input.beginEdit();
        input.changeByUser(Control::SliderInputControl::roundScaled(value * input.scale));
        input.endEdit();
    }

    Component::EffectColorSettingComponent* colour = nullptr;
    std::vector<std::shared_ptr<Edit::Object>> objects;
};

using ColorPanelFixture = ColorPanelFixtureOf<DockTest::DockFixture>;

}  // namespace PanelTest
