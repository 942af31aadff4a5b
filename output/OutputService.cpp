#include "output/OutputService.h"

#include "core/ErrorDialog.h"
#include "core/EventService.h"
#include "core/Failure.h"
#include "core/FileName.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "core/StringUtil.h"
#include "edit/EditService.h"
#include "output/AviFileSave.h"
#include "output/ImageFileSave.h"
#include "output/OutputBox.h"
#include "platform/os/Clock.h"
#include "platform/os/Error.h"
#include "platform/sound/SoundDevice.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Notification.h"
#include "platform/ui/Window.h"
#include "render/RenderService.h"

namespace Plugin {

OutputService::OutputService()
    : OutputService(Setting::SettingService::mainSettingsFile(), System::getInstance<Event::EventService>())
{
}

OutputService::OutputService(System::IniFile& mainSettings, Event::EventService* events)
    : mainSettings_(mainSettings), events_(events)
{
    hooks.notifyComplete = [] { Platform::Ui::showNotification(L"Toriva Kelmat2", L"ファイル出力が完了しました"); };
    hooks.playSound = [](const std::wstring& path) {
        uint32_t error = 0;
        if (Platform::Sound::playWaveFile(System::FileName::toNative(System::FileName::expanded(path)), error)) return;
        Platform::Os::setLastError(error);
        throw System::makeLastErrorException("PlaySound", "Plugin::OutputService::outputFileEnd");
    };
    registerPlugin("Plugin::AviFileSave", [] { return std::make_shared<AviFileSave>(); });
    registerPlugin("Plugin::PngFileSave", [] { return std::make_shared<PngFileSave>(); });
    registerPlugin("Plugin::JpgFileSave", [] { return std::make_shared<JpgFileSave>(); });
    registerPlugin("Plugin::SequentialFileSave", [] { return std::make_shared<SequentialFileSave>(); });
    if (const PluginLoader& loader = pluginLoader()) loader(*this);
    if (events_)
        events_->setCommandHandler(Event::EventCommandType::OutputFileEnd,
                                   [this](Platform::Ui::LParam) { outputFileEnd(); });
}

OutputService::~OutputService()
{
    if (events_) events_->setCommandHandler(Event::EventCommandType::OutputFileEnd, nullptr);
    if (timerArmed_) {
        Platform::Ui::removeWaitHandle(progressTimer_.handle());
        timerArmed_ = false;
    }
    // A job still running at shutdown stops at its next frame and closes its file.
    if (currentFile) currentFile->abort = true;
    if (caches_) caches_->stop();
    worker.stop();
    currentFile.reset();
    saving = false;
    caches_.reset();
    plugins.clear();
}

void OutputService::attach(Edit::EditService& edit, Render::RenderService& render)
{
    if (caches_) caches_->stop();
    caches_ = std::make_unique<OutputCaches>(edit, render);
    for (auto& p : plugins) p->caches = caches_.get();
}

void OutputService::ensureCaches()
{
    if (caches_) return;
    auto* edit = System::getInstance<Edit::EditService>();
    auto* render = Render::RenderService::find();
    if (edit && render) attach(*edit, *render);
}

OutputService::PluginLoader& OutputService::pluginLoader()
{
    static PluginLoader loader;
    return loader;
}

void OutputService::setPluginLoader(PluginLoader loader)
{
    pluginLoader() = std::move(loader);
}

void OutputService::registerPlugin(const char* typeName, const std::function<std::shared_ptr<OutputPlugin>()>& make)
{
    try {
        std::shared_ptr<OutputPlugin> plugin = make();
        System::Log::infoW("Plugin::OutputService::registerPlugin", L"register output plugin [%s]", plugin->name);
        plugin->caches = caches_.get();
        plugin->currentScene = [this]() -> std::shared_ptr<Edit::Scene> {
            Edit::EditService* edit = caches_ ? &caches_->edit : System::getInstance<Edit::EditService>();
            return edit ? edit->getCurrentScene() : nullptr;
        };
        plugins.push_back(plugin);
        const int32_t index = pluginCount++;
        plugin->initializeSetting(index, mainSettings_);
    } catch (const std::exception& e) {
        System::ErrorDialog::showError(System::String::utf8ToWide(
            System::String::formatNarrow("failed to register output plugin. [%s]\n\n%s", typeName, e.what())));
    }
}

void OutputService::outputFile(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(plugins.size()))
        throw System::makeMessageException("Plugin::OutputService::outputFile", "not found output plugin.");
    if (currentFile) return;
    ensureCaches();
    std::shared_ptr<OutputFile> job = plugins[static_cast<size_t>(index)]->createOutputFile();
    if (!job) return;
    System::Log::infoW("Plugin::OutputService::outputFile", L"export file start : %s", job->fileName);
    saving = true;

