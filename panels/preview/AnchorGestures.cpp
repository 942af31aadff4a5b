// The input side of the anchor layer: hover, presses, drags, arrow keys and tooltips.
#include <algorithm>
#include <cstdlib>

#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "panels/preview/AnchorWindowControl.h"
#include "platform/os/SystemMetrics.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Window.h"
#include "window/ToolTips.h"

namespace Anchor {

namespace {

constexpr uint32_t vkLeft = 0x25, vkUp = 0x26, vkRight = 0x27, vkDown = 0x28;

bool held(Platform::Ui::ModifierKey key)
{
    return Platform::Ui::isKeyDown(key);
}

}  // namespace

bool AnchorWindowControl::setHover(AnchorItem* item)
{
    if (item == hover) return false;
    hover = item;
    if (item) {
        hoverEffect = item->effect;
        hoverIndex = item->index;
        hoverFlags = item->flags;
    } else {
        hoverEffect.reset();
    }
    return true;
}

void AnchorWindowControl::clearHover()
{
    if (!hover) return;
    hover = nullptr;
    hoverEffect.reset();
}

void AnchorWindowControl::mouseMove(int x, int y)
{
    if (setHover(hitTest(x, y))) paint();
    if (hover) restartHoverTracking();
}

void AnchorWindowControl::mouseDrag(int dx, int dy)
{
    drag(dx, dy);
}

void AnchorWindowControl::cancelDrag()
{
    endDrag();
}

bool AnchorWindowControl::dragKeyDown(uint32_t key)
{
    if (dragState == dragNone) return false;
    switch (key) {
        case vkLeft:
            --dragOffsetX;
            break;
        case vkUp:
            --dragOffsetY;
            break;
        case vkRight:
            ++dragOffsetX;
            break;
        case vkDown:
            ++dragOffsetY;
            break;
        default:
            return false;
    }
    drag(dragOffsetX, dragOffsetY);
    return true;
}

void AnchorWindowControl::keyUp()
{
    endDrag();
    if (Edit::EditService* edit = editService()) edit->clearSelectionOnClick(tracking_);
}

void AnchorWindowControl::leftDown(int x, int y)
{
    AnchorItem* candidate = hover;
    if (candidate && held(Platform::Ui::KeyControl)) {
        if (candidate->index == AnchorItem::indexWholeObject) {
        } else if (candidate->index < 0 || candidate->index > 99999999) {
            candidate = nullptr;
        } else {
            // A key point held with Ctrl drags the whole object instead.
            AnchorItem* position = nullptr;
            for (AnchorItem* item : items)
                if (item->index == AnchorItem::indexWholeObject && item->object == candidate->object &&
                    item->effect == candidate->effect) {
                    position = item;
                    break;
                }
            candidate = position;
        }
    }
    if (candidate) {
        press(x, y, buttonLeft, candidate);
        return;
    }
    if (service->isDoubleClick())
        if (AnchorItem* camera = findCameraAnchor())
            if (Edit::EditService* edit = editService()) edit->setFocusObject(camera->object);
}

void AnchorWindowControl::selectObjectForMenu(int32_t x, int32_t y)
{
    const AnchorItem* hit = hitTest(x, y);
    if (!hit || held(Platform::Ui::KeyControl)) return;
    std::shared_ptr<Edit::Object> object;
    if (hit->index == AnchorItem::indexWholeObject) {
        object = hit->object;
    } else if (hit->index >= 0 && hit->index < AnchorItem::indexWholeObject) {
        for (const AnchorItem* item : items)
            if (item->index == AnchorItem::indexWholeObject && item->object == hit->object &&
                item->effect == hit->effect) {
                object = item->object;
                break;
            }
    }
    Edit::EditService* edit = editService();
    if (object && edit)
        edit->clickSelectObject(tracking_, object, edit->getSettings().clickAnchorObjectSelectGroup != 0);
}

void AnchorWindowControl::rightDown(int x, int y)
{
    press(x, y, buttonRight, findCameraAnchor());
}

void AnchorWindowControl::mouseLeave()
{
    if (!hover) return;
    clearHover();
    paint();
}

void AnchorWindowControl::pressCancel()
{
    endDrag();
    if (Edit::EditService* edit = editService()) edit->clearSelectionOnClick(tracking_);
    const Platform::Ui::ScreenPoint p = service->lastPointer();
    mouseMove(p.x - rect->x, p.y - rect->y);
}

void AnchorWindowControl::beginUndo()
{
    if (Undo::UndoService* undo = undoService()) undo->beginRecording();
}

void AnchorWindowControl::recordUndo(const std::shared_ptr<Effect::EffectBase>& effect)
{
    if (!effect) return;
    if (Undo::UndoService* undo = undoService()) undo->pushEffectUpdate(effect);
}

void AnchorWindowControl::press(int32_t x, int32_t y, int32_t button, AnchorItem* target)
{
    if (dragState != dragNone) return;
    dragOffsetX = dragOffsetY = 0;
    if (!target) {
        service->beginDrag(x, y, service->cursor.defaultCursor);
        return;
    }
    // What an effect's call may change (the hover, the list on a repaint)
    // must not reach the press: it works on its own copy of the handle.
    const std::shared_ptr<Edit::Object> object = target->object;
    const std::shared_ptr<Effect::EffectBase> effect = target->effect;
    const int32_t flags = target->flags;
    const bool ctrl = held(Platform::Ui::KeyControl);
    auto event = [&](const AnchorItem& item, int32_t code) {
        AnchorEvent e = AnchorEvent::fromItem(item, this, code);
        e.shift = held(Platform::Ui::KeyShift);
        e.ctrl = ctrl;
        return e;
    };
    Edit::EditService* edit = editService();

    if (button == buttonRight) {
        events.push_back(event(*target, AnchorEvent::codeDragRight));
        service->beginDrag(x, y, &Window::WindowMouseService::sizeAll);
        dragState = dragRight;
        beginUndo();
        recordUndo(effect);
        return;
    }
    if (flags & AnchorItem::flagClickOnly) {
        AnchorEvent click = event(*target, AnchorEvent::codeClick);
        if (effect) effect->anchorEvent(click);
        return;
    }
    const AnchorItem item = *target;
    const bool doubleClick = service->isDoubleClick();
    if (!ctrl && edit) {
        const bool singleFocus = edit->getSettings().singleClickFocusAnchorObject != 0;
        if (singleFocus != doubleClick) edit->setFocusObject(object);
    }
    bool clicked = false;
    if (doubleClick) {
        AnchorEvent e = event(item, AnchorEvent::codeDoubleClick);
        if (effect && effect->anchorEvent(e)) return;
        clicked = true;
    }
    if (!clicked) {
        if ((flags & AnchorItem::flagSelectable) && edit)
            edit->clickSelectObject(tracking_, object, edit->getSettings().clickAnchorObjectSelectGroup != 0);
        AnchorEvent e = event(item, AnchorEvent::codeClick);
        if (effect) effect->anchorEvent(e);
    }
    service->beginDrag(x, y, &Window::WindowMouseService::sizeAll);

    const Edit::Scene* scene = edit ? edit->getCurrentScene().get() : nullptr;
    if (scene && !scene->selection.objects.empty() && (flags & AnchorItem::flagSelectable)) {
        const auto& selected = scene->selection.objects;
        for (AnchorItem* other : items) {
            if (!(other->flags & AnchorItem::flagSelectable) || other->index != AnchorItem::indexWholeObject) continue;
            if (std::find(selected.begin(), selected.end(), other->object) == selected.end()) continue;
            if (dragState == dragNone) {
                dragState = dragLeft;
                beginUndo();
            }
            events.push_back(event(*other, AnchorEvent::codeDrag));
            recordUndo(other->effect);
        }
        return;
    }
    events.push_back(event(item, AnchorEvent::codeDrag));
    dragState = dragLeft;
    beginUndo();
    recordUndo(effect);
    if ((flags & AnchorItem::flagSourceSize) && effect && effect->kind == Effect::EffectBase::kindOutput && object &&
        !object->effects.empty())
        recordUndo(object->effects.front());
}

void AnchorWindowControl::drag(int32_t dx, int32_t dy)
{
    if (dragState == dragNone) return;
    dragOffsetX = dx;
    dragOffsetY = dy;
    const bool shift = held(Platform::Ui::KeyShift);
    if (shift) {
        if (std::abs(dx) < std::abs(dy))
            dx = 0;
        else
            dy = 0;
    }
    Edit::EditService* edit = editService();
    if (!edit) return;
    Edit::UpdateSection scope(*edit);
    scope.refreshSettingPanel = true;
    scope.refreshTimeSetting = true;
    scope.refreshColorSetting = true;
    scope.notifyObjectChanged = true;
    for (AnchorEvent& e : events) {
        const bool free = (e.flags & AnchorItem::flagNoShiftConstraint) != 0;
        const int32_t vx = free ? dragOffsetX : dx, vy = free ? dragOffsetY : dy;
        e.deltaX = vx - e.lastX;
        e.deltaY = vy - e.lastY;
        e.lastX = vx;
        e.lastY = vy;
        e.shift = shift;
        if (e.effect) e.effect->anchorEvent(e);
    }
}

void AnchorWindowControl::endDrag()
{
    if (dragState == dragNone) return;
    events.clear();
    dragState = dragNone;
    if (Undo::UndoService* undo = undoService()) undo->commitStep();
}

void AnchorWindowControl::hoverTip()
{
    const AnchorItem* item = hover;
    if (!item || !(item->flags & AnchorItem::flagTooltip) || !item->object || item->object->layer == -1 ||
        !item->effect)
        return;
    const wchar_t* fixed = nullptr;
    if (item->index == AnchorItem::indexClippingButton)
        fixed = L"クリッピングオブジェクトの視覚化";
    else if (item->index == AnchorItem::indexCameraModeButton)
        fixed =
            L"カメラ制御の視点モードを切り替え\n緑色:カメラ視点\n白色:カメラ視点(編集不可)\n灰色:編集用視点(自由移動)";
    else if (item->flags & AnchorItem::flagSizeEdge)
        fixed = (item->flags & AnchorItem::flagSourceSize) ? L"サイズの変更" : L"拡大率の変更";
    if (fixed) {
        static const int cursorHeight = Platform::Os::querySystemMetrics().cursorHeight;
        Platform::Ui::ScreenPoint p = Platform::Ui::getCursorPos();
        p.y += cursorHeight;
        Window::ToolTips::show(p, fixed, -1);
        return;
    }
    Effect::EffectBase* named = item->effect.get();
    if (named->kind == Effect::EffectBase::kindOutput && !item->object->effects.empty())
        named = item->object->effects.front().get();
    Edit::EditService* edit = editService();
    const std::wstring layer = edit ? edit->getLayerName(item->object->layer) : std::wstring();
    Window::ToolTips::showAtCursor(layer + L" : " + named->getDisplayName(), -1);
}

}  // namespace Anchor
