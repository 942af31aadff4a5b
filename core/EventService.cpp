#include "core/EventService.h"

#include <atomic>
#include <exception>
#include <memory>
#include <string>

#include "core/Clipboard.h"
#include "core/ErrorDialog.h"
#include "core/Failure.h"
#include "core/Log.h"
#include "core/Singleton.h"

namespace Event {

namespace {

std::atomic<Platform::Ui::Hwnd> commandWindowSlot{0};

}  // namespace

EventService::EventService()
    : lists_{&cursorFrameChanged,    &visibleRangeChanged, &selectedRangeChanged, &focusObjectChanged,
             &settingSectionChanged, &currentSceneChanged, &videoRendered,        &audioRendered,
             &waveformLoaded,        &objectChanged,       &layerChanged,         &selectionChanged,
             &bookmarkChanged,       &playingChanged,      &applicationBegin,     &applicationEnd,
             &projectLoaded,         &projectSaving}
{
    // The image is posted: this thread owns it and frees it once it is on the clipboard.
    commandHandlers_[static_cast<int>(EventCommandType::SetClipboardImage)] = [](Platform::Ui::LParam payload) {
        std::unique_ptr<System::Clipboard::ImageSource> image(
            reinterpret_cast<System::Clipboard::ImageSource*>(payload));
        if (image) System::Clipboard::setImage(*image);
    };
}

EventService::~EventService()
{
    if (commandWindow_) {
        Platform::Ui::Hwnd expected = commandWindow_;
        commandWindowSlot.compare_exchange_strong(expected, 0);
        Platform::Ui::destroyWindow(commandWindow_);
    }
}

void EventService::removeEventInstance(const void* owner)
{
    for (auto* list : lists_) list->removeOwner(owner);
}

void EventService::setCommandHandler(EventCommandType command, CommandHandler handler)
{
    const auto index = static_cast<int>(command);
    if (index >= 0 && index < 10) commandHandlers_[index] = std::move(handler);
}

Platform::Ui::Hwnd EventService::createCommandWindow()
{
    if (commandWindow_) return commandWindow_;
    commandWindow_ =
        Platform::Ui::createMessageWindow([this](Platform::Ui::Hwnd, uint32_t message, Platform::Ui::WParam wParam,
                                                 Platform::Ui::LParam lParam) -> Platform::Ui::LResult {
            if (message == Platform::Ui::WmUser) processEventCommandMessage(wParam, lParam);
            return 0;
        });
    setCommandWindow(commandWindow_);
    return commandWindow_;
}

void EventService::processEventCommandMessage(Platform::Ui::WParam command, Platform::Ui::LParam payload)
{
    const auto frame = static_cast<int32_t>(payload);
    const auto preview = static_cast<Render::RenderTaskType>(1);
    switch (command) {
        case 0:
            videoRendered.notify(preview, frame);
            return;
        case 1:
            audioRendered.notify(preview, frame);
            return;
        case 2:
            waveformLoaded.notify();
            return;
        case 4: {
            // Only the text survives: the copy is a plain exception.
            std::unique_ptr<std::exception> owned(reinterpret_cast<std::exception*>(payload));
            System::Exception copy(owned ? owned->what() : "");
            owned.reset();
            throw copy;
        }
        case 5: {
            std::unique_ptr<std::exception> owned(reinterpret_cast<std::exception*>(payload));
            const std::string text = owned ? owned->what() : "";
            owned.reset();
            System::Log::error("Dialog::showException", "show exception dialog.\n%s", text);
            System::ErrorDialog::showErrorBox(text, System::ErrorDialog::exceptionCaption);
            return;
        }
        case 6: {
            std::unique_ptr<std::wstring> owned(reinterpret_cast<std::wstring*>(payload));
            System::ErrorDialog::showError(owned ? *owned : std::wstring());
            return;
        }
        case 3:
        case 7:
        case 8:
        case 9:
            if (const auto& handler = commandHandlers_[command]) {
                const CommandHandler call = handler;  // may replace itself
                call(payload);
            }
            return;
        default:
            System::Log::warn("Event::EventService::processEventCommandMessage", "unknown EventCommandType.");
            return;
    }
}

EventInstance::EventInstance() : service_(System::getInstance<EventService>()) {}

EventInstance::~EventInstance()
{
    if (service_) service_->removeEventInstance(this);
}

void setCommandWindow(Platform::Ui::Hwnd hwnd)
{
    commandWindowSlot = hwnd;
}

Platform::Ui::Hwnd commandWindow()
{
    return commandWindowSlot;
}

bool postEventCommand(EventCommandType command, Platform::Ui::LParam payload)
{
    const Platform::Ui::Hwnd hwnd = commandWindowSlot;
    if (!hwnd) return false;
    return Platform::Ui::postMessage(hwnd, Platform::Ui::WmUser, static_cast<Platform::Ui::WParam>(command), payload);
}

bool sendEventCommand(EventCommandType command, Platform::Ui::LParam payload)
{
    const Platform::Ui::Hwnd hwnd = commandWindowSlot;
    if (!hwnd || !Platform::Ui::isWindow(hwnd)) return false;
    Platform::Ui::sendMessage(hwnd, Platform::Ui::WmUser, static_cast<Platform::Ui::WParam>(command), payload);
    return true;
}

}  // namespace Event
