#include "edit/EditBox.h"

#include "core/TranslateService.h"
#include "platform/ui/MessageBox.h"

namespace Edit {

namespace {

BoxHook& hook()
{
    static BoxHook h;
    return h;
}

int show(const std::wstring& text, unsigned type)
{
    if (hook()) return hook()(text, type);
    return Platform::Ui::messageBox(Translate::translateMessage(text), L"Toriva Kelmat2", type);
}

}  // namespace

bool askWarning(const std::wstring& text)
{
    return show(text, Platform::Ui::MbOkCancel | Platform::Ui::MbIconWarning) == Platform::Ui::IdOk;
}

void showErrorBox(const std::wstring& text)
{
    show(text, Platform::Ui::MbOk | Platform::Ui::MbIconError);
}

void setBoxHook(BoxHook hook_)
{
    hook() = std::move(hook_);
}

}  // namespace Edit
