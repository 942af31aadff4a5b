#pragma once
// A read-only table in a dialog: the caller gives the columns with their
// widths and the rows of texts; a header click sorts by that column.
#include <string>
#include <vector>

#include "dialogs/DialogItemListView.h"

namespace Dialog {

class ListViewDialog : public DialogTemplate {
public:
    struct ColumnDefine {
        std::wstring title;
        int width = 100;
    };
    class ListViewItem : public DialogItemListViewBase::Item {
    public:
        explicit ListViewItem(std::vector<std::wstring> cells_) : cells(std::move(cells_)) {}
        const wchar_t* getText(int column) override;
        void loadEditor(int, DialogItem&) override {}
        void storeEditor(int, DialogItem&) override {}

        std::vector<std::wstring> cells;
    };

    using DialogTemplate::DialogTemplate;

    // Appends a column and widens the dialog by it.
    void addColumn(std::wstring title, int width);
    // Consumes the rows: after it the dialog holds none. True on OK.
    bool show();

    std::vector<ColumnDefine> columns;
    std::vector<std::vector<std::wstring>> rows;
    // The list's height and the dialog's minimum width.
    int size = 0;
    // The list of the last show.
    DialogItemListView<ListViewItem>* list = nullptr;
};

}  // namespace Dialog
