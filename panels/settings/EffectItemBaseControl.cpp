#include "panels/settings/EffectItemBaseControl.h"

#include <algorithm>

#include "core/Failure.h"
#include "core/GlobalTables.h"
#include "core/SettingService.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItem.h"
#include "effect/EffectItemNumber.h"
#include "panels/settings/EffectSetting.h"
#include "panels/settings/SettingComponent.h"

namespace Component {

namespace {

int32_t styleValue(const char* key)
{
    auto* settings = System::getInstance<Setting::SettingService>();
    return settings ? settings->layout.getValue(key).toInt(0) : 0;
}

}  // namespace

int32_t EffectItemBaseControl::defaultRowHeight()
{
    return Global::settingItemHeight + 2;
}

EffectItemBaseControl::EffectItemBaseControl(Window::WindowControlHost& host,
                                             std::shared_ptr<Effect::EffectBase>* effect_, int32_t rowHeight_)
    : WindowControlRenderTarget(host, 0, 0, 0, rowHeight_),
      editService(System::getInstance<Edit::EditService>()),
      effect(effect_),
      setting(SettingComponent::instance()),
      headerWidth(styleValue("SettingItemHeaderWidth")),
      marginWidth(styleValue("SettingItemMarginWidth")),
      rowHeight(rowHeight_),
      controls(*this),
      valueArea(controls, marginWidth, 0, -marginWidth, -2)
{
}

EffectItemBaseControl::~EffectItemBaseControl()
{
    clickCallback = nullptr;
    hoverCallback = nullptr;
}

void EffectItemBaseControl::updateLayout()
{
    WindowControl::updateLayout();
    const Window::MouseRect r = controlRect;
    const int32_t left = r.x + static_cast<int32_t>(static_cast<float>(r.width) * leftFraction);
    const int32_t right = r.x + static_cast<int32_t>(static_cast<float>(r.width) * rightFraction);
    setRect(left, r.y, std::max(left, right), r.y + r.height);
}

void EffectItemBaseControl::resize()
{
    controls.layoutRect = controlRect;
    controls.updateLayout();
}

bool EffectItemBaseControl::ownsSelectedEffect() const
{
    return effect && *effect && EffectSetting::selectedEffect() == effect->get();
}

void EffectItemBaseControl::paintRowBackground()
{
    const float w = static_cast<float>(controlRect.width), h = static_cast<float>(controlRect.height);
    if (ownsSelectedEffect()) {
        fillRectangle(2, 2, w - 2, h - 2, *brushes->brush(Control::brushGroupingSelect));
        return;
    }
    fillRectangle(0, 0, w, h, *brushes->brush(hovered ? Control::brushGroupingHover : Control::brushGrouping));
}

void EffectItemBaseControl::paint()
{
    if (Control::nothingVisible(*this)) return;
    Control::PaintSection section(*this);
    if (clickCallback && hovered) paintRowBackground();
    for (size_t i = 0; i < controls.controls.size(); ++i) {
        Window::WindowControl* c = controls.controls[i];
        if (c->visible) c->paint();
    }
}

void EffectItemBaseControl::leftDown(int, int)
{
    if (!clickCallback) return;
    if (service && service->getPressed() == this) service->beginClick();
    // The callback may rebuild the block and delete this row.
    const std::function<void()> callback = clickCallback;
    callback();
}

void EffectItemBaseControl::mouseEnter()
{
    if (!clickCallback) return;
    if (Control::nothingVisible(*this)) return;
    Control::PaintSection section(*this);
    paintRowBackground();
    for (size_t i = 0; i < controls.controls.size(); ++i) {
        Window::WindowControl* c = controls.controls[i];
        if (c->visible) c->paint();
    }
}

void EffectItemBaseControl::mouseLeave()
{
    mouseEnter();
}

void EffectItemBaseControl::hoverTip()
{
    if (hoverCallback) hoverCallback();
}

void EffectItemBaseControl::updateFile(const std::wstring&)
{
    throw System::makeMessageException("Component::EffectItemBaseControl::updateFile", "not implement.");
}

void EffectItemBaseControl::setFileInformationHover()
{
    std::shared_ptr<Effect::EffectBase>* owner = effect;
    hoverCallback = [owner] {
        if (!owner || !*owner) return;
        Effect::EffectBase::NotifyParam param;
        param.code = 100;
        (*owner)->command(param);
    };
}

void EffectItemBaseControl::forEachSameItem(const SameNumberCallback& callback)
{
    auto* number = dynamic_cast<Effect::EffectItemNumber*>(getItem());
    const std::shared_ptr<Edit::Object> shown = setting ? setting->object : nullptr;
    if (!number || !shown || !effect || !*effect) return;
    callback(shown, number);
    const std::shared_ptr<Edit::Scene> scene = editService ? editService->getCurrentScene() : nullptr;
    if (!scene || scene->selection.objects.empty()) return;
    const auto& items = (*effect)->items;
    const auto found = std::find(items.begin(), items.end(), number);
    if (found == items.end()) return;
    const size_t index = static_cast<size_t>(found - items.begin());
    for (const auto& [object, other] : scene->getSelectedSameEffectObjects(*shown, **effect)) {
        if (index >= other->items.size()) continue;
        Effect::EffectItem& same = *other->items[index];
        if (same.type != number->type || same.name != number->name) continue;
        if (auto* n = dynamic_cast<Effect::EffectItemNumber*>(&same)) callback(object, n);
    }
}

void EffectItemBaseControl::writeItemValue(Edit::UpdateSection& scope, Effect::EffectItem& item,
                                           const std::function<bool(Effect::EffectItem&)>& accepts,
                                           const std::function<void(Effect::EffectItem&)>& write)
{
    scope.notifyObjectChanged = true;
    scope.refreshTimeSetting = true;
    const std::shared_ptr<Edit::Object> shown = setting ? setting->object : nullptr;
    scope.targetObject = shown;
    scope.openUndoStep();
    Undo::UndoService* undo = editService ? editService->getUndoService() : nullptr;
    const std::shared_ptr<Effect::EffectBase> owner = *effect;
    if (undo) undo->pushEffectUpdate(owner);
    write(item);
    sendItemChanged(scope, item);
    const std::shared_ptr<Edit::Scene>& scene = scope.scene;
    if (!scene || !shown || scene->selection.objects.empty()) return;
    const auto& items = owner->items;
    const auto found = std::find(items.begin(), items.end(), &item);
    if (found == items.end()) return;
    const size_t index = static_cast<size_t>(found - items.begin());
    for (const std::shared_ptr<Effect::EffectBase>& other : scene->getSelectedSameEffects(*shown, *owner)) {
        if (index >= other->items.size()) continue;
        Effect::EffectItem& same = *other->items[index];
        if (same.type != item.type || same.name != item.name || !accepts(same)) continue;
        if (undo) undo->pushEffectUpdate(other);
        write(same);
    }
}

void EffectItemBaseControl::sendItemChanged(Edit::UpdateSection& scope, Effect::EffectItem& item)
{
    if (!item.notify || !effect || !*effect) return;
    const std::shared_ptr<Effect::EffectBase> owner = *effect;
    Effect::EffectBase::NotifyParam param;
    param.code = 1;
    param.scope = &scope;
    param.object = setting ? setting->object : nullptr;
    param.effect = owner;
    param.item = &item;
    owner->command(param);
}

void EffectItemBaseControl::writeOwnItem(Edit::UpdateSection& scope, Effect::EffectItem& item, bool notify,
                                         const std::function<void()>& write)
{
    if (!effect || !*effect) return;
    scope.notifyObjectChanged = true;
    scope.refreshTimeSetting = true;
    scope.targetObject = setting ? setting->object : nullptr;
    scope.openUndoStep();
    if (Undo::UndoService* undo = editService ? editService->getUndoService() : nullptr)
        undo->pushEffectUpdate(*effect);
    write();
    if (notify) sendItemChanged(scope, item);
}

}  // namespace Component
