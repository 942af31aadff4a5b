#include "dialogs/LanguageDialog.h"

#include "core/TranslateService.h"

namespace Dialog {

bool LanguageDialog::show()
{
    Translate::TranslateService* translate = Translate::translateService();
    return translate && show(*translate);
}

bool LanguageDialog::show(Translate::TranslateService& translate)
{
    items.clear();
    DialogItemListBox* list = addItemListBox(L"言語", 0);
    for (const std::wstring& name : translate.getLanguageList()) list->addItem(name);
    // "*" (asked at the next start) and the empty text match no entry and
    // open on "Default".
    list->selectItem(translate.language);
    buttonMode = 1;
    if (!create(0, 0)) return false;
    translate.language = list->selectedIndex <= 0 ? L"" : list->entries[list->selectedIndex];
    translate.applyLanguage();
    return true;
}

}  // namespace Dialog
