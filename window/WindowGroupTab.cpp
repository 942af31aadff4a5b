#include "window/WindowGroupTab.h"

#include <algorithm>
#include <cmath>

#include "core/Failure.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "media/resource/TextFormatList.h"
#include "platform/ui/Window.h"
#include "window/WindowClient.h"
#include "window/WindowService.h"

namespace Window {

using namespace Platform::Ui;

namespace {

enum Brush {
    brushWindowBorder = 1,
    brushGrouping = 3,
    brushGroupingHover = 4,
    brushGroupingSelect = 5,
    brushBorderFocus = 7,
    brushText = 14,
    brushTextDisable = 15
};

}  // namespace

WindowGroupTab::WindowGroupTab(WindowClient& panel) : host(&panel, 200), control(host, panel) {}

WindowGroupTab::Control::Control(WindowControlHost& host_, WindowClient& panel)
    : WindowControlRenderTarget(host_, 0, 0, 0, 0), panel_(panel)
{
    contextMenuFlag = true;
}

void WindowGroupTab::Control::updateLayout()
{
    const MouseRect& c = *clip;
    const int32_t h = placement.height;
    controlRect = {c.x, c.y - h, c.width, h};
    visibleRect = controlRect;
}

void WindowGroupTab::Control::rebuildTabs()
{
    tabs.clear();
    for (WindowClient* c : panel_.windowService->getDockedList())
        if (c->isGrouped() && c->layout.area == panel_.layout.area && !c->isFloating()) tabs.push_back(c);
    // An insertion sort: stable, and no buffer on every paint.
    for (size_t i = 1; i < tabs.size(); ++i)
        for (size_t j = i; j > 0 && tabs[j]->layout.group < tabs[j - 1]->layout.group; --j)
            std::swap(tabs[j], tabs[j - 1]);
    for (size_t i = 0; i < tabs.size(); ++i) tabs[i]->layout.group = static_cast<int32_t>(i + 1);
}

WindowClient* WindowGroupTab::Control::tabAt(int x) const
{
    const int n = static_cast<int>(tabs.size());
    if (n == 0 || visibleRect.width <= 0) return nullptr;
    const int index = std::clamp(n * x / visibleRect.width, 0, n - 1);
    return tabs[static_cast<size_t>(index)];
}

const WindowGroupTab::Control::Label& WindowGroupTab::Control::labelOf(const WindowClient& tab)
{
    for (const Label& l : labels_)
        if (l.panel == &tab && l.title == tab.getRawTitle() && l.translated == Translate::translationActive) return l;
    auto old = std::find_if(labels_.begin(), labels_.end(), [&](const Label& l) { return l.panel == &tab; });
    Label& l = old != labels_.end() ? *old : labels_.emplace_back();
    l.panel = &tab;
    l.title = tab.getRawTitle();
    l.translated = Translate::translationActive;
    const std::wstring text = tab.getTitle();
    l.layout = Resource::TextLayout::create(text.c_str(), text.size(), font());
    const Platform::Text::TextMetrics m = Resource::TextLayout::getMetrics(*l.layout);
    l.width = static_cast<int32_t>(std::ceil(m.width));
    l.height = static_cast<int32_t>(std::ceil(m.height));
    return l;
}

const std::shared_ptr<Platform::Text::TextFormat>& WindowGroupTab::Control::font()
{
    if (textFormats) return (*textFormats)[0].get();
    if (!ownFont_) {
        auto* settings = System::getInstance<Setting::SettingService>();
        if (!settings) throw System::makeMessageException("Window::WindowGroupTab::Control", "no style file.");
        ownFont_ = Resource::TextFormat::createFromStyle(settings->styleConfig, "Control");
    }
    return ownFont_;
}

void WindowGroupTab::Control::paint()
{
    updateLayout();
    if (!visible || visibleRect.width <= 0 || visibleRect.height <= 0) return;
    const MouseRect v = visibleRect;
    DrawSection strip(*this, v.x, v.y, v.x + v.width, v.y + v.height);
    fillBackground(*brushes->brush(brushGrouping));
    rebuildTabs();
    // Tabs may outlive panels only until the next paint.
    labels_.erase(
        std::remove_if(labels_.begin(), labels_.end(),
                       [this](const Label& l) { return std::find(tabs.begin(), tabs.end(), l.panel) == tabs.end(); }),
        labels_.end());
    const int n = static_cast<int>(tabs.size());
    const bool dragging = isDragging();
    for (int i = 0; i < n; ++i) {
        WindowClient* tab = tabs[static_cast<size_t>(i)];
        const int32_t left = std::clamp(v.x + i * v.width / n, v.x, v.x + v.width);
        const int32_t right = std::clamp(v.x + (i + 1) * v.width / n, v.x, v.x + v.width);
        if (right <= left) continue;
        DrawSection section(*this, left, v.y, right, v.y + v.height);
        const float l = static_cast<float>(left), t = static_cast<float>(v.y), r = static_cast<float>(right),
                    b = static_cast<float>(v.y + v.height);
        const bool shown = !tab->isHidden();
        if (shown)
            target->fillRectangle({l, t, r, b}, *brushes->brush(brushGroupingSelect));
        else if (tab == hovered)
            target->fillRectangle({l, t, r, b}, *brushes->brush(brushGroupingHover));
        const Label& label = labelOf(*tab);
        int32_t dx = (right - left - label.width) / 2;
        if (dx < 3) dx = 2;
        const int32_t dy = (v.height - label.height) / 2;
        target->drawTextLayout({l + static_cast<float>(dx), t + static_cast<float>(dy)}, *label.layout,
                               *brushes->brush(shown ? brushText : brushTextDisable));
        const bool dragged = dragging && tab == hovered;
        const float w = dragged ? 2.0f : 1.0f, inset = w / 2;
        target->drawRectangle({l + inset, t + inset, r - inset, b - inset},
                              *brushes->brush(dragged ? brushBorderFocus : brushWindowBorder), w, nullptr);
    }
}

void WindowGroupTab::Control::mouseMove(int x, int)
{
    WindowClient* now = tabAt(x);
    if (now == hovered) return;
    hovered = now;
    paint();
}

void WindowGroupTab::Control::mouseLeave()
{
    hovered = nullptr;
    paint();
}

void WindowGroupTab::Control::hoverAtCursor()
{
    const ScreenPoint p = screenToClient(window, getCursorPos());
    mouseMove(p.x - visibleRect.x, p.y - visibleRect.y);
}

void WindowGroupTab::Control::leftDown(int, int)
{
    if (!hovered) hoverAtCursor();
    if (!hovered) return;
    if (hovered == &panel_) {
        service->beginDrag(0, 0, &WindowMouseService::swapGroups);
        paint();
        return;
    }
    // Showing another member hides this strip's panel and deletes the strip.
    panel_.windowService->showWindowClient(*hovered);
}

void WindowGroupTab::Control::mouseDrag(int x, int)
{
    if (tabs.empty()) return;
    WindowClient* over = tabAt(x);
    if (!over || !hovered || over == hovered) return;
    std::swap(over->layout.group, hovered->layout.group);
    rebuildTabs();
    paint();
}

void WindowGroupTab::Control::pressCancel()
{
    if (WindowMouse* p = service->getPressed()) p->pressed = false;
    pressed = false;
    service->cursor.wanted = service->cursor.defaultCursor;
    paint();
}

void WindowGroupTab::Control::contextMenu(int, int)
{
    if (!hovered) hoverAtCursor();
    if (!hovered) return;
    PopupMenu menu;
    hovered->insertAreaMenu(menu);
    panel_.insertMoveMenu(menu);
    hovered->insertSeparateMenu(menu);
    // The chosen command may rebuild the panels and delete this strip.
    menu.show();
}

}  // namespace Window
