#include "window/ListBox.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "core/Failure.h"
#include "core/GlobalTables.h"
#include "core/StringConvert.h"
#include "media/resource/RenderTargetWindow.h"
#include "media/resource/ResourceService.h"
#include "media/resource/TextFormatList.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/TipWindow.h"
#include "window/WindowService.h"

namespace Window {

using namespace Platform::Ui;

namespace {

// Theme brushes.
constexpr int backgroundBrush = 0, borderBrush = 1, textBrush = 14, selectBrush = 21;

struct State {
    Hwnd hwnd = 0;
    std::unique_ptr<Media::RenderTargetWindow> target;
    Resource::TextFormat font;
    bool fontSet = false;
    bool open = false;
    const void* owner = nullptr;
    std::vector<std::wstring> items;
    int selected = -1;
    int top = 0;
    WindowRect rect;
};

State& state()
{
    static State s;
    return s;
}

int lineHeight()
{
    State& s = state();
    return static_cast<int>(std::ceil(s.font.getLineHeight())) + 2;
}

int visibleRows()
{
    const int h = lineHeight();
    return h > 0 ? std::max(1, (state().rect.height - 4) / h) : 1;
}

void clampTop()
{
    State& s = state();
    const int most = std::max(0, static_cast<int>(s.items.size()) - visibleRows());
    s.top = std::clamp(s.top, 0, most);
}

void paint()
{
    State& s = state();
    if (!s.target || !s.target->target || !s.open) return;
    const int w = s.target->area.width, h = s.target->area.height;
    Media::RenderTarget::DrawSection section(*s.target, 0, 0, w, h);
    s.target->fillBackground(*s.target->brush(backgroundBrush));
    const int row = lineHeight();
    const int rows = visibleRows();
    for (int i = 0; i < rows && s.top + i < static_cast<int>(s.items.size()); ++i) {
        const int index = s.top + i;
        const float y = static_cast<float>(2 + i * row);
        if (index == s.selected)
            s.target->fillRectangle(2, y, static_cast<float>(w - 2), y + static_cast<float>(row),
                                    *s.target->brush(selectBrush));
        s.target->drawText(s.items[static_cast<size_t>(index)], s.font, *s.target->brush(textBrush), 4, y + 1,
                           static_cast<float>(w - 6), static_cast<float>(row));
    }
    if (static_cast<int>(s.items.size()) > rows) {
        // The scroll position as a thumb along the right edge.
        const float track = static_cast<float>(h - 4);
        const float n = static_cast<float>(s.items.size());
        const float y0 = 2 + track * static_cast<float>(s.top) / n;
        const float y1 = 2 + track * static_cast<float>(s.top + rows) / n;
        s.target->fillRectangle(static_cast<float>(w - 7), y0, static_cast<float>(w - 3), y1,
                                *s.target->brush(borderBrush));
    }
    s.target->drawRectangle(0, 0, static_cast<float>(w), static_cast<float>(h), *s.target->brush(borderBrush));
}

int itemAt(int y)
{
    State& s = state();
    const int row = lineHeight();
    if (y < 2 || row <= 0) return -1;
    const int index = s.top + (y - 2) / row;
    return index < static_cast<int>(s.items.size()) && (y - 2) / row < visibleRows() ? index : -1;
}

LResult listProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam)
{
    State& s = state();
    switch (message) {
        case WmSize:
            if (s.target) s.target->resize(pointX(lParam) & 0xFFFF, pointY(lParam) & 0xFFFF);
            paint();
            return 0;
        case WmPaint:
            paint();
            return 0;
        case WmKeyDown:
            if (wParam == VkEscape) {
                ListBox::hide();
            } else if (wParam == VkUp || wParam == VkDown) {
                const int n = static_cast<int>(s.items.size());
                if (n > 0) {
                    s.selected = std::clamp(s.selected < 0 ? 0 : s.selected + (wParam == VkDown ? 1 : -1), 0, n - 1);
                    if (s.selected < s.top) s.top = s.selected;
                    if (s.selected >= s.top + visibleRows()) s.top = s.selected - visibleRows() + 1;
                    paint();
                }
            }
            return 0;
        case WmMouseMove: {
            const int x = pointX(lParam), y = pointY(lParam);
            if (x < 0 || x >= s.rect.width || y < 0 || y >= s.rect.height) return 0;
            const int index = itemAt(y);
            if (index >= 0 && index != s.selected) {
                s.selected = index;
                paint();
            }
            return 0;
        }
        case WmLButtonDown: {
            const int x = pointX(lParam), y = pointY(lParam);
            // Outside the list: the list loses the input, as it loses the focus.
            if (x < 0 || x >= s.rect.width || y < 0 || y >= s.rect.height) {
                ListBox::hide();
                return 0;
            }
            if (const int index = itemAt(y); index >= 0) s.selected = index;
            ListBox::executeSelection();
            if (wParam & MkControl)
                paint();
            else
                ListBox::hide();
            return 0;
        }
        case WmRButtonDown: {
            const int x = pointX(lParam), y = pointY(lParam);
            if (x < 0 || x >= s.rect.width || y < 0 || y >= s.rect.height) ListBox::hide();
            return 0;
        }
        case WmKillFocus:
        case WmCaptureChanged:
            ListBox::hide();
            return 0;
        case WmMouseWheel: {
            const int delta = static_cast<int16_t>((static_cast<uint32_t>(wParam) >> 16) & 0xFFFF);
            s.top += delta < 0 ? 2 : -2;
            clampTop();
            paint();
            return 0;
        }
    }
    return defWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

void ListBox::initialize()
{
    State& s = state();
    if (!s.hwnd) {
        WindowStyle style;
        style.decorated = false;
        style.popup = true;
        if (WindowService* service = WindowService::instance()) style.owner = service->getManagerWindow();
        s.hwnd = createWindow(L"", {0, 0, 1, 1}, listProc, style);
        if (!s.hwnd) throw System::makeLastErrorException("CreateWindowExW", "Window::ListBox::initialize");
        s.target = std::make_unique<Media::RenderTargetWindow>();
        s.target->createRenderTarget(s.hwnd);
        s.font.format.setGenerator([](std::shared_ptr<Platform::Text::TextFormat>* slot) {
            // The interface's native-control font.
            if (auto* resources = Resource::ResourceService::instance()) {
                if (const auto& font = resources->gdiFonts.normal) {
                    *slot = Resource::TextFormat::create(System::String::utf8ToWide(font->family()),
                                                         static_cast<float>(font->pixelSize()));
                    return;
                }
            }
            *slot = Resource::TextFormat::create(L"Noto Sans CJK JP", 12);
        });
        s.open = true;  // so that the hide below empties it
    }
    hide();
    s.selected = -1;
}

void ListBox::addItem(const std::wstring& text, std::function<void()> command, bool isCurrent)
{
    State& s = state();
    const int index = static_cast<int>(s.items.size());
    s.items.push_back(text);
    Global::listBoxCommands()[index] = std::move(command);
    if (isCurrent) s.selected = index;
}

void ListBox::show(Hwnd window, int x, int y, int width, int height, const void* owner)
{
    State& s = state();
    if (s.open || !s.hwnd) return;
    s.open = true;
    s.owner = owner;
    const ScreenPoint p = clientToScreen(window, {x, y});
    const int n = static_cast<int>(s.items.size());
    const int h = lineHeight();
    int managerHeight = 0;
    if (WindowService* service = WindowService::instance())
        managerHeight = getClientRect(service->getManagerWindow()).height;
    const int maxHeight = std::max(256, managerHeight / 4);
    const int listHeight = std::min(maxHeight, n * h) + 4;
    const int top = p.y + height + listHeight > screenBottom() ? p.y - listHeight : p.y + height;
    s.rect = {p.x, top, width, listHeight};
    moveWindow(s.hwnd, s.rect);
    s.target->resize(width, listHeight);
    s.top = s.selected;
    clampTop();
    showWindow(s.hwnd, SwShowNormal);
    paint();
    grabInput(s.hwnd);
}

bool ListBox::isOpenFor(const void* owner)
{
    const State& s = state();
    return s.open && s.owner == owner;
}

bool ListBox::isOpen()
{
    return state().open;
}

void ListBox::hide()
{
    State& s = state();
    if (!s.open) return;
    s.open = false;
    if (getCapture() == s.hwnd) releaseCapture();
    if (s.hwnd) showWindow(s.hwnd, SwHide);
    s.items.clear();
    Global::listBoxCommands().clear();
    s.selected = 0;
    s.owner = nullptr;
}

void ListBox::destroy()
{
    State& s = state();
    hide();
    s.target.reset();
    if (s.hwnd && isWindow(s.hwnd)) destroyWindow(s.hwnd);
    s.hwnd = 0;
    s.font.format.reset();
}

void ListBox::executeSelection()
{
    State& s = state();
    if (!s.open || s.selected < 0) return;
    const auto& commands = Global::listBoxCommands();
    const auto it = commands.find(s.selected);
    if (it == commands.end() || !it->second) return;
    const std::function<void()> command = it->second;  // it may refill the list
    command();
}

void ListBox::moveSelection(int n)
{
    State& s = state();
    const int count = static_cast<int>(s.items.size());
    if (!s.open || count == 0) return;
    s.selected = std::clamp(s.selected < 0 ? s.selected : s.selected + n, 0, count - 1);
    if (s.selected < s.top) s.top = s.selected;
    if (s.selected >= s.top + visibleRows()) s.top = s.selected - visibleRows() + 1;
    paint();
    executeSelection();
}

Hwnd ListBox::window()
{
    return state().hwnd;
}

int ListBox::selected()
{
    return state().selected;
}

int ListBox::topIndex()
{
    return state().top;
}

int ListBox::itemHeight()
{
    return lineHeight();
}

int ListBox::count()
{
    return static_cast<int>(state().items.size());
}

WindowRect ListBox::placement()
{
    return state().rect;
}

}  // namespace Window
