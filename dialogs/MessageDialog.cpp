#include "dialogs/MessageDialog.h"

#include <memory>

#include "core/EventService.h"
#include "core/Failure.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "core/TranslateService.h"
#include "platform/ui/MessageBox.h"
#include "window/WindowService.h"

namespace Dialog {

using namespace Platform::Ui;

namespace {

std::wstring cut(std::wstring text)
{
    System::String::cutWideToLimit(text, System::String::formatLimit);
    return text;
}

}  // namespace

uint32_t boxType(uint32_t type)
{
    return Window::WindowService::instance() ? type : type | MbTaskModal;
}

int showErrorBox(const std::string& text, const std::string& caption)
{
    return messageBox(System::String::fromAnsi(text), System::String::fromAnsi(caption), boxType(MbOk | MbIconError));
}

void showError(const std::wstring& text)
{
    const std::wstring shown = cut(text);
    System::Log::errorW("Dialog::showError", L"show error dialog.\n%s", shown);
    messageBox(Translate::translateMessage(shown), boxCaption, boxType(MbOk | MbIconError));
}

void showErrorNarrow(const std::string& text)
{
    std::string shown = text.size() > System::errorTextLimit ? text.substr(0, System::errorTextLimit) : text;
    System::Log::error("Dialog::showError", "show error dialog.\n%s", shown);
    showErrorBox(shown, System::String::toAnsi(boxCaption));
}

bool showConfirm(const std::wstring& text)
{
    return messageBox(Translate::translateMessage(text), boxCaption, boxType(MbOkCancel | MbIconWarning)) == IdOk;
}

void showException(const std::exception& e)
{
    const std::wstring text =
        System::String::fromAnsi(e.what()) + L"\n\nプロジェクトをバックアップしてアプリケーションを終了します";
    System::Log::errorW("Dialog::showException", L"show exception dialog.\n%s", text);
    messageBox(text, System::String::fromAnsi(exceptionBoxCaption), boxType(MbOk | MbIconError));
}

bool postError(const std::wstring& text)
{
    auto payload = std::make_unique<std::wstring>(cut(text));
    if (!Event::postEventCommand(Event::EventCommandType::ShowError, reinterpret_cast<LParam>(payload.get())))
        return false;
    payload.release();
    return true;
}

bool postException(const std::exception& e)
{
    auto payload = std::make_unique<System::Exception>(e.what());
    if (!Event::postEventCommand(Event::EventCommandType::ShowException,
                                 reinterpret_cast<LParam>(static_cast<std::exception*>(payload.get()))))
        return false;
    payload.release();
    return true;
}

}  // namespace Dialog
