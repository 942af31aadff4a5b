#include "window/WindowClient.h"

#include <algorithm>

#include "core/EventService.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "platform/ui/Window.h"
#include "window/WindowFloating.h"
#include "window/WindowGroupTab.h"
#include "window/WindowService.h"

namespace Window {

using namespace Platform::Ui;

namespace {

System::IniFile* settingsFile()
{
    return System::getInstance<Setting::SettingService>() ? &Setting::SettingService::mainSettingsFile() : nullptr;
}

int32_t separatorSize()
{
    return System::getInstance<Setting::SettingService>() ? Global::windowSeparatorSize : 5;
}

int32_t groupTabHeight()
{
    auto* settings = System::getInstance<Setting::SettingService>();
    return settings ? settings->layout.getValue("GroupTabHeight").toInt(20) : 20;
}

bool sameRect(const MouseRect& a, const MouseRect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

void relayoutMain(WindowService& s)
{
    const WindowRect r = getClientRect(s.getManagerWindow());
    s.resize(r.width, r.height);
}

}  // namespace

WindowClient::WindowClient(const wchar_t* title_, const std::string& sectionName, const WindowClientLayout& d,
                           int32_t mode)
    : WindowMouse(0, &clientRect, 100),
      windowService(WindowService::instance()),
      title(title_),
      separateMode(mode),
      sectionName_(sectionName),
      section_(nullptr),
      leftParam_(section_, "left", &layout.left, d.left),
      topParam_(section_, "top", &layout.top, d.top),
      rightParam_(section_, "right", &layout.right, d.right),
      bottomParam_(section_, "bottom", &layout.bottom, d.bottom),
      areaParam_(section_, "area", &layout.area, d.area),
      hideParam_(section_, "hide", &layout.hide, d.visible ? 0 : 1),
      groupParam_(section_, "group", &layout.group, 0),
      floatingParam_(section_, "floating", &layout.floating, 0),
      xParam_(section_, "x", &layout.x, 0),
      yParam_(section_, "y", &layout.y, 0),
      wParam_(section_, "w", &layout.w, 0),
      hParam_(section_, "h", &layout.h, 0),
      zoomParam_(section_, "zoom", &layout.zoom, 0)
{
    if (!windowService) throw std::runtime_error("no window service at Window::WindowClient::WindowClient");
    contextMenuFlag = true;
    section_.setName(sectionName_.c_str());
    const System::IniFile empty;
    const System::IniFile* file = settingsFile();
    section_.load(file ? *file : empty);
    try {
        if (layout.floating) {
            floatingFrame = std::make_unique<WindowFloating>(*this);
            floatingFrame->createWindow();
        }
        window = floatingFrame ? floatingFrame->getWindow() : windowService->getManagerWindow();
        windowService->registerClient(*this);
        if (!floatingFrame) windowService->appendDocked(*this);
    } catch (...) {
        windowService->unregisterClient(*this);
        floatingFrame.reset();
        throw;
    }
}

WindowClient::~WindowClient()
{
    if (windowService) windowService->unregisterClient(*this);
    storeSection();
    groupTab.reset();
    floatingFrame.reset();
}

void WindowClient::storeSection()
{
    if (System::IniFile* file = settingsFile()) section_.save(*file);
}

float& WindowClient::edge(int index)
{
    switch (index) {
        case 0:
            return layout.left;
        case 1:
            return layout.top;
        case 2:
            return layout.right;
        default:
            return layout.bottom;
    }
}

void WindowClient::contextMenu(int, int)
{
    showContextMenu();
}

void WindowClient::showContextMenu()
{
    PopupMenu menu;
    createOptionMenu(menu);
    // The chosen command runs once the menu has closed and may delete this panel.
    menu.show();
}

std::wstring WindowClient::getTitle() const
{
    if (!Translate::translationActive) return title;
    const Translate::TranslateService* t = Translate::translateService();
    return t ? t->translateMenu(title) : std::wstring(title);
}

void WindowClient::setVisible(bool visible)
{
    layout.hide = visible ? 0 : 1;
    updateLayout(false);
}

void WindowClient::updateLayout(bool force)
{
    if (isHidden()) {
        groupTab.reset();
        if (!sameRect(clientRect, parkedRect)) {
            clientRect = parkedRect;
            resize();
        } else if (force) {
            resize();
        }
        return;
    }
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    if (floatingFrame) {
        const WindowRect c = getClientRect(floatingFrame->getWindow());
        right = c.width;
        bottom = c.height;
    } else {
        const float W = static_cast<float>(windowService->getDockWidth());
        const float H = static_cast<float>(windowService->getDockHeight());
        const int32_t sep = separatorSize();
        // The one-pixel horizontal offset is part of the layout.
        left = static_cast<int32_t>(W * layout.left) + 1;
        top = static_cast<int32_t>(H * layout.top);
        right = std::max(static_cast<int32_t>(W * layout.left), static_cast<int32_t>(W * layout.right) - sep) + 1;
        bottom = std::max(top, static_cast<int32_t>(H * layout.bottom) - sep);
    }
    updateGroupTab(left, top, right, bottom);
    const MouseRect candidate{left, top, right - left, bottom - top};
    if (!sameRect(candidate, clientRect)) {
        clientRect = candidate;
        resize();
        paint();
    } else if (force) {
        resize();
        paint();
    }
}

void WindowClient::updateGroupTab(int32_t left, int32_t& top, int32_t right, int32_t bottom)
{
    if (right <= left || bottom <= top || !isGrouped() || floatingFrame) {
        groupTab.reset();
        return;
    }
    if (!groupTab) groupTab = std::make_unique<WindowGroupTab>(*this);
    const int32_t strip = std::min((bottom - top) / 2, groupTabHeight());
    groupTab->control.setPlacement(0, 0, 0, strip);
    groupTab->control.updateLayout();
    top += strip;
}

// ---- the window items ---------------------------------------------------------

void WindowClient::createOptionMenu(BaseMenu& menu)
{
    BaseMenu sub(menu, L"ウィンドウ配置");
    if (floatingFrame) {
        sub.insertItem(L"ウィンドウを統合", [this] { setFloating(false); });
    } else {
        insertAreaMenu(sub);
        insertMoveMenu(sub);
        insertSeparateMenu(sub);
    }
    sub.insertSeparator();
    sub.insertItem(L"ウィンドウを閉じる", [this] { toggleVisible(); });
}

void WindowClient::insertAreaMenu(BaseMenu& menu)
{
    static const wchar_t* const names[] = {L"左側エリア", L"右側エリア", L"上側エリア", L"下側エリア", L"中央エリア"};
    for (int32_t a = 0; a < 5; ++a) {
        menu.insertItem(names[a], [this, a] { setArea(a); }).setRadioCheck().check(layout.area == a);
    }
    menu.insertSeparator();
}

void WindowClient::insertMoveMenu(BaseMenu& menu)
{
    BaseMenu sub(menu, L"ウィンドウの移動");
    const std::vector<WindowClient*> order = windowService->visibleInArea(layout.area);
    const auto it = std::find(order.begin(), order.end(), this);
    if (it == order.end()) return;
    const bool alone = order.size() < 2;
    const bool first = it == order.begin(), last = it + 1 == order.end();
    sub.insertItem(L"先頭に移動", [this] { moveFirst(); }).enable(!(alone || first));
    sub.insertItem(L"上に移動", [this] { moveUp(); }).enable(!(alone || first));
    sub.insertItem(L"下に移動", [this] { moveDown(); }).enable(!(alone || last));
    sub.insertItem(L"最後に移動", [this] { moveLast(); }).enable(!(alone || last));
}

void WindowClient::insertSeparateMenu(BaseMenu& menu)
{
    if (separateMode != 0) menu.insertItem(L"ウィンドウを分離", [this] { setFloating(true); });
    menu.insertItem(L"ウィンドウのグループ化", [this] { windowService->setWindowGroup(*this, layout.group == 0); })
        .check(layout.group != 0);
}

void WindowClient::toggleVisible()
{
    WindowService& s = *windowService;
    const bool hidden = isHidden();
    if (hidden && !floatingFrame) {
        if (isGrouped())
            s.swapGroupWindow(*this);
        else
            s.dockWindow(*this);
    }
    setVisible(hidden);
    s.updateWindowLayout();
}

// ---- move commands -------------------------------------------------------------

void WindowClient::moveUp()
{
    const std::vector<WindowClient*> order = windowService->visibleInArea(layout.area);
    const auto it = std::find(order.begin(), order.end(), this);
    if (order.size() < 2 || it == order.end() || it == order.begin()) return;
    for (int k = 0; k < 4; ++k) std::swap(edge(k), (*(it - 1))->edge(k));
    relayoutMain(*windowService);
}

void WindowClient::moveDown()
{
    const std::vector<WindowClient*> order = windowService->visibleInArea(layout.area);
    const auto it = std::find(order.begin(), order.end(), this);
    if (order.size() < 2 || it == order.end() || it + 1 == order.end()) return;
    for (int k = 0; k < 4; ++k) std::swap(edge(k), (*(it + 1))->edge(k));
    relayoutMain(*windowService);
}

void WindowClient::moveFirst()
{
    const std::vector<WindowClient*> order = windowService->visibleInArea(layout.area);
    if (order.size() < 2 || std::find(order.begin(), order.end(), this) == order.end()) return;
    float left = 1, top = 1;
    for (const WindowClient* c : order) {
        left = std::min(left, c->layout.left);
        top = std::min(top, c->layout.top);
    }
    const float w = layout.right - layout.left, h = layout.bottom - layout.top;
    for (WindowClient* c : order) {
        if (c == this) continue;
        if (c->layout.left < layout.left) {
            c->layout.left += w;
            c->layout.right += w;
        }
        if (c->layout.top < layout.top) {
            c->layout.top += h;
            c->layout.bottom += h;
        }
    }
    layout.left = left;
    layout.top = top;
    layout.right = left + w;
    layout.bottom = top + h;
    relayoutMain(*windowService);
}

void WindowClient::moveLast()
{
    const std::vector<WindowClient*> order = windowService->visibleInArea(layout.area);
    if (order.size() < 2 || std::find(order.begin(), order.end(), this) == order.end()) return;
    float right = 0, bottom = 0;
    for (const WindowClient* c : order) {
        right = std::max(right, c->layout.right);
        bottom = std::max(bottom, c->layout.bottom);
    }
    const float w = layout.right - layout.left, h = layout.bottom - layout.top;
    for (WindowClient* c : order) {
        if (c == this) continue;
        if (c->layout.right > layout.right) {
            c->layout.left -= w;
            c->layout.right -= w;
        }
        if (c->layout.bottom > layout.bottom) {
            c->layout.top -= h;
            c->layout.bottom -= h;
        }
    }
    layout.right = right;
    layout.bottom = bottom;
    layout.left = right - w;
    layout.top = bottom - h;
    relayoutMain(*windowService);
}

// ---- placement -----------------------------------------------------------------

void WindowClient::setArea(int32_t area)
{
    WindowService& s = *windowService;
    if (!isGrouped() || floatingFrame) {
        layout.area = area;
        if (!floatingFrame) relayoutMain(s);
        return;
    }
    if (!isHidden()) {
        for (WindowClient* c : std::vector<WindowClient*>(s.getDockedList())) {
            if (c == this || !c->isGrouped() || c->layout.area != layout.area) continue;
            for (int k = 0; k < 4; ++k) c->edge(k) = edge(k);
            c->setVisible(true);
            break;
        }
        setVisible(false);
    }
    layout.area = area;
    layout.group = 10000;
    for (WindowClient* c : std::vector<WindowClient*>(s.getDockedList())) {
        if (c == this || !c->isGrouped() || c->isHidden() || c->layout.area != area) continue;
        for (int k = 0; k < 4; ++k) edge(k) = c->edge(k);
        c->setVisible(false);
    }
    setVisible(true);
    relayoutMain(s);
}

void WindowClient::setFloating(bool floating)
{
    if (floating == (layout.floating != 0)) return;
    WindowService& s = *windowService;
    if (isGrouped()) {
        layout.group = 0;
        if (isHidden()) setVisible(true);
        const std::vector<WindowClient*>& docked = s.getDockedList();
        WindowClient* firstMember = nullptr;
        bool anyShown = false;
        for (WindowClient* c : docked) {
            if (c == this || !c->isGrouped() || c->layout.area != layout.area) continue;
            if (!firstMember) firstMember = c;
            anyShown = anyShown || !c->isHidden();
        }
        if (firstMember && !anyShown) firstMember->setVisible(true);
        relayoutMain(s);
    }
    layout.floating = floating ? 1 : 0;
    if (floating) {
        const ScreenPoint p = clientToScreen(window, {clientRect.x, clientRect.y});
        layout.x = p.x;
        layout.y = p.y;
        layout.w = clientRect.width;
        layout.h = clientRect.height;
    } else {
        s.dockWindow(*this);
    }
    postMessage(s.getManagerWindow(), WmUser, static_cast<WParam>(Event::EventCommandType::RefreshWindows), 0);
    // Deletes this panel: nothing may follow.
    recreateClient();
}

// ---- drawn panels and the defaults -----------------------------------------------

WindowClientRenderTarget::WindowClientRenderTarget(const wchar_t* title_, const std::string& sectionName,
                                                   const WindowClientLayout& layout_, int32_t mode)
    : WindowClient(title_, sectionName, layout_, mode),
      Media::RenderTarget(renderWindowOf(*this).target, renderWindowOf(*this).drawCounter),
      brushes(&renderWindowOf(*this)),
      images(brushes)
{
    owner = brushes;
}

Media::RenderTargetWindow& renderWindowOf(WindowClient& panel)
{
    if (panel.floatingFrame) return *panel.floatingFrame;
    return *panel.windowService;
}

PanelDefaults panelDefaults(Global::Panel panel)
{
    struct Entry {
        const char* section;
        const wchar_t* title;
        int32_t mode;
    };
    static const Entry entries[] = {
        {"Window.explorer", L"メディアエクスプローラー", 0},
        {"Window.explorer", L"メディアエクスプローラー", 0},
        {"Window.scene.list", L"シーンリスト", 1},
        {"Window.object.list", L"オブジェクトリスト", 1},
        {"Window.setting", L"オブジェクト設定", 1},
        {"Window.setting.color", L"色設定", 2},
        {"Window.preview", L"プレビュー編集", 1},
        {"Window.edit", L"レイヤー編集", 1},
        {"Window.setting.time", L"時間制御編集", 2},
        {"Window.setting.text", L"テキスト編集", 2},
        {"Window.log", L"ログ表示", 1},
        {nullptr, nullptr, 0},
    };
    const Entry& e = entries[static_cast<int>(panel)];
    const Global::ClientLayout& l = Global::defaultLayout(panel);
    return {e.section, e.title, e.mode, {l.left, l.top, l.right, l.bottom, l.area, l.shown}};
}

}  // namespace Window
