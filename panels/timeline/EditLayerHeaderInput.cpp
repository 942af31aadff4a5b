// The layer header's presses: a click shows or hides a layer, Ctrl+click
// selects its objects, a drag moves the layer (one undo step per press), and
// the layer menu's commands.
#include <algorithm>

#include "core/TranslateService.h"
#include "edit/EditService.h"
#include "edit/LayerEntry.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "panels/timeline/EditComponent.h"
#include "panels/timeline/EditLayerHeaderControl.h"
#include "platform/ui/KeyState.h"
#include "window/Menu.h"
#include "window/WindowMouse.h"

namespace Component {

namespace {

std::wstring label(const wchar_t* text)
{
    if (auto* translate = Translate::translateService()) return translate->translateMenu(text);
    return text;
}

// The scope of a layer command: its events and undo step.
void openLayerScope(Edit::UpdateSection& section)
{
    section.notifyObjectChanged = true;
    section.notifyLayerChanged = true;
    section.refreshTimeSetting = true;
    section.openUndoStep();
}

const std::shared_ptr<Edit::Layer>& layerOf(Edit::Scene& scene, int32_t layer)
{
    scene.ensureLayer(layer);
    return scene.findLayer(layer)->layer;
}

}  // namespace

void EditLayerHeaderControl::leftDown(int, int)
{
    if (hoverLayer < 0) return;
    service->beginDrag(0, 0, &Window::WindowMouseService::sizeNS);
    paintRow(hoverLayer);
}

void EditLayerHeaderControl::mouseDrag(int, int y)
{
    const int32_t from = hoverLayer;
    if (from < 0) return;
    Edit::Scene& s = owner->scene();
    const int32_t to = std::max(0, y / rowHeight + s.displayLayer);
    if (to == from) return;
    Edit::EditService& edit = *owner->editService;
    Undo::UndoService* undo = edit.getUndoService();
    if (!dragging) {
        dragging = true;
        if (undo) {
            undo->beginRecording();
            undo->pushLayerMove(layerOf(s, from));
        }
    }
    {
        Edit::UpdateSection section(edit);
        section.updateLayers = true;
        s.ensureLayer(std::max(from, to));
        if (s.moveLayer(from, to)) hoverLayer = to;
    }
    paint();
    owner->refreshAfterChange(-1);
}

void EditLayerHeaderControl::endMove()
{
    if (dragging) {
        dragging = false;
        if (Undo::UndoService* undo = owner->editService->getUndoService()) undo->commitStep();
        if (Event::EventService* events = get()) {
            events->objectChanged.notify({});
            events->layerChanged.notify();
        }
    }
    if (hoverLayer >= 0) paintRow(hoverLayer);
}

void EditLayerHeaderControl::pressCancel()
{
    endMove();
}

// A shortcut during the move reaches the header as a cancelled drag alone:
// the move ends here too, or its undo step would stay open.
void EditLayerHeaderControl::cancelDrag()
{
    endMove();
}

void EditLayerHeaderControl::leftUp(int, int)
{
    if (hoverLayer < 0 || service->isDragStarted()) return;
    if (!Platform::Ui::isKeyDown(Platform::Ui::KeyControl)) {
        toggleLayerHide(hoverLayer);
        return;
    }
    Edit::Scene& s = owner->scene();
    for (const std::shared_ptr<Edit::Object>& o : s.getLayer(hoverLayer).objects)
        owner->editService->selectObject(o, false);
    if (s.selection.objects.empty()) return;
    if (service->getPressed() && !service->getHeld()) service->holdKey(*service->getPressed(), 17);
    if (Event::EventService* events = get()) events->selectionChanged.notify();
}

void EditLayerHeaderControl::keyUp()
{
    owner->editService->clearSelectionOnClick(tracking);
}

void EditLayerHeaderControl::rightDown(int x, int y)
{
    if (!service || service->getPressed() != this) return;
    Window::WindowControl& area = owner->objectArea;
    service->passPress(owner->objectArea);
    owner->objectArea.rightDown(x + controlRect.x - area.controlRect.x, y + controlRect.y - area.controlRect.y);
}

void EditLayerHeaderControl::contextMenu(int, int)
{
    const int32_t l = hoverLayer;
    if (l < 0) return;
    const Edit::LayerEntry& entry = owner->scene().getLayer(l);
    const bool locked = entry.layer && entry.layer->lock;
    const bool hidden = entry.layer && entry.layer->hide;
    Window::PopupMenu menu;
    menu.insertItem(label(L"レイヤーをロック"), [this, l] { toggleLayerLock(l); }).check(locked);
    menu.insertItem(label(L"レイヤーの表示"), [this, l] { toggleLayerHide(l); }).check(!hidden);
    menu.insertItem(label(L"レイヤー名を変更"), [this, l] { renameLayer(l); });
    menu.insertItem(label(L"他のレイヤーを表示/非表示"), [this, l] { toggleOtherLayers(l); });
    menu.insertSeparator();
    menu.insertItem(label(L"レイヤーを挿入"), [this, l] { insertLayer(l); });
    menu.insertItem(label(L"レイヤーを削除"), [this, l] { deleteLayer(l); });
    menu.insertSeparator();
    owner->createOptionMenu(menu);
    menu.show();
}

void EditLayerHeaderControl::toggleLayerHide(int32_t l)
{
    toggleLayerFlag(l, &Edit::Layer::hide);
}

void EditLayerHeaderControl::toggleLayerLock(int32_t l)
{
    toggleLayerFlag(l, &Edit::Layer::lock);
}

void EditLayerHeaderControl::toggleLayerFlag(int32_t l, bool Edit::Layer::*flag)
{
    Edit::EditService& edit = *owner->editService;
    Edit::UpdateSection section(edit);
    openLayerScope(section);
    const std::shared_ptr<Edit::Layer> record = layerOf(owner->scene(), l);
    if (Undo::UndoService* undo = edit.getUndoService()) undo->pushLayerUpdate(record);
    (*record).*flag = !((*record).*flag);
}

void EditLayerHeaderControl::toggleOtherLayers(int32_t l)
{
    Edit::EditService& edit = *owner->editService;
    Edit::Scene& s = owner->scene();
    Edit::UpdateSection section(edit);
    openLayerScope(section);
    s.ensureLayer(l);
    bool allShown = true;
    for (const auto& entry : s.layers) allShown = allShown && !entry->layer->hide;
    for (int32_t j = 0; j < s.layerCount(); ++j) {
        Edit::Layer& layer = *s.layers[j]->layer;
        if (Undo::UndoService* undo = edit.getUndoService()) undo->pushLayerUpdate(s.layers[j]->layer);
        layer.hide = allShown && j != l;
    }
}

void EditLayerHeaderControl::renameLayer(int32_t l)
{
    Edit::EditService& edit = *owner->editService;
    const Edit::LayerEntry& entry = owner->scene().getLayer(l);
    std::wstring text = entry.layer ? entry.layer->name : std::wstring();
    if (!edit.dialogHooks.inputString || !edit.dialogHooks.inputString(label(L"レイヤー名を変更"), text)) return;
    Edit::UpdateSection section(edit);
    openLayerScope(section);
    const std::shared_ptr<Edit::Layer> record = layerOf(owner->scene(), l);
    Edit::Layer& layer = *record;
    if (Undo::UndoService* undo = edit.getUndoService()) undo->pushLayerUpdate(record);
    layer.name = text;
}

void EditLayerHeaderControl::insertLayer(int32_t l)
{
    Edit::EditService& edit = *owner->editService;
    Edit::Scene& s = owner->scene();
    Edit::UpdateSection section(edit);
    openLayerScope(section);
    section.updateLayers = true;
    const int32_t f = s.lastUsedLayer + 1;
    s.ensureLayer(std::max(f, l));
    const int32_t at = s.moveLayer(f, l) ? l : f;
    Edit::LayerEntry& entry = *s.findLayer(at);
    entry.resetLayer();
    if (Undo::UndoService* undo = edit.getUndoService()) undo->pushLayerInsert(entry.layer);
}

void EditLayerHeaderControl::deleteLayer(int32_t l)
{
    if (hoverLayer >= 0) {
        const int32_t old = hoverLayer;
        hoverLayer = -1;
        hoverChanged(old);
    }
    Edit::EditService& edit = *owner->editService;
    Edit::Scene& s = owner->scene();
    if (l >= s.layerCount()) return;
    Edit::UpdateSection section(edit);
    openLayerScope(section);
    section.updateLayers = true;
    Undo::UndoService* undo = edit.getUndoService();
    if (undo)
        for (const std::shared_ptr<Edit::Object>& o : s.getLayer(l).objects) undo->pushObjectDelete(o);
    if (undo) undo->pushLayerDelete(s.getLayer(l).layer);
    s.deleteLayer(l);
}

}  // namespace Component
