#include "dialogs/ListViewDialog.h"

namespace Dialog {

const wchar_t* ListViewDialog::ListViewItem::getText(int column)
{
    // A short row shows blanks rather than reading past its cells.
    if (column < 0 || static_cast<size_t>(column) >= cells.size()) return L"";
    return cells[static_cast<size_t>(column)].c_str();
}

void ListViewDialog::addColumn(std::wstring title_, int width_)
{
    columns.push_back({std::move(title_), width_});
    size += width_;
}

bool ListViewDialog::show()
{
    // A second show replaces the list of the first, so it shows only the
    // rows added since.
    if (list) std::erase_if(items, [this](const std::unique_ptr<DialogItem>& item) { return item.get() == list; });
    list = addItem<DialogItemListView<ListViewItem>>(size, false);
    for (const auto& column : columns) list->columns.push_back({column.title, column.width, nullptr, true});
    list->rows.reserve(rows.size());
    for (auto& row : rows) list->rows.push_back(std::make_unique<ListViewItem>(std::move(row)));
    rows.clear();
    rows.shrink_to_fit();
    return create(size, 0);
}

}  // namespace Dialog