    worker.post(0, [job] {
        try {
            if (!job->save()) job->failed = true;
        } catch (const std::exception& e) {
            job->failed = true;
            auto* copy = new System::Exception(e.what());
            if (!Event::postEventCommand(Event::EventCommandType::ShowException,
                                         reinterpret_cast<Platform::Ui::LParam>(static_cast<std::exception*>(copy)))) {
                System::Log::error("Plugin::OutputService::outputFile", "export file exception.\n%s", e.what());
                delete copy;
            }
        }
        Event::postEventCommand(Event::EventCommandType::OutputFileEnd, 0);
    });

    currentFile = job;
    job->startTick = Platform::Os::tickCount();
    setUserInterfaceEnabled(false, [this](Platform::Ui::Hwnd h, uint32_t m, Platform::Ui::WParam w,
                                          Platform::Ui::LParam l) { return hookMessage(h, m, w, l); });
    updateProgress();
    progressTimer_.setInterval(500);
    Platform::Ui::addWaitHandle(progressTimer_.handle(), [this] { updateProgress(); });
    timerArmed_ = true;
}

std::wstring OutputService::progressText(uint32_t frame, uint32_t total, uint64_t elapsed, float& fraction)
{
    fraction = total ? static_cast<float>(frame) / static_cast<float>(total) : 0.0f;
    if (elapsed >= 15000 && frame >= 15) {
        const double remaining = (static_cast<double>(total) - frame) * static_cast<double>(elapsed) / (frame * 1000.0);
        wchar_t time[16];
        System::String::formatTimeSeconds(time, remaining);
        const float fps = static_cast<float>(frame * 1000.0 / static_cast<double>(elapsed));
        return System::String::formatWide(L"%3.2f%% (%d/%d) | RemainingTime %s (%1.2ffps)", fraction * 100.0f, frame,
                                          total, std::wstring(time), fps);
    }
    return System::String::formatWide(L"%3.2f%% (%d/%d)", fraction * 100.0f, frame, total);
}

void OutputService::updateProgress()
{
    if (!currentFile) return;
    float fraction = 0;
    const uint64_t elapsed = Platform::Os::tickCount() - currentFile->startTick;
    std::wstring text = progressText(currentFile->progressFrame, currentFile->progressTotal, elapsed, fraction);
    if (text.size() > 255) text.resize(255);
    if (hooks.setProgress) hooks.setProgress(L"ファイル出力中", text, fraction);
}

bool OutputService::hookMessage(Platform::Ui::Hwnd, uint32_t message, Platform::Ui::WParam wParam, Platform::Ui::LParam)
{
    if (message == Platform::Ui::WmClose || (message == Platform::Ui::WmKeyDown && wParam == Platform::Ui::VkEscape)) {
        confirmAbort();
    } else if (message == Platform::Ui::WmRButtonUp) {
        if (hooks.abortMenu && hooks.abortMenu()) confirmAbort();
    }
    return false;
}

void OutputService::confirmAbort()
{
    if (!currentFile || currentFile->abort) return;
    const int answer =
        showOutputBox(L"ファイル出力を中断しますか？", Platform::Ui::MbOkCancel | Platform::Ui::MbIconWarning);
    if (answer == Platform::Ui::IdOk && currentFile) currentFile->abort = true;
}

void OutputService::setUserInterfaceEnabled(bool enabled, const MessageHook& hook)
{
    if (enabled == interfaceEnabled_) return;
    interfaceEnabled_ = enabled;
    if (hooks.setUserInterfaceEnabled) hooks.setUserInterfaceEnabled(enabled, hook);
}

void OutputService::outputFileEnd()
{
    if (!currentFile) return;
    worker.flush();
    if (caches_) {
        caches_->render.video.waitForRequests();
        caches_->render.audio.waitForRequests();
        caches_->video.clear();
        caches_->audio.clear();
    }
    if (timerArmed_) {
        progressTimer_.clear();
        Platform::Ui::removeWaitHandle(progressTimer_.handle());
        timerArmed_ = false;
    }
    if (hooks.setProgress) hooks.setProgress(L"", L"", 0.0f);
    setUserInterfaceEnabled(true, nullptr);

    const char* closing = "export file complete";
    if (currentFile->abort) {
        closing = "export file cancel";
    } else if (currentFile->failed) {
        // A job that failed is not reported as complete, and no notice or sound says it is.
        closing = "export file failed";
    } else if (currentFile->notifyComplete) {
        System::Log::info("Plugin::OutputService::outputFileEnd", "notify output complete");
        if (hooks.notifyComplete) hooks.notifyComplete();
        Edit::EditService* edit = caches_ ? &caches_->edit : System::getInstance<Edit::EditService>();
        const std::wstring sound = edit ? edit->getSettings().outputCompleteSoundFile : std::wstring();
        if (!sound.empty()) {
            try {
                if (hooks.playSound) hooks.playSound(sound);
            } catch (const std::exception&) {
                // A sound that does not play does not spoil a finished export.
            }
        }
    }
    if (currentFile->failed && !currentFile->abort)
        System::Log::warn("Plugin::OutputService::outputFileEnd", "%s", closing);
    else
        System::Log::info("Plugin::OutputService::outputFileEnd", "%s", closing);
    currentFile.reset();
    saving = false;
}

}  // namespace Plugin
