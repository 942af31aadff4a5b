#include "app/Application.h"

#include "app/DialogHooks.h"

#include <exception>

#include "core/ErrorDialog.h"
#include "core/EventService.h"
#include "core/Log.h"
#include "core/ProcessFlags.h"
#include "core/RecoveryHooks.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "core/TranslateService.h"
#include "platform/os/Files.h"
#include "platform/os/Spawn.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/QuitSignals.h"
#include "plugin/ModuleService.h"
#include "render/CacheService.h"
#include "render/RenderService.h"
#include "window/WindowService.h"

namespace App {

namespace {

constexpr uint32_t errorBoxType = Platform::Ui::MbOk | Platform::Ui::MbIconError | Platform::Ui::MbTaskModal;

void fatalExceptionPath(const std::string& text)
{
    System::recoverySaved = true;
    System::Recovery::stopAutoBackup();
    showFatalException(text);
    System::Recovery::applicationRecovery();
}

void restartProgram(const StartOptions& options)
{
    const std::string program =
        options.restartProgram.empty() ? Platform::Os::executablePath() : options.restartProgram;
    // Like the shell's open verb, the result is not looked at: the new
    // process reports its own failures.
    Platform::Os::startProcess(program, {"-restart"});
}

}  // namespace

void showFatalException(const std::string& ansiText)
{
    const std::wstring text = System::String::fromAnsi(ansiText) + exceptionSuffix;
    System::Log::errorW("Dialog::showException", L"show exception dialog.\n%s", text);
    Platform::Ui::messageBox(text, exceptionCaption, errorBoxType);
}

int runApplication(const StartOptions& options)
{
    // Recoverable errors are shown in the chosen language.
    installErrorBoxes();
    try {
        Platform::Ui::attachUiThread();
        // Installed first, so that a signal during start-up also ends the
        // program in order once the loop runs.
        Platform::Ui::setQuitSignalHandler([](int) { Platform::Ui::postQuitMessage(0); });

        ServiceStack services(options);
        services.acquireAll();
        // Every plug-in and script has been asked about by now.
        if (auto* modules = System::getInstance<Plugin::ModuleService>()) modules->saveTrustList();

        Event::EventService& events = *System::getInstance<Event::EventService>();
        events.applicationBegin.notify();
        // Start-up is over: the panels take their places and the visible
        // frames show, then the footer's "Initializing..." goes.
        if (auto* window = System::getInstance<Window::WindowService>()) {
            window->updateWindowLayout();
            window->footer->setProgress(L"", nullptr, 0);
        }

        try {
            Platform::Ui::runMessageLoop();
        } catch (const std::exception& e) {
            fatalExceptionPath(e.what());
        } catch (...) {
            fatalExceptionPath("unknown exception.");
        }

        // Renders still running get no value from a stopped cache rather than wait.
        if (auto* caches = System::getInstance<Cache::CacheService>()) caches->stopAll();
        events.applicationEnd.notify();
        // The player stops before the workers.
        if (auto* render = System::getInstance<Render::RenderService>()) {
            render->player.stop(false);
            render->stopWorkers();
        }
        services.releaseAll();
    } catch (const std::exception& e) {
        System::ErrorDialog::showException(e.what());
    }
    Platform::Ui::setQuitSignalHandler({});
    withdrawDialogHooks();
    if (System::restartRequested) restartProgram(options);
    return 0;
}

}  // namespace App
