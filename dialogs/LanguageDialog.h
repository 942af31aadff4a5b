#pragma once
// The language of the interface: "Default" (none) or a language file of the
// language folder. OK loads it and rebuilds what shows translated texts.
#include "dialogs/DialogItems.h"

namespace Translate {
class TranslateService;
}

namespace Dialog {

class LanguageDialog : public DialogTemplate {
public:
    explicit LanguageDialog(std::wstring title = L"言語の設定") : DialogTemplate(std::move(title)) {}
    // The running service; false on Cancel or without one.
    bool show();
    bool show(Translate::TranslateService& translate);
};

}  // namespace Dialog
