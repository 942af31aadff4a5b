#include "menus/EditMenu.h"

#include <memory>
#include <vector>

#include "core/EventService.h"
#include "core/Singleton.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/EditSettings.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "plugin/InputService.h"
#include "render/CacheService.h"
#include "render/RenderService.h"

namespace Menu {

namespace {

using Edit::EditService;
using Edit::Object;
using Edit::Scene;
namespace Command = Edit::EditCommand;

EditService* edit()
{
    return System::getInstance<EditService>();
}

// Runs the body with the edit service, when there is one.
template <class F>
std::function<void()> withEdit(F body)
{
    return [body] {
        if (EditService* e = edit()) body(*e);
    };
}

// An enable rule over the current scene; false without an edit service.
template <class F>
std::function<bool()> onScene(F rule)
{
    return [rule] {
        EditService* e = edit();
        return e && e->getCurrentScene() && rule(*e, *e->getCurrentScene());
    };
}

bool rangeValid(const Scene& s)
{
    return s.frameRangeStart >= 0 && s.frameRangeEnd >= 0;
}

// Stores a new range, shows it and tells the range's handlers.
void setRange(EditService& edit, int32_t start, int32_t end)
{
    Scene& s = *edit.getCurrentScene();
    if (s.frameRangeStart == start && s.frameRangeEnd == end) return;
    s.frameRangeStart = start;
    s.frameRangeEnd = end;
    if (start < 0 && end < 0 && edit.panelHooks.frameRangeCleared) edit.panelHooks.frameRangeCleared();
    if (Event::EventService* events = edit.getEventService()) events->selectedRangeChanged.notify(start, end);
}

// The object of the layer that covers the frame, or null.
std::shared_ptr<Object> objectAt(const Scene& s, int32_t layer, int32_t frame)
{
    if (layer < 0 || layer >= s.layerCount()) return nullptr;
    const Edit::LayerEntry& entry = s.getLayer(layer);
    const auto it = entry.lowerBoundByEnd(frame);
    if (it == entry.objects.end() || !*it || (*it)->start > frame) return nullptr;
    return *it;
}

std::vector<std::shared_ptr<Object>> targets(const Scene& s)
{
    if (!s.selection.objects.empty()) return s.selection.objects;
    if (s.focusObject && s.focusObject->layer != -1) return {s.focusObject};
    return {};
}

}  // namespace

bool EditMenu::hasTargets(const Scene& s)
{
    return !s.selection.objects.empty() || (s.focusObject && s.focusObject->layer != -1);
}

bool EditMenu::canDeleteMidPoint(const Scene& s)
{
    const int32_t c = s.cursorFrame;
    return s.anyTargetObject([c](const std::shared_ptr<Object>& o) {
        if (!o || c < o->start || c > o->end) return false;
        const int32_t k = o->getSectionIndex(c);
        const int64_t first = k == 0 ? o->start : int64_t{o->start} + o->midPoints[static_cast<size_t>(k - 1)];
        return c == first && o->canAddSection(c);
    });
}

bool EditMenu::canClearGroup(const Scene& s)
{
    if (!s.selection.objects.empty()) {
        for (const auto& o : s.selection.objects)
            if (!o || !o->group) return false;
        return true;
    }
    return s.focusObject && s.focusObject->layer != -1 && s.focusObject->group;
}

bool EditMenu::canUndo(const Scene& s)
{
    return s.undoHistory.undoneCount < s.undoHistory.steps.size();
}

bool EditMenu::canRedo(const Scene& s)
{
    return s.undoHistory.undoneCount > 0;
}

void EditMenu::moveToRangeStart(EditService& edit)
{
    const Scene& s = *edit.getCurrentScene();
    edit.setCursorFrame(rangeValid(s) ? s.frameRangeStart : 0);
}

void EditMenu::moveToRangeEnd(EditService& edit)
{
    const Scene& s = *edit.getCurrentScene();
    edit.setCursorFrame(rangeValid(s) ? s.frameRangeEnd : s.lastFrame);
}

void EditMenu::setRangeStart(EditService& edit)
{
    const Scene& s = *edit.getCurrentScene();
    const int32_t c = s.cursorFrame, e = s.frameRangeEnd, last = s.lastFrame;
    if (e >= 0 && c <= e)
        setRange(edit, c, e);
    else if (c <= last)
        setRange(edit, c, last);
    else
        setRange(edit, last, c);
}

void EditMenu::setRangeEnd(EditService& edit)
{
    const Scene& s = *edit.getCurrentScene();
    const int32_t c = s.cursorFrame, start = s.frameRangeStart;
    setRange(edit, start >= 0 && start <= c ? start : 0, c);
}

void EditMenu::clearRange(EditService& edit)
{
    const Scene& s = *edit.getCurrentScene();
    if (s.frameRangeStart == -1 && s.frameRangeEnd == -1) return;
    setRange(edit, -1, -1);
}

void EditMenu::focusObjectAtCursor(EditService& edit)
{
    const Scene& s = *edit.getCurrentScene();
    const int32_t c = s.cursorFrame;
    const int32_t n = s.lastUsedLayer + 1;
    if (n <= 0) return;
    const std::shared_ptr<Object>& focus = s.focusObject;
    int32_t start = 0;
    if (focus && focus->layer >= 0 && focus->start <= c && c <= focus->end) start = focus->layer + 1;
    for (int32_t i = 0; i < n; ++i) {
        const std::shared_ptr<Object> o = objectAt(s, (start + i) % n, c);
        if (!o) continue;
        if (o != focus) edit.setFocusObject(o);
        return;
    }
}

void EditMenu::focusNextObject(EditService& edit)
{
    const Scene& s = *edit.getCurrentScene();
    const std::shared_ptr<Object> focus = s.focusObject;
    if (!focus || focus->layer < 0 || focus->layer >= s.layerCount()) return;
    const Edit::LayerEntry& entry = s.getLayer(focus->layer);
    const auto it = entry.lowerBoundByEnd(focus->end + 1);
    if (it == entry.objects.end() || !*it) return;
    const std::shared_ptr<Object> next = *it;
    edit.setFocusObject(next);
    edit.setCursorFrame(next->start);
}

void EditMenu::focusPreviousObject(EditService& edit)
{
    const Scene& s = *edit.getCurrentScene();
    const std::shared_ptr<Object> focus = s.focusObject;
    if (!focus || focus->layer < 0 || focus->layer >= s.layerCount()) return;
    const Edit::LayerEntry& entry = s.getLayer(focus->layer);
    const auto it = entry.upperBoundByStart(focus->start - 1);
    if (it == entry.objects.begin()) return;
    const std::shared_ptr<Object> previous = *std::prev(it);
    if (!previous) return;
    edit.setFocusObject(previous);
    edit.setCursorFrame(previous->start);
}

void EditMenu::toggleTargetsShown(EditService& edit)
{
    const std::vector<std::shared_ptr<Object>> list = targets(*edit.getCurrentScene());
    if (list.empty() || !list.front() || list.front()->effects.empty()) return;
    Command::setEnableObject(edit, list, list.front()->effects.front()->disable);
}

void EditMenu::discardCaches(EditService& edit)
{
    Edit::UpdateSection section(edit);
    section.rebuildSettingPanel = true;
    section.refreshColorSetting = true;
    section.refreshTextSetting = true;
    section.refreshTimeSetting = true;
    section.notifyObjectChanged = true;
    if (auto* caches = System::getInstance<Cache::CacheService>()) {
        caches->model.cache.clear();
        caches->vram.clear();
        caches->waveform.clear();
        caches->image.clear();
        caches->audio.clear();
    }
    // Closing the files also raises the media generation: sources read their files' information again.
    if (auto* input = System::getInstance<Plugin::InputService>()) input->closeAllFiles();
    if (auto* effects = System::getInstance<Effect::EffectService>()) effects->registerScriptFiles();
}

void EditMenu::createMenu()
{
    {
        Window::BaseMenu move(root, L"移動");
        move.insertItem(L"次のフレームに移動",
                        withEdit([](EditService& e) { e.setCursorFrame(e.getCurrentScene()->cursorFrame + 1); }))
            .setShortcut(0x0027);
        move.insertItem(L"前のフレームに移動",
                        withEdit([](EditService& e) { e.setCursorFrame(e.getCurrentScene()->cursorFrame - 1); }))
            .setShortcut(0x0025);
        move.insertItem(L"次のセクションに移動", withEdit([](EditService& e) { Command::moveNextSection(e); }))
            .setShortcut(0x0028);
        move.insertItem(L"前のセクションに移動", withEdit([](EditService& e) { Command::movePreviousSection(e); }))
            .setShortcut(0x0026);
        move.insertItem(L"先頭のフレームに移動", withEdit([](EditService& e) { e.setCursorFrame(0); }))
            .setShortcut(0x0024);
        move.insertItem(L"最後のフレームに移動",
                        withEdit([](EditService& e) { e.setCursorFrame(e.getCurrentScene()->lastFrame); }))
            .setShortcut(0x0023);
        move.insertItem(L"選択開始フレームに移動", withEdit(moveToRangeStart)).setShortcut(0);
        move.insertItem(L"選択終了フレームに移動", withEdit(moveToRangeEnd)).setShortcut(0);
        move.insertSeparator();
        struct Custom {
            const wchar_t* next;
            const wchar_t* previous;
            std::wstring Edit::EditSettings::*text;
            int nextKey, previousKey;
        };
        static const Custom customs[] = {
            {L"カスタムフレーム次移動A", L"カスタムフレーム前移動A", &Edit::EditSettings::customMoveFrameA, 0x0022,
             0x0021},
            {L"カスタムフレーム次移動B", L"カスタムフレーム前移動B", &Edit::EditSettings::customMoveFrameB, 0, 0},
            {L"カスタムフレーム次移動C", L"カスタムフレーム前移動C", &Edit::EditSettings::customMoveFrameC, 0, 0},
            {L"カスタムフレーム次移動D", L"カスタムフレーム前移動D", &Edit::EditSettings::customMoveFrameD, 0, 0},
        };
        for (const Custom& c : customs) {
            const auto text = c.text;
            move.insertItem(c.next, withEdit([text](EditService& e) { e.moveCustomFrame(e.getSettings().*text, 1); }))
                .setShortcut(c.nextKey);
            move.insertItem(c.previous,
                            withEdit([text](EditService& e) { e.moveCustomFrame(e.getSettings().*text, -1); }))
                .setShortcut(c.previousKey);
        }
        move.insertSeparator();
        move.insertItem(L"指定時間に移動", withEdit([](EditService& e) { Command::showMoveFrameDialog(e); }))
            .setShortcut(0);
    }
    root.insertSeparator();
    const auto targetsExist = onScene([](EditService&, const Scene& s) { return hasTargets(s); });
    root.insertItem(L"オブジェクトを切り取り", withEdit([](EditService& e) { Command::cutObject(e, false); }))
        .setShortcut(0x4058)
        .setEnableHandler(targetsExist);
    root.insertItem(L"オブジェクトをコピー", withEdit([](EditService& e) { Command::copyObject(e); }))
        .setShortcut(0x4043)
        .setEnableHandler(targetsExist);
    root.insertItem(L"オブジェクトを貼り付け", withEdit([](EditService& e) { Command::pasteObject(e); }))
        .setShortcut(0x4056)
        .setEnableHandler(onScene([](EditService& e, const Scene&) { return !e.getCopyBuffer().empty(); }));
    root.insertItem(L"オブジェクトを削除", withEdit([](EditService& e) { Command::deleteObject(e); }))
        .setShortcut(0x002E)
        .setEnableHandler(targetsExist);
    root.insertItem(L"オブジェクトを複製", withEdit([](EditService& e) { Command::duplicateObject(e); }))
        .setShortcut(0x4044)
        .setEnableHandler(targetsExist);
    root.insertItem(L"オブジェクトを分割",
                    withEdit([](EditService& e) { Command::splitObject(e, e.getCurrentScene()->cursorFrame); }))
        .setShortcut(0x0053)
        .setEnableHandler(onScene([](EditService&, const Scene& s) {
            const int32_t c = s.cursorFrame;
            return s.anyTargetObject([c](const std::shared_ptr<Object>& o) { return o->start < c && c <= o->end; });
        }));
    root.insertSeparator();
    root.insertItem(L"オブジェクトを左側に詰める", withEdit([](EditService& e) { Command::removeObjectLeftGap(e); }))
        .setShortcut(0)
        .setEnableHandler(targetsExist);
    root.insertItem(L"オブジェクトを切り取りして詰める", withEdit([](EditService& e) { Command::cutObject(e, true); }))
        .setShortcut(0x6058)
        .setEnableHandler(targetsExist);
    root.insertItem(L"オブジェクトを切り出し", withEdit([](EditService& e) { Command::trimObject(e); }))
        .setShortcut(0x4054)
        .setEnableHandler(onScene([](EditService&, const Scene& s) { return hasTargets(s) && rangeValid(s); }));
    root.insertItem(L"オブジェクトの長さを変更", withEdit([](EditService& e) { Command::changeObjectLength(e); }))
        .setShortcut(0)
        .setEnableHandler(targetsExist);
    root.insertSeparator();
    root.insertItem(L"クリップボードにイメージをコピー",
                    [] {
                        if (auto* render = System::getInstance<Render::RenderService>())
                            Render::copyFrameImageToClipboard(*render, 88);
                    })
        .setShortcut(0);
    root.insertItem(L"クリップボードにイメージをコピー(背景透過)",
                    [] {
                        if (auto* render = System::getInstance<Render::RenderService>())
                            Render::copyFrameImageToClipboard(*render, 87);
                    })
        .setShortcut(0);
    root.insertSeparator();
    root.insertItem(L"オブジェクトの中間点を追加",
                    withEdit([](EditService& e) { Command::createSection(e, e.getCurrentScene()->cursorFrame); }))
        .setShortcut(0x0050)
        .setEnableHandler(onScene([](EditService&, const Scene& s) {
            const int32_t c = s.cursorFrame;
            return s.anyTargetObject([c](const std::shared_ptr<Object>& o) { return o->canAddSectionAt(c); });
        }));
    root.insertItem(L"オブジェクトの中間点を削除",
                    withEdit([](EditService& e) { Command::deleteSection(e, e.getCurrentScene()->cursorFrame); }))
        .setShortcut(0)
        .setEnableHandler(onScene([](EditService&, const Scene& s) { return canDeleteMidPoint(s); }));
    root.insertSeparator();
    root.insertItem(L"オブジェクトのグループ化", withEdit([](EditService& e) { Command::setGroup(e); }))
        .setShortcut(0x4047)
        .setEnableHandler(onScene([](EditService&, const Scene& s) { return s.selection.objects.size() > 1; }));
    root.insertItem(L"オブジェクトのグループ解除", withEdit([](EditService& e) { Command::clearGroup(e); }))
        .setShortcut(0x6047)
        .setEnableHandler(onScene([](EditService&, const Scene& s) { return canClearGroup(s); }));
    root.insertSeparator();
    root.insertItem(L"オブジェクトの表示・非表示", withEdit(toggleTargetsShown))
        .setShortcut(0)
        .setEnableHandler(targetsExist);
    root.insertSeparator();
    {
        Window::BaseMenu range(root, L"フレーム範囲選択");
        range.insertItem(L"現在のフレームを選択開始フレームにする", withEdit(setRangeStart)).setShortcut(0x00DB);
        range.insertItem(L"現在のフレームを選択終了フレームにする", withEdit(setRangeEnd)).setShortcut(0x00DD);
        range.insertItem(L"フレーム範囲選択を解除", withEdit(clearRange))
            .setShortcut(0)
            .setEnableHandler(onScene([](EditService&, const Scene& s) { return rangeValid(s); }));
    }
    root.insertSeparator();
    root.insertItem(L"現在のフレームのオブジェクトを選択", withEdit(focusObjectAtCursor)).setShortcut(0x0009);
    root.insertItem(L"次のオブジェクトを選択", withEdit(focusNextObject)).setShortcut(0x00BE);
    root.insertItem(L"前のオブジェクトを選択", withEdit(focusPreviousObject)).setShortcut(0x00BC);
    root.insertSeparator();
    root.insertItem(L"元に戻す", withEdit([](EditService& e) {
                        if (Undo::UndoService* u = e.getUndoService()) u->undo();
                    }))
        .setShortcut(0x405A)
        .setEnableHandler(onScene([](EditService&, const Scene& s) { return canUndo(s); }));
    root.insertItem(L"やり直し", withEdit([](EditService& e) {
                        if (Undo::UndoService* u = e.getUndoService()) u->redo();
                    }))
        .setShortcut(0x605A)
        .setEnableHandler(onScene([](EditService&, const Scene& s) { return canRedo(s); }));
    root.insertSeparator();
    root.insertItem(L"キャッシュを破棄", withEdit(discardCaches)).setShortcut(0x0074);
}

}  // namespace Menu
