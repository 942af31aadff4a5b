// The object area's context menu: the edit commands on the selection, or on
// empty space the insertion menu with the timeline's options, at the clicked
// frame snapped as a move is.
#include <cstdlib>

#include "core/TranslateService.h"
#include "dialogs/PopupMenuBuilder.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/EditSettings.h"
#include "edit/LayerEntry.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "panels/timeline/EditComponent.h"
#include "panels/timeline/EditLayerObjectControl.h"
#include "panels/timeline/ObjectBoundary.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Menu.h"
#include "window/Menu.h"
#include "window/WindowMouse.h"

namespace Component {

namespace {

std::wstring label(const wchar_t* text)
{
    if (auto* translate = Translate::translateService()) return translate->translateMenu(text);
    return text;
}

void greySubMenu(Window::BaseMenu& parent, const Window::BaseMenu& sub, bool enabled)
{
    const int position = parent.getSubMenuPosition(sub);
    if (position >= 0)
        Platform::Ui::enableMenuItem(parent.menu, static_cast<uint32_t>(position),
                                     Platform::Ui::MfByPosition | (enabled ? 0u : Platform::Ui::MfGrayed));
}

}  // namespace

void EditLayerObjectControl::contextMenu(int x, int y)
{
    Edit::Scene& s = scene();
    Edit::EditService& edit = *editService;
    const Edit::EditSettings& settings = edit.getSettings();
    Window::PopupMenu menu;
    const int32_t layer = std::max(layerAt(y), 0);
    int32_t frame = frameAt(x);
    const bool ctrl = Platform::Ui::isKeyDown(Platform::Ui::KeyControl);
    std::shared_ptr<Edit::Object> o;
    int32_t k = -1;
    if (!ctrl) {
        o = hitTestObject(x, y);
        if (o) {
            edit.clickSelectObject(tracking, o, settings.clickLayerObjectSelectGroup != 0);
            k = hitTestSectionPoint(*o, x);
        }
    }
    const int32_t t = 80000 / owner->zoomValue() + 1;
    int32_t best = t;
    findSnapFrame(frame, best);
    if (std::abs(best) < t) frame += best;
    drawDropMarker(frame);
    const int32_t splitFrame = settings.addSectionSplitByCursorFrame ? s.cursorFrame : frame;
    const bool hasCopy = !edit.getCopyBuffer().empty();

    if (s.selection.objects.empty()) {
        Window::BaseMenu add(menu, L"オブジェクトを追加");
        Menu::insertObjectAddMenu(add, layer, frame, 200);
        Window::BaseMenu filters(menu, L"フィルタ効果を追加");
        Menu::insertObjectAddMenu(filters, layer, frame, 201);
        menu.insertSeparator();
        menu.insertItem(label(L"貼り付け"),
                        [&edit, layer, frame] { Edit::EditCommand::pasteObject(edit, layer, frame); })
            .enable(hasCopy);
        menu.insertItem(label(L"空のフレームを挿入"),
                        [&edit, frame] { Edit::EditCommand::insertNullFrame(edit, frame); });
        menu.insertSeparator();
        Window::BaseMenu select(menu, L"オブジェクト選択");
        select.insertItem(label(L"全てのオブジェクトを選択"), [this] { selectAllObjects(); });
        select.insertItem(label(L"現在のフレーム以降に開始するオブジェクトを選択"),
                          [this] { selectObjectsFromCursor(); });
        select.insertItem(label(L"現在のフレーム以前に終了するオブジェクトを選択"),
                          [this] { selectObjectsToCursor(); });
        greySubMenu(menu, select, ctrl);
        menu.insertSeparator();
        owner->createOptionMenu(menu);
    } else {
        const bool target = !s.selection.objects.empty() || (s.focusObject && s.focusObject->layer >= 0);
        using namespace Edit::EditCommand;
        menu.insertItem(label(L"切り取り"), [&edit] { cutObject(edit, false); }).enable(target);
        menu.insertItem(label(L"コピー"), [&edit] { copyObject(edit); }).enable(target);
        menu.insertItem(label(L"貼り付け"), [&edit, layer, frame] { pasteObject(edit, layer, frame); }).enable(hasCopy);
        menu.insertItem(label(L"削除"), [&edit] { deleteObject(edit); }).enable(target);
        menu.insertItem(label(L"複製"), [&edit] { duplicateObject(edit); }).enable(target);
        const bool splittable = s.anyTargetObject(
            [splitFrame](const auto& object) { return object->start < splitFrame && splitFrame <= object->end; });
        menu.insertItem(label(L"分割"), [&edit, splitFrame] { splitObject(edit, splitFrame); }).enable(splittable);
        menu.insertSeparator();
        menu.insertItem(label(L"左側に詰める"), [&edit] { removeObjectLeftGap(edit); }).enable(target);
        menu.insertItem(label(L"切り取りして詰める"), [&edit] { cutObject(edit, true); }).enable(target);
        menu.insertItem(label(L"切り出し"), [&edit] { trimObject(edit); })
            .enable(target && s.frameRangeStart >= 0 && s.frameRangeEnd >= 0);
        menu.insertItem(label(L"長さを変更"), [&edit] { changeObjectLength(edit); }).enable(target);
        menu.insertSeparator();
        if (o && canSeparateAudioObject(edit)) {
            menu.insertItem(label(L"音声を分離"), [&edit] { separateAudioObject(edit); });
            menu.insertSeparator();
        }
        if (s.selection.holdsControl && s.selection.objects.size() >= 2) {
            menu.insertItem(label(L"対象レイヤー範囲を調整"), [&edit] { adjustTargetLayerRange(edit); });
            menu.insertSeparator();
        }
        menu.insertItem(label(L"中間点を追加"), [&edit, o, splitFrame] { createSection(edit, o, splitFrame); })
            .enable(o && o->canAddSection(splitFrame));
        menu.insertItem(label(L"中間点を削除"), [&edit, o, k] { deleteSection(edit, o, k); })
            .enable(o && k > 0 && k < o->midPointCount() + 1);
        menu.insertSeparator();
        MenuEntryList group;
        insertObjectGroupMenu(edit, group);
        menu.insertEntries(group);
        menu.insertSeparator();
        menu.insertItem(label(L"エイリアスを作成"), [&edit] { saveObjectAlias(edit); }).enable(target);
    }
    menu.show([this] { removeOverlay(); });
}

void EditLayerObjectControl::selectAllObjects()
{
    Edit::Scene& s = scene();
    for (int32_t l = 0; l <= s.lastUsedLayer; ++l)
        for (const std::shared_ptr<Edit::Object>& o : s.getLayer(l).objects) editService->selectObject(o, false);
    if (s.selection.objects.empty()) return;
    if (!service->getHeld()) service->holdKey(*this, 17);
    if (Event::EventService* events = get()) events->selectionChanged.notify();
}

void EditLayerObjectControl::selectObjectsFromCursor()
{
    const int32_t cursor = scene().cursorFrame;
    selectObjectsIf([cursor](const Edit::Object& o) { return o.start >= cursor; });
}

void EditLayerObjectControl::selectObjectsToCursor()
{
    const int32_t cursor = scene().cursorFrame;
    selectObjectsIf([cursor](const Edit::Object& o) { return o.end <= cursor; });
}

void EditLayerObjectControl::selectObjectsIf(const std::function<bool(const Edit::Object&)>& predicate)
{
    Edit::Scene& s = scene();
    for (int32_t l = 0; l <= s.lastUsedLayer; ++l) {
        if (isLayerLocked(s, l)) continue;
        for (const std::shared_ptr<Edit::Object>& o : s.getLayer(l).objects)
            if (!o->selected && predicate(*o)) s.addSelection(o);
    }
    if (s.selection.objects.empty()) return;
    if (!service->getHeld()) service->holdKey(*this, 17);
    if (Event::EventService* events = get()) events->selectionChanged.notify();
}

}  // namespace Component
