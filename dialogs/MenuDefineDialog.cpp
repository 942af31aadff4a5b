#include "dialogs/MenuDefineDialog.h"

#include <algorithm>

#include "effect/EffectMenuDefine.h"
#include "effect/EffectService.h"
#include "effect/MovementParams.h"
#include "effect/PaletteManager.h"
#include "media/FontManager.h"

namespace Dialog {

MenuDefineDialogBase::MenuDefineItem::MenuDefineItem(Menu::MenuDefineBase& define)
    : displayName(define.getDisplayName()), label(define.label), visible(define.hide == 0), definition(&define)
{
}

const wchar_t* MenuDefineDialogBase::MenuDefineItem::getText(int column)
{
    if (column == 0) return displayName.c_str();
    if (column == 1) return label.c_str();
    return L"";
}

void MenuDefineDialogBase::MenuDefineItem::loadEditor(int column, DialogItem& editor)
{
    if (auto* combo = dynamic_cast<DialogItemComboBox*>(&editor); combo && column == 1) combo->text = label;
}

void MenuDefineDialogBase::MenuDefineItem::storeEditor(int column, DialogItem& editor)
{
    if (auto* combo = dynamic_cast<DialogItemComboBox*>(&editor); combo && column == 1) label = combo->text;
}

void MenuDefineDialogBase::addRows(ListView& list, const std::vector<Menu::MenuDefineBase*>& defines)
{
    for (Menu::MenuDefineBase* define : defines) list.rows.push_back(std::make_unique<MenuDefineItem>(*define));
}

bool MenuDefineDialogBase::show()
{
    items.clear();
    list = addItem<ListView>(640, true);
    list->columns.push_back({L"項目(表示順)", 400, nullptr, true});
    DialogItemNameFolderComboBox* labels = list->addLabelColumn();
    list->checkBoxes = true;
    createItems(*list);
    // Labels offered once stay offered while the dialog is open.
    labels->listProvider = [this](std::vector<std::wstring>& offered) {
        for (MenuDefineItem* row : list->getItemList())
            if (!row->label.empty() && std::find(offered.begin(), offered.end(), row->label) == offered.end())
                offered.push_back(row->label);
    };
    list->menu.insertItem(L"先頭に移動", [this] { moveToTop(); });
    list->menu.insertItem(L"最後に移動", [this] { moveToBottom(); });
    list->menu.insertSeparator();
    list->menu.insertItem(L"同じラベルの項目を全て先頭に移動", [this] { moveLabelToTop(); });
    list->menu.insertItem(L"同じラベルの項目を全て最後に移動", [this] { moveLabelToBottom(); });
    list->menu.insertSeparator();
    list->menu.insertItem(L"全ての項目をラベルのグループで纏める", [this] { groupByLabel(); });
    list->menu.insertSeparator();
    list->menu.insertItem(L"全ての項目の表示を有効にする", [this] { showAll(true); });
    list->menu.insertItem(L"全ての項目の表示を無効にする", [this] { showAll(false); });
    const bool ok = create(600, 0);
    ListView* shown = list;
    list = nullptr;
    if (!ok) return false;
    int32_t order = 0;
    for (MenuDefineItem* row : shown->getItemViewList()) {
        row->definition->order = order++;
        row->definition->label = row->label;
        row->definition->hide = row->visible ? 0 : 1;
    }
    return true;
}

void MenuDefineDialogBase::moveToTop()
{
    if (list->clickedRow) list->moveItem(list->getItemLine(list->clickedRow), 0);
}

void MenuDefineDialogBase::moveToBottom()
{
    if (list->clickedRow) list->moveItem(list->getItemLine(list->clickedRow), static_cast<int>(list->rows.size()) - 1);
}

void MenuDefineDialogBase::moveLabelToTop()
{
    auto* clicked = dynamic_cast<MenuDefineItem*>(list->clickedRow);
    if (!clicked) return;
    const std::wstring label = clicked->label;
    int next = 0;
    for (MenuDefineItem* row : list->getItemViewList())
        if (row->label == label) list->moveItem(list->getItemLine(row), next++);
}

void MenuDefineDialogBase::moveLabelToBottom()
{
    auto* clicked = dynamic_cast<MenuDefineItem*>(list->clickedRow);
    if (!clicked) return;
    const std::wstring label = clicked->label;
    const std::vector<MenuDefineItem*> rows = list->getItemViewList();
    int next = static_cast<int>(rows.size()) - 1;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if ((*it)->label == label) list->moveItem(list->getItemLine(*it), next--);
}

void MenuDefineDialogBase::groupByLabel()
{
    const std::vector<MenuDefineItem*> rows = list->getItemViewList();
    std::vector<std::wstring> labels;
    for (MenuDefineItem* row : rows)
        if (std::find(labels.begin(), labels.end(), row->label) == labels.end()) labels.push_back(row->label);
    int next = 0;
    for (const std::wstring& label : labels)
        for (MenuDefineItem* row : rows)
            if (row->label == label) list->moveItem(list->getItemLine(row), next++);
}

void MenuDefineDialogBase::showAll(bool visible)
{
    for (MenuDefineItem* row : list->getItemList()) row->visible = visible;
    list->refreshChecks();
}

void EffectMenuDialog::createItems(ListView& rows)
{
    if (auto* effects = Effect::EffectService::instance()) addRows(rows, effects->getEffectMenuList(0, 0, 0));
}

void MovementMenuDialog::createItems(ListView& rows)
{
    if (auto* effects = Effect::EffectService::instance()) addRows(rows, effects->getMovementList());
}

void MovementParamsMenuDialog::createItems(ListView& rows)
{
    if (auto* effects = Effect::EffectService::instance())
        addRows(rows, effects->getMovementParamsManager().getMovementParamsList());
}

void PresetColorMenuDialog::createItems(ListView& rows)
{
    if (auto* effects = Effect::EffectService::instance())
        addRows(rows, effects->getPaletteManager().getPresetColorList());
}

void FontMenuDialog::createItems(ListView& rows)
{
    if (auto* fonts = Media::FontManager::instance()) addRows(rows, fonts->getFontDefineList());
}

}  // namespace Dialog
