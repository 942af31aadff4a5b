#pragma once
// The exporter: the list of output plug-ins (the built-in writers first),
// one export job at a time on "OutputFileWorker", the two read-ahead caches
// the job reads through, the progress shown every 500 ms, the abort
// question, and the tidying up when the worker posts event command 9.
// The footer, the menus and the main window's message hook belong to the
// window framework, which registers its callbacks here.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "core/Sync.h"
#include "core/WorkerThread.h"
#include "output/OutputFile.h"
#include "output/OutputPlugin.h"
#include "platform/ui/MessageQueue.h"

namespace Event {
class EventService;
}

namespace Plugin {

class OutputService {
public:
    using MessageHook = std::function<bool(Platform::Ui::Hwnd, uint32_t, Platform::Ui::WParam, Platform::Ui::LParam)>;

    struct Hooks {
        // The footer's progress: an empty message clears it.
        std::function<void(const std::wstring& message, const std::wstring& detail, float fraction)> setProgress;
        // Greys or enables the five top-level menus and sets the window's message hook.
        std::function<void(bool enabled, const MessageHook& hook)> setUserInterfaceEnabled;
        // The popup at the cursor with "ファイル出力を中断"; true when it was chosen.
        std::function<bool()> abortMenu;
        // The completion notice; by default a desktop notice.
        std::function<void()> notifyComplete;
        // Plays the completion sound file; by default on a sound device of its own.
        std::function<void(const std::wstring& path)> playSound;
    };

    // The main settings file and the event service from their slots.
    OutputService();
    OutputService(System::IniFile& mainSettings, Event::EventService* events);
    // Stops the caches and the worker, then releases the plug-ins, which
    // write their settings back.
    ~OutputService();
    OutputService(const OutputService&) = delete;
    OutputService& operator=(const OutputService&) = delete;

    // The edit and render services the jobs read through; without a call
    // they are taken from their slots at the first export.
    void attach(Edit::EditService& edit, Render::RenderService& render);

    // Appends a plug-in and initialises its settings with its index; a
    // throwing registration shows the error box and leaves it out.
    void registerPlugin(const char* typeName, const std::function<std::shared_ptr<OutputPlugin>()>& make);
    // Registers the writers that live in their own shared objects; runs
    // during construction after the built-in writers.
    using PluginLoader = std::function<void(OutputService& service)>;
    static void setPluginLoader(PluginLoader loader);

    // UI thread. Starts an export through the plug-in at the index; nothing
    // when one runs or the user cancels the save dialog.
    void outputFile(int32_t index);
    // UI thread, event command 9: finishes the running job.
    void outputFileEnd();
    void updateProgress();
    void confirmAbort();
    bool hookMessage(Platform::Ui::Hwnd hwnd, uint32_t message, Platform::Ui::WParam wParam,
                     Platform::Ui::LParam lParam);
    void setUserInterfaceEnabled(bool enabled, const MessageHook& hook);

    // The footer's progress detail for a frame, a total and the elapsed
    // milliseconds, and the bar's fraction.
    static std::wstring progressText(uint32_t frame, uint32_t total, uint64_t elapsed, float& fraction);

    OutputCaches* caches() { return caches_.get(); }

    int32_t pluginCount = 0;
    std::vector<std::shared_ptr<OutputPlugin>> plugins;
    Worker::WorkerThread worker{"OutputFileWorker"};
    std::shared_ptr<OutputFile> currentFile;
    // Whether a job runs, for the render workers to read: raised before the
    // job's first frame, lowered when it has been tidied up.
    std::atomic<bool> saving{false};
    Hooks hooks;

private:
    static PluginLoader& pluginLoader();
    void ensureCaches();

    System::IniFile& mainSettings_;
    Event::EventService* events_;
    std::unique_ptr<OutputCaches> caches_;
    Sync::Timer progressTimer_;
    bool timerArmed_ = false;
    bool interfaceEnabled_ = true;
};

}  // namespace Plugin
