// The whole editor in the benchmark's process, headless: every service and
// panel made by the program's own start-up order (settings in a folder of
// the run's own, the main window at a given size), begun as the program
// begins, and ended and released as it ends. The panels reach the one edit
// and render service the program has, so a benchmark measures what a user's
// input does in the running program. One a process: the program's folders
// are found once.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/ServiceOrder.h"
#include "bench/BenchSupport.h"
#include "core/EventService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "edit/EditService.h"
#include "platform/os/HangWatchdog.h"
#include "platform/os/Wait.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/Window.h"
#include "render/CacheService.h"
#include "render/RenderService.h"
#include "window/WindowService.h"

namespace Bench {

class AppEnvironment {
public:
    AppEnvironment(const std::string& name, int windowWidth, int windowHeight)
        : data_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid())))
    {
        prepareDriver(false);
        Platform::Ui::setHeadless(true);
        Platform::Ui::attachUiThread();
        // A folder an earlier run of the same process number left.
        std::error_code ignored;
        std::filesystem::remove_all(data_, ignored);
        // The program's own folders ("%AppData%") under it too, not the user's.
        std::filesystem::create_directories(data_ / "home");
        setenv("XDG_DATA_HOME", (data_ / "home").c_str(), 1);
        std::filesystem::create_directories(data_ / "Log");
        std::filesystem::create_directories(data_ / "Language");
        std::ofstream(data_ / "toriva2.ini")
            << "[Window]\nx=0\ny=0\nw=" << windowWidth << "\nh=" << windowHeight << "\n";
        options_.settings.data = System::String::utf8ToWide(data_.string());
        options_.settings.install = System::String::utf8ToWide(sourceDir() + "/defaults");
        options_.log.folder = System::String::utf8ToWide((data_ / "Log").string());
        options_.log.debugger = false;
        options_.translate.folder = System::String::utf8ToWide((data_ / "Language").string());
        options_.translate.uiLanguage = [] { return uint16_t(0x0411); };
        services_ = std::make_unique<App::ServiceStack>(options_);
        services_->acquireAll();
        System::getInstance<Event::EventService>()->applicationBegin.notify();
        // The loop here is the benchmark's, not the program's: the hang
        // watch's heartbeat (a timer of the program's loop) never comes, and
        // its rescue would run in the middle of a measurement.
        if (auto* edit = System::getInstance<Edit::EditService>())
            watchPause_ = std::make_unique<Platform::Os::HangWatchdog::Pause>(edit->getWatchdog());
        window().updateWindowLayout();
        drain();
    }
    ~AppEnvironment()
    {
        drain();
        watchPause_.reset();
        if (auto* caches = System::getInstance<Cache::CacheService>()) caches->stopAll();
        System::getInstance<Event::EventService>()->applicationEnd.notify();
        if (auto* render = System::getInstance<Render::RenderService>()) {
            render->player.stop(false);
            render->stopWorkers();
        }
        services_->releaseAll();
        services_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(data_, ignored);
    }
    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

    static Window::WindowService& window() { return *System::getInstance<Window::WindowService>(); }
    static Platform::Ui::Hwnd hwnd() { return window().getManagerWindow(); }

    // Runs what the window system and the other threads have posted.
    static void drain()
    {
        Platform::Ui::Msg msg;
        while (Platform::Ui::peekMessage(msg, true)) {
            Platform::Ui::translateMessage(msg);
            Platform::Ui::dispatchMessage(msg);
        }
    }
    // As the program's loop does: sleeps until something is posted or sent,
    // runs it, and again until done() holds.
    template <class Done>
    static void runUntil(Done done)
    {
        const Platform::Os::WaitHandle handles[2] = {Platform::Ui::postedHandle(), Platform::Ui::sentHandle()};
        drain();
        while (!done()) {
            Platform::Os::waitForHandles(handles, 2, 1000);
            drain();
        }
    }

private:
    std::filesystem::path data_;
    App::StartOptions options_;
    std::unique_ptr<App::ServiceStack> services_;
    std::unique_ptr<Platform::Os::HangWatchdog::Pause> watchPause_;
};

}  // namespace Bench
