// The preview's context menu: the object commands (or paste), the image
// copies, the display switches, the zoom list, the options and the window
// items.
#include "dialogs/GridCameraDialog.h"
#include "dialogs/GridDialog.h"
#include "dialogs/LevelMeterDialog.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/EditSettings.h"
#include "edit/Scene.h"
#include "panels/preview/PreviewEditComponent.h"
#include "render/RenderService.h"
#include "window/Menu.h"

namespace Component {

namespace {

// A check item showing the value and switching it.
Window::MenuItem checkItem(Window::BaseMenu& menu, const wchar_t* text, int32_t& value, std::function<void()> after)
{
    return menu
        .insertItem(text,
                    [&value, after = std::move(after)] {
                        value = value ? 0 : 1;
                        if (after) after();
                    })
        .check(value != 0);
}

}  // namespace

void PreviewEditComponent::contextMenu(int x, int y)
{
    Anchor::AnchorWindowControl& video = preview.video;
    video.selectObjectForMenu(clientRect.x + x - video.controlRect.x, clientRect.y + y - video.controlRect.y);

    Window::PopupMenu menu;
    const std::shared_ptr<Edit::Scene> scene = edit.getCurrentScene();
    Edit::EditCommand::MenuEntryList entries;
    if (scene && scene->selection.objects.empty()) {
        entries.push_back(
            {L"貼り付け", edit.getCopyBuffer().empty(), [this] { Edit::EditCommand::pasteObject(edit); }});
    } else if (scene) {
        Edit::EditCommand::insertObjectEditMenu(edit, entries);
        entries.push_back({});
        const int32_t cursor = scene->cursorFrame;
        entries.push_back({L"中間点を追加", !Edit::EditCommand::canCreateSection(edit),
                           [this, cursor] { Edit::EditCommand::createSection(edit, cursor); }});
        entries.push_back({L"中間点を削除", !Edit::EditCommand::canDeleteSection(edit),
                           [this, cursor] { Edit::EditCommand::deleteSection(edit, cursor); }});
        entries.push_back({});
        Edit::EditCommand::insertObjectGroupMenu(edit, entries);
    }
    menu.insertEntries(entries);
    if (!entries.empty()) menu.insertSeparator();

    Render::RenderService* render = Render::RenderService::find();
    menu.insertItem(L"クリップボードにイメージをコピー", [render] {
        if (render) Render::copyFrameImageToClipboard(*render, 88);
    });
    menu.insertItem(L"クリップボードにイメージをコピー(背景透過)", [render] {
        if (render) Render::copyFrameImageToClipboard(*render, 87);
    });
    menu.insertSeparator();
    if (render) {
        Render::RenderVideoWorker& v = render->video;
        menu.insertItem(L"グリッド(XY軸)の表示", [this, &v] { Edit::EditCommand::setGridXY(edit, v.gridXY == 0); })
            .check(v.gridXY != 0);
        menu.insertItem(L"グリッド(カメラ制御)の表示",
                        [this, &v] { Edit::EditCommand::setCameraGrid(edit, v.cameraGrid == 0); })
            .check(v.cameraGrid != 0);
        menu.insertItem(L"編集視点(カメラ制御)表示",
                        [this, &v] { Edit::EditCommand::setCameraFreeView(edit, v.cameraFreeView == 0); })
            .check(v.cameraFreeView != 0);
        menu.insertItem(
                L"クリッピングオブジェクトの視覚化",
                [this, &v] { Edit::EditCommand::setVisibleClippingObjectView(edit, v.visibleClippingObject == 0); })
            .check(v.visibleClippingObject != 0);
        Render::MoviePlayerService& p = render->player;
        menu.insertItem(L"音量レベルメーターの表示",
                        [this, &p] {
                            Edit::EditCommand::setVisibleLevelMeter(p.visibleLevelMeter);
                            resize();
                            paint();
                        })
            .check(p.visibleLevelMeter != 0);
        menu.insertSeparator();
    }
    {
        Window::BaseMenu zoom(menu, L"拡大表示");
        preview.fillZoomMenu(zoom);
    }
    menu.insertSeparator();
    {
        Window::BaseMenu options(menu, L"オプション");
        options.insertItem(L"グリッド(XY軸)の設定", [] { Dialog::GridDialog().show(); });
        options.insertItem(L"グリッド(カメラ制御)の設定", [this] { Dialog::GridCameraDialog().show(edit); });
        if (render) {
            Render::MoviePlayerService& p = render->player;
            options.insertItem(L"音量レベルメーターの設定", [this, &p] {
                if (!Dialog::LevelMeterDialog().show(p.levelMeterThresholdRed, p.levelMeterThresholdYellow)) return;
                resize();
                paint();
            });
            options.insertSeparator();
            options
                .insertItem(L"再生中のみ音量レベルメーターを反映",
                            [this, &p] {
                                if (p.levelMeterOnlyPlayback) {
                                    p.levelMeterOnlyPlayback = 0;
                                    requestCursorFrame();
                                } else {
                                    p.levelMeterOnlyPlayback = 1;
                                    levelMeter.reset();
                                }
                            })
                .check(p.levelMeterOnlyPlayback != 0);
        } else {
            options.insertSeparator();
        }
        Edit::EditSettings& s = edit.getSettings();
        checkItem(options, L"シングルクリックでオブジェクトをフォーカス(プレビュー)", s.singleClickFocusAnchorObject,
                  {});
        checkItem(options, L"クリック時にオブジェクトのグループを選択(プレビュー)", s.clickAnchorObjectSelectGroup, {});
        checkItem(options, L"オブジェクトのスナップ(プレビュー)", s.anchorObjectMoveSnap, {});
        checkItem(options, L"マウスホバー時に対象以外のアンカーを非表示", s.mouseHoverHideOtherAnchor, {});
        checkItem(options, L"オブジェクトの移動軌跡に点を表示", s.displayObjectMovePoint,
                  [this] { requestCursorFrame(); });
        checkItem(options, L"区間のアンカー表示をオブジェクトの中心位置にする", s.displayObjectCenterAnchor,
                  [this] { requestCursorFrame(); });
    }
    createOptionMenu(menu);
    // The chosen command runs after the menu has closed and may rebuild this panel.
    menu.show();
}

}  // namespace Component
