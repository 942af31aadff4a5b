#pragma once
// A vertically scrolling list of row controls of any height. The items keep
// an order value the list sorts by; their rows are stacked top to bottom;
// a scroll bar shows only while the rows do not fit. Scrolls by the bar, the
// wheel and a right-button drag; two items may exchange their order.
#include <memory>
#include <vector>

#include "window/WindowControl.h"
#include "window/controls/ControlPaint.h"
#include "window/controls/ScrollBarControl.h"

namespace Control {

class ListItemControl;

class ListItemBase {
public:
    virtual ~ListItemBase() = default;
    virtual int getOrder() { return 0; }
    virtual void setOrder(int) {}
    virtual bool canReorder() { return false; }
    // Exchanges the orders when both items allow it, then re-sorts the list.
    void swapItemOrder(ListItemBase& other);

    ListItemControl* list = nullptr;
    Window::WindowControl* row = nullptr;  // in the list's item host
};

class ListItemControl : public Window::WindowControlRenderTarget {
public:
    ListItemControl(Window::WindowControlHost& host, int32_t y);
    ~ListItemControl() override;

    void mouseDrag(int dx, int dy) override;
    void rightDown(int x, int y) override;
    void wheel(int x, int y, int delta) override;
    void paint() override;
    void resize() override;

    // Kept sorted by order (after the items of the same order); the rows
    // are stacked again and the view re-clamped.
    ListItemBase& addItem(std::unique_ptr<ListItemBase> item);
    // Destroys the item and its row.
    void removeItem(ListItemBase& item);
    void clearItems();
    void setScroll(int32_t position);
    void arrangeItems();
    int indexOf(const ListItemBase& item) const;
    // Sorts by order, keeping the order of equal ones, re-stacks, resizes and repaints.
    void sortItems();

    bool scrollBarShown() const { return scrollBar.visible; }
    int32_t scrollPosition() const { return scrollBar.viewStart; }

    int32_t contentHeight = 0;
    int32_t panStart = 0;
    NestedHost fixedHost;
    NestedHost itemHost;
    std::vector<std::unique_ptr<ListItemBase>> items;
    ScrollBarControl scrollBar;
};

}  // namespace Control
