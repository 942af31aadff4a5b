#include "core/ErrorDialog.h"

#include <cstdio>

#include "core/Log.h"
#include "core/StringConvert.h"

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
}

void showErrorBox(const std::string& text, const char* caption)
{
    if (const auto h = boxHandler()) {
        h(text, caption);
        return;
    }
    const std::string utf8 = String::wideToUtf8(String::fromAnsi(text));
    std::fprintf(stderr, "%s\n%s\n", caption ? caption : "", utf8.c_str());
}

void showException(const std::string& text)
{
    Log::error("Dialog::showException", "show exception dialog.\n%s", text);
    showErrorBox(text, exceptionCaption);
}

}  // namespace System::ErrorDialog
