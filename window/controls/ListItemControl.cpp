#include "window/controls/ListItemControl.h"

#include <algorithm>

#include "core/GlobalTables.h"
#include "window/controls/ControlPaint.h"

namespace Control {

void ListItemBase::swapItemOrder(ListItemBase& other)
{
    if (!canReorder() || !other.canReorder()) return;
    const int a = getOrder(), b = other.getOrder();
    setOrder(b);
    other.setOrder(a);
    if (list) list->sortItems();
}

ListItemControl::ListItemControl(Window::WindowControlHost& host, int32_t y)
    : WindowControlRenderTarget(host, 0, y, 0, 0),
      fixedHost(*this),
      itemHost(*this),
      scrollBar(fixedHost, -Global::scrollBarSize, 0, Global::scrollBarSize)
{
    rightButton = true;
    wheelFlag = true;
    scrollBar.visible = false;
    scrollBar.setPlacement(-1, -1, -1, -1);
    scrollBar.onScroll = [this](ScrollBarControl&, int32_t start) {
        setScroll(start);
        itemHost.updateLayout();
        paint();
    };
    fixedHost.updateLayout();
    itemHost.updateLayout();
}

ListItemControl::~ListItemControl()
{
    // The rows go before the hosts they are listed in.
    items.clear();
}

ListItemBase& ListItemControl::addItem(std::unique_ptr<ListItemBase> item)
{
    item->list = this;
    const int order = item->getOrder();
    auto at = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i->getOrder() > order; });
    ListItemBase& added = **items.insert(at, std::move(item));
    arrangeItems();
    resize();
    return added;
}

void ListItemControl::removeItem(ListItemBase& item)
{
    const int i = indexOf(item);
    if (i < 0) return;
    items.erase(items.begin() + i);
    arrangeItems();
    resize();
}

void ListItemControl::clearItems()
{
    items.clear();
    arrangeItems();
    resize();
}

int ListItemControl::indexOf(const ListItemBase& item) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == &item) return static_cast<int>(i);
    return -1;
}

void ListItemControl::sortItems()
{
    const auto before = [](const auto& a, const auto& b) { return a->getOrder() < b->getOrder(); };
    // Mostly in order already (a value edited): the stable sort's buffer is not asked for.
    if (!std::is_sorted(items.begin(), items.end(), before)) std::stable_sort(items.begin(), items.end(), before);
    arrangeItems();
    resize();
    paint();
}

void ListItemControl::arrangeItems()
{
    contentHeight = 0;
    const int32_t w = scrollBar.visible ? -Global::scrollBarSize : 0;
    for (const auto& item : items) {
        Window::WindowControl* row = item->row;
        if (!row) continue;
        row->setPlacement(0, contentHeight, w, row->placement.height);
        row->updateLayout();
        contentHeight += row->placement.height;
    }
}

void ListItemControl::setScroll(int32_t p)
{
    const int32_t h = contentHeight, v = visibleRect.height;
    p = std::clamp(p, 0, std::max(0, h - v));
    scrollBar.minimum = std::min(h, 0);
    scrollBar.maximum = std::max(h, 0);
    scrollBar.setViewRange(scrollBar.viewStart, scrollBar.viewEnd);
    scrollBar.setViewRange(p, p + v);
    itemHost.scrollY = p;
    if (v < h) {
        if (scrollBar.visible) return;
        scrollBar.visible = true;
        scrollBar.setPlacement(-Global::scrollBarSize, 0, Global::scrollBarSize, 0);
        scrollBar.updateLayout();
        scrollBar.lineStep = items.empty() ? 1 : 2 * h / static_cast<int32_t>(items.size());
        arrangeItems();
    } else {
        if (!scrollBar.visible) return;
        scrollBar.visible = false;
        scrollBar.setPlacement(-1, -1, -1, -1);
        scrollBar.updateLayout();
        arrangeItems();
    }
}

void ListItemControl::resize()
{
    setScroll(scrollBar.viewStart);
    fixedHost.updateLayout();
    itemHost.updateLayout();
}

void ListItemControl::rightDown(int x, int y)
{
    service->beginDrag(x, y, &Window::WindowMouseService::sizeAll);
    panStart = scrollBar.viewStart;
}

void ListItemControl::mouseDrag(int, int dy)
{
    setScroll(panStart - dy);
    itemHost.updateLayout();
    paint();
}

void ListItemControl::wheel(int x, int y, int delta)
{
    scrollBar.wheel(x + visibleRect.x - scrollBar.visibleRect.x, y + visibleRect.y - scrollBar.visibleRect.y, delta);
}

void ListItemControl::paint()
{
    if (nothingVisible(*this)) return;
    PaintSection section(*this);
    origin = {visibleRect.x, visibleRect.y};
    const int32_t h = contentHeight, v = visibleRect.height;
    if (h < v)
        fillRectangle(0, static_cast<float>(h), static_cast<float>(visibleRect.width), static_cast<float>(v),
                      *brushes->brush(brushBackground));
    paintHost(fixedHost);
    paintHost(itemHost);
}

}  // namespace Control
