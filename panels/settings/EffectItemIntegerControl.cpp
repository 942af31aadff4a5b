#include "panels/settings/EffectItemIntegerControl.h"

#include <cmath>
#include <typeindex>

#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/ItemControlTable.h"
#include "panels/settings/EffectItemNumberControl.h"
#include "panels/settings/SettingComponent.h"
#include "panels/settings/SettingText.h"

namespace Component {

EffectItemIntegerControl::EffectItemIntegerControl(Window::WindowControlHost& host,
                                                   std::shared_ptr<Effect::EffectBase>* effect,
                                                   Effect::EffectItem& item_, bool layerRange_)
    : EffectItemControl(host, effect, item_, defaultRowHeight()),
      undoService(System::getInstance<Undo::UndoService>()),
      layerRange(layerRange_),
      label(valueArea, 0, 0, headerWidth, 0, effectText(item_.name), 0),
      slider(valueArea, headerWidth + marginWidth, 0, 0)
{
    Control::LayoutControl::leaveMouseService(label);
    slider.setRange(item->defaultValue, item->minimum, item->maximum, 1.0);
    if (setting) {
        slider.hidePointerWhileDragging = setting->slideMouseHidden != 0;
        slider.hideStepButtons = setting->sliderButtonHidden != 0;
        slider.positionBar = !layerRange && setting->sliderCursorHidden == 0;
    }
    if (layerRange) {
        slider.zeroLabel = L"---";
        slider.zeroLabelOption = true;
    } else if (item->label) {
        slider.zeroLabel = item->label;
        slider.zeroLabelOption = true;
    }
    slider.textBox.joinGroup(editorFocusGroup());
    slider.onBeginEdit = [this](Control::SliderInputControl&) { beginGesture(); };
    slider.onEndEdit = [this](Control::SliderInputControl&) { endGesture(); };
    slider.onChange = [this](Control::SliderInputControl&) { changeValue(); };
    updateValue();
}

EffectItemIntegerControl::~EffectItemIntegerControl()
{
    try {
        endGesture();
    } catch (...) {
    }
}

void EffectItemIntegerControl::updateValue()
{
    slider.setValue(item->value);
}

void EffectItemIntegerControl::beginGesture()
{
    if (gestureOpen_ || !undoService || !effect || !*effect) return;
    gestureOpen_ = true;
    undoService->beginRecording();
    if (layerRange) {
        if (setting && setting->object) undoService->pushObjectLayerRange(setting->object);
    } else {
        undoService->pushEffectUpdate(*effect);
    }
}

void EffectItemIntegerControl::endGesture()
{
    if (!gestureOpen_) return;
    gestureOpen_ = false;
    if (undoService) undoService->commitStep();
}

void EffectItemIntegerControl::changeValue()
{
    if (!editService) return;
    const bool own = !gestureOpen_;
    if (own) beginGesture();
    const int32_t v = static_cast<int32_t>(std::lround(slider.getValue()));
    {
        Edit::UpdateSection scope(*editService);
        scope.notifyObjectChanged = true;
        scope.refreshTimeSetting = true;
        const std::shared_ptr<Edit::Object> shown = setting ? setting->object : nullptr;
        scope.targetObject = shown;
        item->value = v;
        if (layerRange) {
            scope.updateLayers = true;
            if (shown && scope.scene)
                if (Edit::LayerEntry* entry = scope.scene->findLayer(shown->layer)) entry->needsRangeRebuild = true;
        }
    }
    if (own) endGesture();
}

void installIntegerEditors()
{
    auto make = [](Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                   Effect::EffectItem& item) -> std::shared_ptr<EffectItemBaseControl> {
        auto& integer = static_cast<Effect::EffectItemInteger&>(item);
        if (!integer.shown || item.type == Effect::EffectItem::typeStoredInteger) return nullptr;
        if (item.type == Effect::EffectItem::typeLayerRange)
            return std::make_shared<EffectItemLayerRangeControl>(host, effect, item);
        return std::make_shared<EffectItemIntegerControl>(host, effect, item);
    };
    Effect::setItemControlConstructor(typeid(Effect::EffectItemInteger), make);
    Effect::setItemControlConstructor(typeid(Effect::EffectItemLayerRange), make);
}

}  // namespace Component
