// The timeline's options (its two display switches and the submenu of the
// toggles of the edit service and of the panel) and the scene button.
#include "core/Log.h"
#include "core/TranslateService.h"
#include "dialogs/GridTempDialog.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/EditSettings.h"
#include "edit/Scene.h"
#include "panels/timeline/EditComponent.h"
#include "platform/ui/Window.h"
#include "window/Menu.h"
#include "window/ToolTips.h"

namespace Component {

namespace {

std::wstring label(const wchar_t* text)
{
    if (auto* translate = Translate::translateService()) return translate->translateMenu(text);
    return text;
}

}  // namespace

void EditComponent::setTempoGrid()
{
    settings.tempoGrid = settings.tempoGrid ? 0 : 1;
    System::Log::info("Edit::EditCommand::setTempoGrid", "set tempo grid enable=%d", settings.tempoGrid);
    paint();
}

void EditComponent::setWaveform()
{
    settings.displayWaveform = settings.displayWaveform ? 0 : 1;
    System::Log::info("Edit::EditCommand::setWaveform", "set waveform enable=%d", settings.displayWaveform);
    paint();
}

void EditComponent::createOptionMenu(Window::BaseMenu& menu)
{
    menu.insertItem(label(L"グリッド(BPM)の表示"), [this] { setTempoGrid(); }).check(settings.tempoGrid != 0);
    menu.insertItem(label(L"音声波形の表示"), [this] { setWaveform(); }).check(settings.displayWaveform != 0);
    menu.insertSeparator();
    Window::BaseMenu options(menu, L"オプション");
    options.insertItem(label(L"グリッド(BPM)の設定"), [] { Dialog::GridTempDialog().show(); });
    options.insertSeparator();
    Edit::EditSettings& edit = editService->getSettings();
    enum Repaint { none, panel, scrollBars };
    struct Toggle {
        const wchar_t* text;
        int32_t* value;
        Repaint repaint;
    };
    const Toggle toggles[] = {
        {L"選択オブジェクトの追従", &edit.moveFrameFollowFocusObject, none},
        {L"シングルクリックでオブジェクトをフォーカス(レイヤー)", &edit.singleClickFocusLayerObject, none},
        {L"クリック時にオブジェクトのグループを選択(レイヤー)", &edit.clickLayerObjectSelectGroup, none},
        {L"オブジェクトのスナップ(レイヤー)", &edit.layerObjectMoveSnap, none},
        {L"マウスホイールで縦スクロール(レイヤー)", &settings.layerWheelMode, none},
        {L"中間点追加・分割を現在のフレームで行う", &edit.addSectionSplitByCursorFrame, none},
        {L"動画ファイルのドラッグ＆ドロップ時に音声を分離", &settings.separateVideoAudio, none},
        {L"空のシーンへのドラッグ＆ドロップ時にシーン設定を合わせる", &edit.adjustSceneByDropFile, none},
        {L"音声波形を絶対値で表示", &settings.displayAbsoluteWaveform, panel},
        {L"音声波形表示時はオブジェクト名を非表示", &settings.hideObjectNameWaveform, panel},
        {L"オブジェクト名を常に先頭から表示", &settings.displayObjectNameFromHead, none},
        {L"オブジェクトの区間変更時に時間を表示", &settings.showMoveObjectTime, none},
        {L"対象レイヤー範囲を表示", &settings.displayLayerRange, panel},
        {L"スクロールバーを上側に表示", &settings.displayScrollBarUp, scrollBars},
    };
    for (const Toggle& t : toggles) {
        options
            .insertItem(label(t.text),
                        [this, value = t.value, repaint = t.repaint] {
                            *value = *value ? 0 : 1;
                            if (repaint == scrollBars) {
                                placeScrollBars();
                                resize();
                            }
                            if (repaint != none) paint();
                        })
            .check(*t.value != 0);
    }
    WindowClientRenderTarget::createOptionMenu(menu);
}

EditComponent::SceneButtonControl::SceneButtonControl(EditComponent& owner, Window::WindowControl& parent)
    : TextButtonControl(parent, 0, 2, -3, -4, 2), owner_(owner)
{
    onClick = [this](Control::ButtonControl&) { showSceneMenu(); };
}

void EditComponent::SceneButtonControl::showSceneMenu()
{
    Edit::EditService& edit = *owner_.editService;
    const Edit::Scene* current = edit.getCurrentScene().get();
    Window::PopupMenu menu;
    for (const std::shared_ptr<Edit::Scene>& scene : edit.getProject().getSceneList()) {
        Window::MenuItem item = menu.insertItem(scene->name, [&edit, id = scene->id] { edit.updateScene(id); });
        item.setRadioCheck().check(scene.get() == current);
    }
    menu.show();
}

void EditComponent::SceneButtonControl::contextMenu(int, int)
{
    Edit::EditService& edit = *owner_.editService;
    Edit::EditCommand::MenuEntryList entries;
    Edit::EditCommand::insertSceneMenu(edit, *edit.getCurrentScene(), entries);
    Window::PopupMenu menu;
    for (const Edit::EditCommand::MenuEntry& entry : entries) {
        if (entry.label.empty() && !entry.command)
            menu.insertSeparator();
        else
            menu.insertItem(entry.label, entry.command).enable(!entry.greyed);
    }
    menu.show();
}

void EditComponent::SceneButtonControl::hoverTip()
{
    Window::ToolTips::showAtCursor(owner_.scene().getToolTipText(), -1);
}

}  // namespace Component
