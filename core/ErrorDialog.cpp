#include "core/ErrorDialog.h"

#include "core/Log.h"
#include "core/StringConvert.h"
#include "platform/ui/MessageBox.h"

namespace System::ErrorDialog {

namespace {

ErrorHandler& errorHandler()
{
    static ErrorHandler h;
    return h;
}

BoxHandler& boxHandler()
{
    static BoxHandler h;
    return h;
}

}  // namespace

void setErrorHandler(ErrorHandler handler)
{
    errorHandler() = std::move(handler);
}

void setBoxHandler(BoxHandler handler)
{
    boxHandler() = std::move(handler);
}

void showError(const std::wstring& text)
{
    if (const auto h = errorHandler()) {
        h(text);
        return;
    }
    Log::errorW("Dialog::showError", L"show error dialog.\n%s", text);
    Platform::Ui::messageBox(text, L"Toriva Kelmat2", Platform::Ui::MbOk | Platform::Ui::MbIconError);
}

void showErrorBox(const std::string& text, const char* caption)
{
    if (const auto h = boxHandler()) {
        h(text, caption);
        return;
    }
    Platform::Ui::messageBox(String::fromAnsi(text), String::fromAnsi(caption ? caption : ""),
                             Platform::Ui::MbOk | Platform::Ui::MbIconError);
}

void showException(const std::string& text)
{
    Log::error("Dialog::showException", "show exception dialog.\n%s", text);
    showErrorBox(text, exceptionCaption);
}

}  // namespace System::ErrorDialog
