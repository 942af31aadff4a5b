#pragma once
// A report list as a dialog row: cell texts asked from the rows whenever
// drawn, an in-place editor per column (any dialog item), check boxes, rows
// dragged to other lines, sorting by a header click (natural order, the
// direction flipping at each click) and a right-click menu whose commands
// the dialog adds. The list never copies values and never keeps the focus.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "dialogs/DialogItems.h"
#include "window/Menu.h"

namespace Dialog {

class DialogItemListViewBase : public DialogItem {
public:
    class Item {
    public:
        virtual ~Item() = default;
        // Valid until the next call.
        virtual const wchar_t* getText(int column) = 0;
        virtual void loadEditor(int column, DialogItem& editor) = 0;
        virtual void storeEditor(int column, DialogItem& editor) = 0;
        virtual void setChecked(bool checked) { (void)checked; }
        virtual bool isChecked() { return false; }
    };
    struct Column {
        std::wstring title;
        int width = 100;
        std::unique_ptr<DialogItem> editor;
        bool ascending = true;
    };

    DialogItemListViewBase(int height, bool rowDragging);
    ~DialogItemListViewBase() override;

    void create(Hwnd dialog, int x, int y, int width, int height) override;
    // Closes an open edit; the dialog cannot close while it is refused.
    bool submit() override;
    void update() override;
    bool notify(const NotifyHeader& header) override;
    const wchar_t* rowClass() const override { return L"SysListView32"; }

    void moveItem(int fromLine, int toLine);
    int getItemLine(const Item* row) const;
    Item* getItem(int line) const;
    // The rows in display order; nothing once the list is gone.
    void updateItemViewList();
    // True when no edit was open or the editor took its value.
    bool endEdit();
    // The check marks from the rows' states, after something else changed them.
    void refreshChecks();
    // "ラベル", 240 wide, a label combo box as editor.
    DialogItemNameFolderComboBox* addLabelColumn();

    int editLine = -1;
    int editColumn = 0;
    std::function<void()> beforeMenu;
    Window::PopupMenu menu;
    bool checkBoxes = false;
    bool rowDragging = false;
    bool dragging = false;
    Item* draggedRow = nullptr;
    // The row under the last right click, null off the rows.
    Item* clickedRow = nullptr;
    std::vector<Column> columns;
    std::vector<std::unique_ptr<Item>> rows;
    std::vector<Item*> viewList;

protected:
    LResult listProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam);
    void selectLine(int line);
    void sortBy(int column);
    void leftDown(int x, int y);
};

template <class T>
class DialogItemListView : public DialogItemListViewBase {
public:
    using DialogItemListViewBase::DialogItemListViewBase;
    std::vector<T*> getItemList() const
    {
        std::vector<T*> out;
        for (const auto& row : rows) out.push_back(typed(row.get()));
        return out;
    }
    std::vector<T*> getItemViewList()
    {
        updateItemViewList();
        std::vector<T*> out;
        for (Item* row : viewList) out.push_back(typed(row));
        return out;
    }

private:
    static T* typed(Item* row)
    {
        T* t = dynamic_cast<T*>(row);
        if (!t) throw System::makeMessageException("Dialog::DialogItemListView::getItemList", "invalid item class.");
        return t;
    }
};

}  // namespace Dialog
