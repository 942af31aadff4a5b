#include "panels/settings/EffectItemNumberControl.h"

#include <algorithm>
#include <cmath>
#include <typeindex>

#include "core/Log.h"
#include "dialogs/PopupMenuBuilder.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/ItemControlTable.h"
#include "effect/ItemText.h"
#include "effect/MovementBase.h"
#include "panels/settings/SettingComponent.h"
#include "panels/settings/SettingIcons.h"
#include "panels/settings/SettingText.h"
#include "panels/settings/TimeControlHook.h"
#include "window/Menu.h"

namespace Component {

namespace {

std::wstring widen(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// The members a movement change reaches: the whole group when grouped.
template <class F>
void forGroupOf(Effect::EffectItemNumber& number, F f)
{
    if (number.group && number.group->grouped) {
        for (Effect::EffectItemNumber* member : number.group->members)
            if (member) f(*member);
    } else {
        f(number);
    }
}

std::wstring movementTip(const Effect::EffectItemNumber& item)
{
    if (!item.movement) return {};
    std::wstring tip = effectText(item.movement->name);
    if (!item.movement->defaultParams.empty() && !item.movementParams.empty())
        tip += L" : " + widen(Effect::ItemText::fromDouble(item.movementParams.front()));
    return tip;
}

}  // namespace

// Tab walks the edit boxes of every editor of the panel.
const std::shared_ptr<Control::EditFocusGroup::Members>& editorFocusGroup()
{
    static const auto group = std::make_shared<Control::EditFocusGroup::Members>();
    return group;
}

EffectItemNumberControl::EffectItemNumberControl(Window::WindowControlHost& host,
                                                 std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item_,
                                                 int32_t rowHeight_)
    : EffectItemControl(host, effect, item_, rowHeight_),
      undoService(System::getInstance<Undo::UndoService>()),
      valueCount(static_cast<int32_t>(item->values.size())),
      movementButton(valueArea, headerWidth, effectText(item->name)),
      sliderArea(valueArea, headerWidth + marginWidth, 0, 0, 0),
      startSlider(sliderArea, 0, 0, 0),
      endSlider(sliderArea, 0, 0, 0)
{
    movementButton.toolTip = movementTip(*item);
    movementButton.onClick = [this](Control::ButtonControl&) { showMovementMenu(); };
    if (item->movement && item->movement->timeControl) {
        movementButton.vectorIcon = &Control::SettingIcons::timeCurve();
        movementButton.iconToolTip = L"時間制御を編集";
    } else if (item->movement && !item->movement->defaultParams.empty()) {
        movementButton.vectorIcon = &Control::SettingIcons::movementValue();
        movementButton.iconToolTip = L"設定値を変更";
    }
    movementButton.onIconClick = [this](Control::TextIconButtonControl&) { iconClicked(); };
    if (setting) viewMode_ = setting->sectionViewMode;
    twoValues = (viewMode_ == 2 && valueCount >= 2) || (viewMode_ == 1 && valueCount == 2);
    for (Control::SliderInputControl* s : {&startSlider, &endSlider}) {
        applyRange(*s);
        if (setting) {
            s->hidePointerWhileDragging = setting->slideMouseHidden != 0;
            s->hideStepButtons = setting->sliderButtonHidden != 0;
            s->positionBar = setting->sliderCursorHidden == 0;
        }
        s->textBox.joinGroup(editorFocusGroup());
        s->onBeginEdit = [this](Control::SliderInputControl&) { beginGesture(); };
        s->onEndEdit = [this](Control::SliderInputControl&) { endGesture(); };
    }
    startSlider.onChange = [this](Control::SliderInputControl& s) { changeValue(s, 0); };
    endSlider.onChange = [this](Control::SliderInputControl& s) { changeValue(s, 1); };
    endSlider.visible = twoValues;
    valueIndex = computeValueIndex();
    updateValue();
}

EffectItemNumberControl::~EffectItemNumberControl()
{
    // Never throw out of the destructor: a commit that fails loses the step only.
    try {
        endGesture();
    } catch (...) {
    }
}

void EffectItemNumberControl::applyRange(Control::SliderInputControl& s)
{
    const double scale = item->scale > 0 ? item->scale : 1;
    s.setRange(item->defaultValue / scale, item->minimum / scale, item->maximum / scale, 1 / scale);
}

int32_t EffectItemNumberControl::computeValueIndex() const
{
    const int32_t count = static_cast<int32_t>(item->values.size());
    const int32_t limit = std::max(count - (twoValues ? 2 : 1), 0);
    const int32_t current = setting ? (viewMode_ == 2 ? setting->currentSection : setting->currentPoint) : 0;
    return std::max(0, std::min(limit, current));
}

void EffectItemNumberControl::updateValue()
{
    const double scale = item->scale > 0 ? item->scale : 1;
    const int32_t count = static_cast<int32_t>(item->values.size());
    if (count == 0) return;
    auto at = [&](int32_t i) { return item->values[std::clamp(i, 0, count - 1)] / scale; };
    startSlider.leftEdgeMark = valueIndex == 0;
    startSlider.rightEdgeMark = valueIndex + 1 == valueCount;
    startSlider.setValue(at(valueIndex));
    if (twoValues) {
        endSlider.leftEdgeMark = false;
        endSlider.rightEdgeMark = valueIndex + 2 == valueCount;
        endSlider.setValue(at(valueIndex + 1));
    }
}

void EffectItemNumberControl::paintSliders()
{
    if (Control::nothingVisible(*this)) return;
    Control::PaintSection section(*this);
    startSlider.paint();
    if (twoValues) endSlider.paint();
}

void EffectItemNumberControl::updateSection()
{
    const int32_t index = computeValueIndex();
    if (index == valueIndex) return;
    valueIndex = index;
    updateValue();
    paintSliders();
}

void EffectItemNumberControl::resize()
{
    if (twoValues) {
        const int32_t w = std::max(1, (controlRect.width - 3 * marginWidth - headerWidth) / 2 - 1);
        startSlider.setPlacement(0, 0, w, 0);
        endSlider.setPlacement(-w, 0, w, 0);
        endSlider.visible = true;
    } else {
        startSlider.setPlacement(0, 0, 0, 0);
        endSlider.visible = false;
    }
    EffectItemBaseControl::resize();
}

void EffectItemNumberControl::setValueConverter(std::function<double(double, bool)> forward,
                                                std::function<double(double, bool)> inverse, double displayStep)
{
    for (Control::SliderInputControl* s : {&startSlider, &endSlider}) {
        s->fromStored = forward;
        s->toStored = inverse;
        s->mappedStep = displayStep;
        s->mappingOn = forward && inverse;
        applyRange(*s);
    }
    updateValue();
}

void EffectItemNumberControl::beginGesture()
{
    if (gestureOpen_ || !undoService || !effect || !*effect) return;
    gestureOpen_ = true;
    undoService->beginRecording();
    undoService->pushEffectUpdate(*effect);
    gestureTargets_.clear();
    const std::shared_ptr<Edit::Scene> scene = editService ? editService->getCurrentScene() : nullptr;
    if (scene && setting && setting->object && !scene->selection.objects.empty())
        gestureTargets_ = scene->getSelectedSameEffects(*setting->object, **effect);
    for (const auto& other : gestureTargets_) undoService->pushEffectUpdate(other);
}

void EffectItemNumberControl::endGesture()
{
    if (!gestureOpen_) return;
    gestureOpen_ = false;
    gestureTargets_.clear();
    if (undoService) undoService->commitStep();
}

void EffectItemNumberControl::changeValue(Control::SliderInputControl& slider, int32_t offset)
{
    if (!editService || !effect || !*effect || valueCount <= 0) return;
    // A change outside a reported gesture (a mapping's owner setting the
    // value) is still one step.
    const bool own = !gestureOpen_;
    if (own) beginGesture();
    const int32_t index = std::min(valueCount - 1, std::max(valueIndex + offset, 0));
    const double value = slider.getValue();
    {
        Edit::UpdateSection scope(*editService);
        scope.notifyObjectChanged = true;
        scope.refreshTimeSetting = true;
        const std::shared_ptr<Edit::Object> shown = setting ? setting->object : nullptr;
        scope.targetObject = shown;
        const std::shared_ptr<Effect::EffectBase> owner = *effect;
        item->setValue(value, index);
        // The slider has drawn the value; the panel need not repaint for it.
        if (setting) setting->changeShownByEditor = true;
        if (item->notify) {
            Effect::EffectBase::NotifyParam param;
            param.code = 1;
            param.scope = &scope;
            param.object = shown;
            param.effect = owner;
            param.item = item;
            owner->command(param);
        }
        const auto& items = owner->items;
        const auto found = std::find(items.begin(), items.end(), item);
        if (found != items.end()) {
            const size_t at = static_cast<size_t>(found - items.begin());
            for (const std::shared_ptr<Effect::EffectBase>& other : gestureTargets_) {
                if (at >= other->items.size()) continue;
                auto* same = dynamic_cast<Effect::EffectItemNumber*>(other->items[at]);
                if (!same || same->type != item->type || same->name != item->name) continue;
                if (same->movement != item->movement || same->values.size() != item->values.size()) continue;
                same->setValue(value, index);
            }
        }
    }
    // Whatever the scope fired, the mark goes with it.
    if (setting) setting->changeShownByEditor = false;
    if (own) endGesture();
}

void EffectItemNumberControl::updateMovement(const std::shared_ptr<Edit::Object>& focused,
                                             Effect::MovementDefine& define)
{
    if (!editService || !focused) return;
    Effect::MovementBase* chosen = &define.getMovement();
    System::Log::infoW("Component::EffectItemNumberControl::updateMovement", L"set move type [%s] layer=%d frame=%d",
                       chosen->name, focused->layer, focused->start);
    Edit::UpdateSection scope(*editService);
    scope.rebuildSettingPanel = true;
    scope.refreshColorSetting = true;
    scope.refreshTextSetting = true;
    scope.notifyObjectChanged = true;
    scope.refreshTimeSetting = true;
    scope.targetObject = focused;
    scope.openUndoStep();
    forEachSameItem([&](const std::shared_ptr<Edit::Object>& object, Effect::EffectItemNumber* number) {
        if (number->movement == chosen) return;
        if (undoService) undoService->pushObjectSection(object);
        forGroupOf(*number, [&](Effect::EffectItemNumber& member) {
            member.setMovement(*chosen);
            member.resizeValues(object->midPointCount() + 2);
            member.applyMovementSettings(object->midPointCount());
        });
    });
    const TimeControlHooks& hooks = timeControlHooks();
    if (item->movement && item->movement->timeControl && hooks.open && hooks.openOnMovementChoice &&
        hooks.openOnMovementChoice())
        hooks.open(focused, *item);
}

void EffectItemNumberControl::updateMovementFlag(const std::shared_ptr<Edit::Object>& focused,
                                                 Effect::MovementBase* movement, int32_t bit)
{
    if (!editService || !focused) return;
    System::Log::info("Component::EffectItemNumberControl::updateMovementFlag",
                      "toggle move flag [%d] layer=%d frame=%d", bit, focused->layer, focused->start);
    Edit::UpdateSection scope(*editService);
    scope.rebuildSettingPanel = true;
    scope.refreshColorSetting = true;
    scope.refreshTextSetting = true;
    scope.notifyObjectChanged = true;
    scope.refreshTimeSetting = true;
    scope.targetObject = focused;
    scope.openUndoStep();
    const bool on = (item->flags & bit) == 0;
    forEachSameItem([&](const std::shared_ptr<Edit::Object>& object, Effect::EffectItemNumber* number) {
        if (number->movement != movement) return;
        if (undoService) undoService->pushObjectSection(object);
        forGroupOf(*number, [&](Effect::EffectItemNumber& member) {
            if (((member.flags & bit) != 0) == on) return;
            member.flags ^= bit;
            member.resizeValues(object->midPointCount() + 2);
        });
    });
}

void EffectItemNumberControl::showMovementMenu()
{
    const std::shared_ptr<Edit::Object> focused = setting ? setting->object : nullptr;
    if (!focused || !item->movement) return;
    Effect::MovementBase* movement = item->movement;
    Window::PopupMenu menu;
    Menu::insertMovementMenu(menu, *item, [this, focused](Effect::MovementDefine* define) {
        if (define) updateMovement(focused, *define);
    });
    bool separated = false;
    auto flagEntry = [&](bool present, const wchar_t* text, int32_t bit) {
        if (!present) return;
        if (!separated) menu.insertSeparator();
        separated = true;
        menu.insertItem(menuText(text), [this, focused, movement, bit] { updateMovementFlag(focused, movement, bit); })
            .check((item->flags & bit) != 0);
    };
    flagEntry(movement->acceleration >= 0, L"加速", 1);
    flagEntry(movement->deceleration >= 0, L"減速", 2);
    flagEntry((movement->midPoints == 0 || movement->midPoints == 1) && movement->valueCount == -1, L"中間点無視", 4);
    if (!movement->defaultParams.empty()) {
        menu.insertSeparator();
        const std::wstring value = widen(Effect::ItemText::fromDouble(item->getMovementParams().front()));
        menu.insertItem(menuText(L"設定") + L" : " + value, [this, focused] {
            if (editService) Edit::EditCommand::showMovementValueDialog(*editService, focused, *item);
        });
    }
    if (Effect::EffectItemNumberGroup* group = item->group) {
        menu.insertSeparator();
        menu.insertItem(menuText(L"グループ化") + L" " + group->getDisplayName(),
                        [this, focused, group] {
                            if (editService)
                                Edit::EditCommand::toggleMovementGroup(*editService, focused, *group, *item);
                        })
            .check(group->grouped);
    }
    menu.show();
}

void EffectItemNumberControl::iconClicked()
{
    const std::shared_ptr<Edit::Object> focused = setting ? setting->object : nullptr;
    if (!focused || !item->movement) return;
    if (item->movement->timeControl) {
        if (const auto& open = timeControlHooks().open) open(focused, *item);
        return;
    }
    if (!item->movement->defaultParams.empty() && editService)
        Edit::EditCommand::showMovementValueDialog(*editService, focused, *item);
}

void installNumberEditor()
{
    Effect::setItemControlConstructor(typeid(Effect::EffectItemNumber),
                                      [](Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                                         Effect::EffectItem& item) -> std::shared_ptr<EffectItemBaseControl> {
                                          if (!static_cast<Effect::EffectItemNumber&>(item).shown) return nullptr;
                                          return std::make_shared<EffectItemNumberControl>(host, effect, item);
                                      });
}

}  // namespace Component
