// The services a window benchmark runs over, headless: settings over a data
// folder of the run's own (installed from the source tree's defaults), the 2D
// service, the event command window, the mouse and the window service.
// Released in the reverse order, after what the benchmark itself made.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/EventService.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "media/Direct2DService.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/Window.h"
#include "window/WindowService.h"

namespace Bench {

struct WindowServices {
    // windowSettings: the main settings file's text, the main window's place first.
    WindowServices(const std::string& name, const std::string& windowSettings)
    {
        Platform::Ui::setHeadless(true);
        data = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(data);
        Setting::SettingFolders folders;
        folders.data = System::String::utf8ToWide(data.string());
        folders.install = System::String::utf8ToWide(std::string(TORIVA_SOURCE_DIR) + "/defaults");
        folders.measure = [] { return Platform::Os::SystemMetrics(); };
        System::acquireInstance<Setting::SettingService>(folders);
        Setting::SettingService::mainSettingsFile().loadMemory(windowSettings.c_str());
        System::acquireInstance<Media::Direct2DService>();
        System::acquireInstance<Event::EventService>().createCommandWindow();
        mouse = std::make_unique<Window::WindowMouseService>();
        service = std::make_unique<Window::WindowService>(mouse.get());
    }
    ~WindowServices()
    {
        service.reset();
        mouse.reset();
        System::releaseInstance<Event::EventService>();
        System::releaseInstance<Media::Direct2DService>();
        System::releaseInstance<Setting::SettingService>();
        std::filesystem::remove_all(data);
    }
    WindowServices(const WindowServices&) = delete;
    WindowServices& operator=(const WindowServices&) = delete;
    // Runs what the window system has posted.
    static void drain()
    {
        Platform::Ui::Msg msg;
        while (Platform::Ui::peekMessage(msg, true)) Platform::Ui::dispatchMessage(msg);
    }

    std::filesystem::path data;
    std::unique_ptr<Window::WindowMouseService> mouse;
    std::unique_ptr<Window::WindowService> service;
};

}  // namespace Bench
