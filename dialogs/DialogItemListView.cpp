#include "dialogs/DialogItemListView.h"

#include "core/StringConvert.h"
#include "dialogs/StaticCallback.h"
#include "platform/ui/Collate.h"

namespace Dialog {

using namespace Platform::Ui;

namespace {

using SortCallback = System::StaticCallback<int, int64_t, int64_t, int64_t>;

int sortThunk(LParam a, LParam b, LParam param)
{
    return SortCallback::callbackStatic(a, b, param);
}

DialogItemListViewBase::Item* rowOf(LParam param)
{
    return reinterpret_cast<DialogItemListViewBase::Item*>(param);
}

}  // namespace

DialogItemListViewBase::DialogItemListViewBase(int height_, bool rowDragging_) : rowDragging(rowDragging_)
{
    height = height_;
}

DialogItemListViewBase::~DialogItemListViewBase()
{
    viewList.clear();
    rows.clear();
    columns.clear();
}

DialogItemNameFolderComboBox* DialogItemListViewBase::addLabelColumn()
{
    auto editor = std::make_unique<DialogItemNameFolderComboBox>(L"", L"");
    DialogItemNameFolderComboBox* raw = editor.get();
    columns.push_back({L"ラベル", 240, std::move(editor), true});
    return raw;
}

void DialogItemListViewBase::create(Hwnd dialog, int x, int y, int w, int h)
{
    control = createControl(dialog, L"SysListView32", WsBorder | 0x8D, L"", -1, x, y, w, h);
    listSetCheckBoxes(control, checkBoxes);
    subclass.registerProc(control, [this](Window::Subclass*, Hwnd hwnd, uint32_t message, WParam wParam,
                                          LParam lParam) { return listProc(hwnd, message, wParam, lParam); });
    for (Column& column : columns) {
        listInsertColumn(control, translateDialog(column.title), column.width);
        if (column.editor) {
            column.editor->create(control, 0, 0, 0, 0);
            showControl(column.editor->control, false);
        }
    }
    listSetTextProvider(control, [](LParam param, int column) {
        const wchar_t* text = param ? rowOf(param)->getText(column) : nullptr;
        return text ? std::wstring(text) : std::wstring();
    });
    if (columns.empty()) return;
    for (const auto& row : rows) {
        const int line = listInsertItem(control, reinterpret_cast<LParam>(row.get()));
        if (checkBoxes) listSetCheck(control, line, row->isChecked());
    }
}

bool DialogItemListViewBase::submit()
{
    return endEdit();
}

void DialogItemListViewBase::update()
{
    for (int line = 0; line < listItemCount(control); ++line) listRedraw(control, line);
}

bool DialogItemListViewBase::endEdit()
{
    if (editLine < 0) return true;
    Column& column = columns[static_cast<size_t>(editColumn)];
    if (!column.editor) {
        editLine = -1;
        return true;
    }
    if (!column.editor->submit()) return false;
    if (Item* row = getItem(editLine)) row->storeEditor(editColumn, *column.editor);
    listRedraw(control, editLine);
    editLine = -1;
    showControl(column.editor->control, false);
    focusControl(getParentDialog(control));
    return true;
}

void DialogItemListViewBase::refreshChecks()
{
    if (!checkBoxes) return;
    for (int line = 0; line < listItemCount(control); ++line) listSetCheck(control, line, getItem(line)->isChecked());
}

void DialogItemListViewBase::selectLine(int line)
{
    if (listSelectedLine(control) != line) listSelectLine(control, line);
}

void DialogItemListViewBase::moveItem(int from, int to)
{
    const int count = listItemCount(control);
    from = std::clamp(from, 0, std::max(0, count - 1));
    to = std::clamp(to, 0, std::max(0, count - 1));
    const int step = from < to ? 1 : -1;
    for (int line = from; line != to; line += step) {
        const LParam a = listGetParam(control, line), b = listGetParam(control, line + step);
        if (!listSetParam(control, line, b) || !listSetParam(control, line + step, a))
            throw System::makeMessageException("Dialog::DialogItemListViewBase::moveItem", "ListView_SetItem failed.");
        // The marks show the rows' states, also after the lines changed rows.
        if (checkBoxes) {
            listSetCheck(control, line, rowOf(b)->isChecked());
            listSetCheck(control, line + step, rowOf(a)->isChecked());
        }
    }
}

int DialogItemListViewBase::getItemLine(const Item* row) const
{
    for (int line = 0; line < listItemCount(control); ++line)
        if (rowOf(listGetParam(control, line)) == row) return line;
    throw System::makeMessageException("Dialog::DialogItemListViewBase::getItemLine", "ListView_FindItem not found.");
}

DialogItemListViewBase::Item* DialogItemListViewBase::getItem(int line) const
{
    if (line < 0 || line >= listItemCount(control))
        throw System::makeMessageException("Dialog::DialogItemListViewBase::getItem", "ListView_GetItem failed.");
    return rowOf(listGetParam(control, line));
}

void DialogItemListViewBase::updateItemViewList()
{
    if (!control) return;
    viewList.clear();
    for (int line = 0; line < listItemCount(control); ++line) viewList.push_back(rowOf(listGetParam(control, line)));
}

void DialogItemListViewBase::sortBy(int column)
{
    if (column < 0 || column >= static_cast<int>(columns.size())) return;
    const bool ascending = columns[static_cast<size_t>(column)].ascending;
    SortCallback::setCallback([ascending](int64_t a, int64_t b, int64_t c) {
        const wchar_t* first = rowOf(static_cast<LParam>(a))->getText(static_cast<int>(c));
        const std::u16string left = System::String::toUtf16(first ? first : L"");
        const wchar_t* second = rowOf(static_cast<LParam>(b))->getText(static_cast<int>(c));
        const std::u16string right = System::String::toUtf16(second ? second : L"");
        const int order = compareNatural(left, right);
        return ascending ? order : -order;
    });
    listSort(control, sortThunk, column);
    columns[static_cast<size_t>(column)].ascending = !ascending;
    SortCallback::setCallback({});
}

bool DialogItemListViewBase::notify(const NotifyHeader& header)
{
    switch (header.code) {
        case LvnBeginScroll:
            endEdit();
            break;
        case LvnColumnClick:
            endEdit();
            sortBy(header.subItem);
            break;
    }
    return false;
}

void DialogItemListViewBase::leftDown(int x, int y)
{
    if (!endEdit()) return;
    const ListHit hit = listHitTest(control, x, y);
    if (hit.line < 0 || hit.column < 0) return;
    Item* row = getItem(hit.line);
    if (hit.onCheck && checkBoxes) {
        row->setChecked(!row->isChecked());
        listSetCheck(control, hit.line, row->isChecked());
        return;
    }
    Column& column = columns[static_cast<size_t>(hit.column)];
    if (column.editor && !(editLine == hit.line && editColumn == hit.column)) {
        if (!endEdit()) return;
        editLine = hit.line;
        editColumn = hit.column;
        row->loadEditor(hit.column, *column.editor);
        column.editor->update();
        moveControl(column.editor->control, listCellRect(control, hit.line, hit.column));
        showControl(column.editor->control, true);
        focusControl(column.editor->control);
        return;
    }
    if (rowDragging) {
        draggedRow = row;
        dragging = true;
    }
}

LResult DialogItemListViewBase::listProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam)
{
    const int x = pointX(lParam), y = pointY(lParam);
    switch (message) {
        case WmMouseMove: {
            if (dragging) {
                const WindowRect r = getControlRect(hwnd);
                if (y < 0) listScroll(hwnd, y);
                if (y > r.height) listScroll(hwnd, y - r.height);
                const ListHit hit = listHitTest(hwnd, x, std::clamp(y, 0, r.height - 1));
                const int current = getItemLine(draggedRow);
                if (hit.line >= 0 && hit.column >= 0 && hit.line != current) {
                    moveItem(current, hit.line);
                    selectLine(hit.line);
                }
                setControlCursor(hwnd, "ns-resize");
                return 0;
            }
            const ListHit hit = listHitTest(hwnd, x, y);
            if (hit.line >= 0 && hit.column >= 0) {
                const bool hand = rowDragging || (hit.onCheck && checkBoxes) ||
                                  columns[static_cast<size_t>(hit.column)].editor != nullptr;
                setControlCursor(hwnd, hand ? "pointer" : "default");
                selectLine(hit.line);
            } else {
                setControlCursor(hwnd, "default");
            }
            return 0;
        }
        case WmLButtonDown:
            leftDown(x, y);
            return 0;
        case WmLButtonUp:
            return 0;
        case WmCaptureChanged:
            dragging = false;
            return 0;
        case WmRButtonDown:
            endEdit();
            return 0;
        case WmRButtonUp: {
            endEdit();
            if (menu.commands.empty()) return 0;
            const ListHit hit = listHitTest(hwnd, x, y);
            clickedRow = hit.line >= 0 && hit.column >= 0 ? getItem(hit.line) : nullptr;
            if (beforeMenu) beforeMenu();
            menu.show();
            return 0;
        }
        case WmSetFocus:
            focusControl(getParentDialog(hwnd));
            return 0;
        case WmCommand: {
            const uint32_t code = static_cast<uint32_t>(wParam >> 16);
            if (code == CbnKillFocus || code == EnKillFocus) endEdit();
            break;
        }
        case WmDestroy:
            updateItemViewList();
            control = 0;
            break;
    }
    return defSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace Dialog
