#pragma once
// The object setting panel beside the text and time-control panels over the
// real edit and undo services, with a text source and filters whose numbers
// move on a time-control curve.
#include <memory>
#include <string>
#include <vector>

#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectItemText.h"
#include "effect/EffectService.h"
#include "effect/MovementBase.h"
#include "panels/settings/EffectTextSettingComponent.h"
#include "panels/settings/EffectTimeSettingComponent.h"
#include "tests/panels/settings/PanelFixture.h"

namespace PanelTest {

// The text source as the panels find it: the input effect "テキスト".
class TextSource : public TestEffect {
public:
    explicit TextSource(const wchar_t* name = L"テキスト", const wchar_t* text = L"")
        : TestEffect(name, kindInput), size(*this, L"サイズ", 34, 0, 1000, 1), body(*this, L"テキスト", text)
    {
    }
    Effect::EffectItemNumber size;
    Effect::EffectItemText body;
};

// Numbers of a filter or control; each takes the movement given.
class CurveEffect : public TestEffect {
public:
    CurveEffect(const wchar_t* name, uint8_t kind, Effect::MovementBase* xMove, Effect::MovementBase* yMove = nullptr)
        : TestEffect(name, kind), x(*this, L"X", 0, -1000, 1000, 0.01), y(*this, L"Y", 0, -1000, 1000, 0.01)
    {
        if (xMove) x.setMovement(*xMove);
        if (yMove) y.setMovement(*yMove);
    }
    Effect::EffectItemNumber x;
    Effect::EffectItemNumber y;
};

class LinkedCurveEffect : public CurveEffect {
public:
    LinkedCurveEffect(Effect::MovementBase* move) : CurveEffect(L"座標", kindFilter, move, move) {}
    Effect::EffectItemNumberGroup group{*this, L"XY", {&x, &y}, true};
};

template <class Base>
class ItemPanelFixtureOf : public PanelFixtureOf<Base> {
protected:
    using PanelFixtureOf<Base>::edit;
    using PanelFixtureOf<Base>::undo;
    using PanelFixtureOf<Base>::panel;

    // The setting panel at the left; the text and time panels as the
    // layout text places them (hidden unless it shows them).
    void openPanels(const std::string& layout, int width = 800, int height = 500)
    {
        this->open(width, height, "[Window.setting]\nleft=0\ntop=0\nright=0.3\nbottom=1\narea=0\nhide=0\n" + layout);
        undo = &System::acquireInstance<Undo::UndoService>();
        edit = &System::acquireInstance<Edit::EditService>(System::getInstance<Event::EventService>(), undo);
        undo->setEditService(edit);
        // Number items take their movement from the registry.
        registry = &System::acquireInstance<Effect::EffectService>();
        curve = &registry->findMovement(L"直線移動(時間制御)").getMovement();
        straight = &registry->findMovement(L"直線移動").getMovement();
        Component::installSettingPanels(*edit);
        panel = &System::acquireInstance<Component::SettingComponent>();
        textPanel = &System::acquireInstance<Component::EffectTextSettingComponent>();
        timePanel = &System::acquireInstance<Component::EffectTimeSettingComponent>();
        this->layout();
    }
    void TearDown() override
    {
        if (edit) edit->setFocusObject(nullptr);
        for (auto& o : objects) o->effects.clear();
        objects.clear();
        if (timePanel) System::releaseInstance<Component::EffectTimeSettingComponent>();
        if (textPanel) System::releaseInstance<Component::EffectTextSettingComponent>();
        timePanel = nullptr;
        textPanel = nullptr;
        // Its definitions save into the settings file, which goes with the dock.
        if (registry) System::releaseInstance<Effect::EffectService>();
        registry = nullptr;
        PanelFixtureOf<Base>::TearDown();
    }
    // An object with the effects, kept for the tear-down.
    std::shared_ptr<Edit::Object> add(int32_t layer, std::vector<std::shared_ptr<Effect::EffectBase>> effects,
                                      int32_t start = 0, int32_t end = 99)
    {
        objects.push_back(this->object(layer, start, end, std::move(effects)));
        return objects.back();
    }
    std::shared_ptr<TextSource> addText(int32_t layer, const wchar_t* text = L"")
    {
        auto source = std::make_shared<TextSource>(L"テキスト", text);
        add(layer, {source, std::make_shared<TestEffect>(L"標準出力", Effect::EffectBase::kindOutput)});
        return source;
    }
    size_t steps() { return this->scene().undoHistory.steps.size(); }

    Effect::EffectService* registry = nullptr;
    // A curve movement, and one without a curve.
    Effect::MovementBase* curve = nullptr;
    Effect::MovementBase* straight = nullptr;
    Component::EffectTextSettingComponent* textPanel = nullptr;
    Component::EffectTimeSettingComponent* timePanel = nullptr;
    std::vector<std::shared_ptr<Edit::Object>> objects;
};

using ItemPanelFixture = ItemPanelFixtureOf<DockTest::DockFixture>;

// Where the two panels go when shown: the middle and the right of the dock.
inline const char* shownTextPanel = "[Window.setting.text]\nleft=0.3\ntop=0\nright=0.65\nbottom=1\narea=4\nhide=0\n";
inline const char* shownTimePanel = "[Window.setting.time]\nleft=0.65\ntop=0\nright=1\nbottom=1\narea=1\nhide=0\n";

}  // namespace PanelTest
