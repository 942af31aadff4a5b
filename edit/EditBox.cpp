#include "edit/EditBox.h"

#include "core/ErrorDialog.h"
#include "core/EventService.h"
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
    if (hook()) {
        hook()(text, Platform::Ui::MbOk | Platform::Ui::MbIconError);
        return;
    }
    System::ErrorDialog::showError(text);
}

void postErrorBox(const std::wstring& text)
{
    if (hook()) {
        hook()(text, Platform::Ui::MbOk | Platform::Ui::MbIconError);
        return;
    }
    auto* payload = new std::wstring(text);
    if (Event::postEventCommand(Event::EventCommandType::ShowError, reinterpret_cast<Platform::Ui::LParam>(payload)))
        return;
    delete payload;
    System::ErrorDialog::showError(text);
}

void setBoxHook(BoxHook hook_)
{
    hook() = std::move(hook_);
}

}  // namespace Edit
