#include "output/OutputBox.h"

#include "core/TranslateService.h"
#include "platform/ui/MessageBox.h"

namespace Plugin {

namespace {

OutputBoxHook& hook()
{
    static OutputBoxHook h;
    return h;
}

}  // namespace

int showOutputBox(const std::wstring& text, unsigned type)
{
    if (hook()) return hook()(text, type);
    return Platform::Ui::messageBox(Translate::translateMessage(text), L"Toriva Kelmat2", type);
}

void setOutputBoxHook(OutputBoxHook h)
{
    hook() = std::move(h);
}

}  // namespace Plugin
