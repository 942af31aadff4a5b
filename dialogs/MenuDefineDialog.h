#pragma once
// Where the user orders, labels and hides the entries of the menus built
// from menu definitions: one row per definition in menu order, dragged,
// relabelled in place, checked for visible, and rearranged from the
// right-click menu. OK writes order 0, 1, 2 ... in the shown order with each
// row's label and visibility; Cancel changes nothing.
#include <memory>
#include <string>
#include <vector>

#include "dialogs/DialogItemListView.h"

namespace Menu {
class MenuDefineBase;
}

namespace Dialog {

class MenuDefineDialogBase : public DialogTemplate {
public:
    class MenuDefineItem : public DialogItemListViewBase::Item {
    public:
        explicit MenuDefineItem(Menu::MenuDefineBase& define);
        const wchar_t* getText(int column) override;
        void loadEditor(int column, DialogItem& editor) override;
        void storeEditor(int column, DialogItem& editor) override;
        void setChecked(bool checked) override { visible = checked; }
        bool isChecked() override { return visible; }

        std::wstring displayName;
        std::wstring label;
        bool visible = true;
        Menu::MenuDefineBase* definition;
    };
    using ListView = DialogItemListView<MenuDefineItem>;

    using DialogTemplate::DialogTemplate;
    // True after OK, with the definitions updated.
    bool show();

    // The right-click commands on the clicked row (none: those naming it do nothing).
    void moveToTop();
    void moveToBottom();
    void moveLabelToTop();
    void moveLabelToBottom();
    void groupByLabel();
    void showAll(bool visible);

    // While the dialog runs.
    ListView* list = nullptr;

protected:
    virtual void createItems(ListView& list) = 0;
    static void addRows(ListView& list, const std::vector<Menu::MenuDefineBase*>& defines);
};

// The kinds differ only in the definitions that become rows.
template <class T>
class MenuDefineDialog : public MenuDefineDialogBase {
public:
    using MenuDefineDialogBase::MenuDefineDialogBase;

protected:
    static void addRows(ListView& list, const std::vector<T*>& defines)
    {
        MenuDefineDialogBase::addRows(list, std::vector<Menu::MenuDefineBase*>(defines.begin(), defines.end()));
    }
};

}  // namespace Dialog

namespace Effect {
class EffectMenuDefine;
class MovementDefine;
class MovementParamsDefine;
class PresetColorDefine;
}  // namespace Effect
namespace Media {
class FontDefine;
}

namespace Dialog {

// Effects and aliases in one order.
class EffectMenuDialog : public MenuDefineDialog<Effect::EffectMenuDefine> {
public:
    explicit EffectMenuDialog(std::wstring title = L"オブジェクト追加メニューの設定")
        : MenuDefineDialog(std::move(title))
    {
    }

protected:
    void createItems(ListView& list) override;
};

class MovementMenuDialog : public MenuDefineDialog<Effect::MovementDefine> {
public:
    explicit MovementMenuDialog(std::wstring title = L"トラックバー移動メニューの設定")
        : MenuDefineDialog(std::move(title))
    {
    }

protected:
    void createItems(ListView& list) override;
};

class MovementParamsMenuDialog : public MenuDefineDialog<Effect::MovementParamsDefine> {
public:
    explicit MovementParamsMenuDialog(std::wstring title = L"時間制御メニューの設定")
        : MenuDefineDialog(std::move(title))
    {
    }

protected:
    void createItems(ListView& list) override;
};

class PresetColorMenuDialog : public MenuDefineDialog<Effect::PresetColorDefine> {
public:
    explicit PresetColorMenuDialog(std::wstring title = L"プリセット色メニューの設定")
        : MenuDefineDialog(std::move(title))
    {
    }

protected:
    void createItems(ListView& list) override;
};

class FontMenuDialog : public MenuDefineDialog<Media::FontDefine> {
public:
    explicit FontMenuDialog(std::wstring title = L"フォントメニューの設定") : MenuDefineDialog(std::move(title)) {}

protected:
    void createItems(ListView& list) override;
};

}  // namespace Dialog
