#include "effect/ErrorBox.h"

#include "core/Format.h"
#include "core/Log.h"

namespace Effect::ErrorBox {
namespace {

void logOnly(const std::wstring& text)
{
    System::Log::errorW("Dialog::showError", L"show error dialog.\n%s", text);
}

Handler& handler()
{
    static Handler h;
    return h;
}

}  // namespace

void setHandler(Handler h)
{
    handler() = std::move(h);
}

void show(const std::wstring& text)
{
    std::wstring cut = text.size() > System::String::formatLimit ? text.substr(0, System::String::formatLimit) : text;
    if (handler())
        handler()(cut);
    else
        logOnly(cut);
}

}  // namespace Effect::ErrorBox
