#include "menus/DisplayMenu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Failure.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/FrameZoom.h"
#include "edit/Scene.h"
#include "panels/preview/PreviewEditComponent.h"
#include "panels/timeline/EditComponent.h"
#include "render/RenderService.h"
#include "window/WindowService.h"

namespace Menu {

namespace {

using Window::WindowClient;
using Window::WindowService;

Edit::EditService* edit()
{
    return System::getInstance<Edit::EditService>();
}

Render::RenderService* render()
{
    return System::getInstance<Render::RenderService>();
}

// Shows a hidden panel where it belongs, or hides a shown one.
void togglePanel(WindowService* window, const WindowService::WindowClientReference* record)
{
    WindowClient* panel = record ? record->client : nullptr;
    if (!window || !panel) return;
    const bool hidden = panel->isHidden();
    if (hidden && !panel->isFloating()) {
        if (panel->isGrouped())
            window->swapGroupWindow(*panel);
        else
            window->dockWindow(*panel);
    }
    panel->setVisible(hidden);
    window->updateWindowLayout();
}

void repaintPreview()
{
    if (auto* preview = System::getInstance<Component::PreviewEditComponent>()) preview->paint();
}

// A render switch through its edit command with the inverted value.
template <class Command>
void invertRenderSwitch(int32_t Render::RenderVideoWorker::*value, Command command)
{
    Render::RenderService* r = render();
    Edit::EditService* e = edit();
    if (r && e) command(*e, r->video.*value == 0);
}

}  // namespace

std::vector<int32_t> DisplayMenu::previewZoomLevels(const std::wstring& text)
{
    return Component::PreviewControl::zoomLevels(text);
}

int32_t DisplayMenu::zoomStep(int32_t zoom, bool in)
{
    const float scaled = static_cast<float>(zoom) * (in ? 1.1f : 0.9f);
    const auto rounded = static_cast<int32_t>(std::lround(scaled));
    return std::clamp(rounded, 10, 4000);
}

void DisplayMenu::setPreviewZoom(int32_t zoom)
{
    auto* preview = System::getInstance<Component::PreviewEditComponent>();
    if (!preview) return;
    preview->displayZoom = zoom;
    preview->resize();
    repaintPreview();
}

void DisplayMenu::zoomPreview(bool in)
{
    auto* preview = System::getInstance<Component::PreviewEditComponent>();
    if (!preview) return;
    const int32_t z = preview->displayZoom != 0 ? preview->displayZoom : preview->getFitZoom();
    setPreviewZoom(zoomStep(z, in));
}

void DisplayMenu::zoomTimeline(int32_t direction)
{
    Edit::EditService* e = edit();
    if (!e) return;
    Edit::Scene& scene = *e->getCurrentScene();
    const Edit::FrameZoom zoom = Edit::FrameZoom::step(scene.zoom, direction);
    if (auto* timeline = System::getInstance<Component::EditComponent>())
        timeline->setFrameZoom(zoom, scene.cursorFrame);
    else
        scene.zoom = zoom;
}

void DisplayMenu::togglePlayback(bool returnToStart, bool waitForBuffer)
{
    Render::RenderService* r = render();
    Edit::EditService* e = edit();
    if (!r || !e) return;
    if (e->getCurrentScene()->playing.load())
        r->player.stop(returnToStart);
    else
        r->player.play(waitForBuffer);
}

void DisplayMenu::createMenu()
{
    // The window whose bar holds this menu.
    auto* window = dynamic_cast<WindowService*>(root.root);
    // Panels in registration order; explorers into their submenu.
    std::vector<const WindowService::WindowClientReference*> records;
    if (window)
        for (const auto& [title, record] : window->getClients())
            if (record.client) records.push_back(&record);
    std::sort(records.begin(), records.end(), [](const auto* a, const auto* b) { return a->order < b->order; });
    std::vector<const WindowService::WindowClientReference*> explorers;
    for (const auto* record : records) {
        if (record->client->getSectionName().rfind("Window.explorer", 0) == 0) {
            explorers.push_back(record);
            continue;
        }
        root.insertItem(record->client->getTitle(), [window, record] { togglePanel(window, record); })
            .setShortcut(0)
            .setCheckHandler([record] { return record->client && !record->client->isHidden(); });
    }
    {
        Window::BaseMenu explorerMenu(root, L"メディアエクスプローラー");
        for (const auto* record : explorers) {
            Window::MenuItem item =
                explorerMenu.insertItem(record->client->getTitle(), [window, record] { togglePanel(window, record); });
            item.setShortcut(0).setCheckHandler([record] { return record->client && !record->client->isHidden(); });
            if (window)
                window->addTextHandler(
                    item, [record] { return record->client ? record->client->getTitle() : std::wstring(); });
        }
    }
    root.insertSeparator();
    {
        Window::BaseMenu zoom(root, L"プレビュー編集の拡大表示");
        std::wstring list;
        if (auto* settings = System::getInstance<Setting::SettingService>())
            list = System::String::utf8ToWide(settings->config.getValue("PreviewZoom").text);
        for (const int32_t level : previewZoomLevels(list)) {
            const std::wstring text = level == 0 ? std::wstring(L"WindowSize") : std::to_wstring(level) + L"%";
            zoom.insertItem(text, [level] { setPreviewZoom(level); });
        }
        zoom.insertSeparator();
        zoom.insertItem(L"ズームイン", [] { zoomPreview(true); }).setShortcut(0x006B);
        zoom.insertItem(L"ズームアウト", [] { zoomPreview(false); }).setShortcut(0x006D);
    }
    {
        Window::BaseMenu zoom(root, L"レイヤー編集の拡大表示");
        zoom.insertItem(L"ズームイン(レイヤー)", [] { zoomTimeline(1); }).setShortcut(0x00DE);
        zoom.insertItem(L"ズームアウト(レイヤー)", [] { zoomTimeline(-1); }).setShortcut(0x00DC);
    }
    root.insertSeparator();
    const auto timelineValue = [](int32_t Component::TimelineSettings::*value) {
        return [value] {
            auto* timeline = System::getInstance<Component::EditComponent>();
            return timeline && timeline->settings.*value != 0;
        };
    };
    root.insertItem(L"グリッド(BPM)の表示",
                    [] {
                        auto* timeline = System::getInstance<Component::EditComponent>();
                        if (!timeline) return;
                        Edit::EditCommand::setTempoGrid(timeline->settings.tempoGrid);
                        timeline->paint();
                    })
        .setShortcut(0)
        .setCheckHandler(timelineValue(&Component::TimelineSettings::tempoGrid));
    const auto renderValue = [](int32_t Render::RenderVideoWorker::*value) {
        return [value] {
            Render::RenderService* r = render();
            return r && r->video.*value != 0;
        };
    };
    root.insertItem(L"グリッド(XY軸)の表示",
                    [] { invertRenderSwitch(&Render::RenderVideoWorker::gridXY, Edit::EditCommand::setGridXY); })
        .setShortcut(0)
        .setCheckHandler(renderValue(&Render::RenderVideoWorker::gridXY));
    root.insertItem(
            L"グリッド(カメラ制御)の表示",
            [] { invertRenderSwitch(&Render::RenderVideoWorker::cameraGrid, Edit::EditCommand::setCameraGrid); })
        .setShortcut(0)
        .setCheckHandler(renderValue(&Render::RenderVideoWorker::cameraGrid));
    root.insertItem(L"音声波形の表示",
                    [] {
                        auto* timeline = System::getInstance<Component::EditComponent>();
                        if (!timeline) return;
                        Edit::EditCommand::setWaveform(timeline->settings.displayWaveform);
                        timeline->paint();
                    })
        .setShortcut(0)
        .setCheckHandler(timelineValue(&Component::TimelineSettings::displayWaveform));
    root.insertItem(L"編集視点(カメラ制御)表示",
                    [] {
                        invertRenderSwitch(&Render::RenderVideoWorker::cameraFreeView,
                                           Edit::EditCommand::setCameraFreeView);
                    })
        .setShortcut(0)
        .setCheckHandler(renderValue(&Render::RenderVideoWorker::cameraFreeView));
    root.insertItem(L"クリッピングオブジェクトの視覚化",
                    [] {
                        invertRenderSwitch(&Render::RenderVideoWorker::visibleClippingObject,
                                           Edit::EditCommand::setVisibleClippingObjectView);
                    })
        .setShortcut(0)
        .setCheckHandler(renderValue(&Render::RenderVideoWorker::visibleClippingObject));
    root.insertItem(L"音量レベルメーターの表示",
                    [] {
                        Render::RenderService* r = render();
                        if (!r) return;
                        Edit::EditCommand::setVisibleLevelMeter(r->player.visibleLevelMeter);
                        if (auto* preview = System::getInstance<Component::PreviewEditComponent>()) {
                            preview->resize();
                            preview->paint();
                        }
                    })
        .setShortcut(0)
        .setCheckHandler([] {
            Render::RenderService* r = render();
            return r && r->player.visibleLevelMeter != 0;
        });
    root.insertSeparator();
    {
        Window::BaseMenu play(root, L"プレビュー再生");
        play.insertItem(L"プレビュー再生・停止", [] { togglePlayback(true, false); }).setShortcut(0);
        play.insertItem(L"プレビュー再生・一時停止", [] { togglePlayback(false, false); }).setShortcut(0x0020);
        play.insertItem(L"再生バッファの最大まで取得して再生", [] { togglePlayback(true, true); }).setShortcut(0);
    }
}

}  // namespace Menu
