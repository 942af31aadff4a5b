#pragma once
// The main window headless with test panels that fill their rectangle and
// rebuild themselves as real panels do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/EventService.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "media/Direct2DService.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"
#include "window/WindowClient.h"
#include "window/WindowInput.h"
#include "window/WindowService.h"

namespace DockTest {

using namespace Platform::Ui;

class Panel;
using Rebuild = std::function<void(Panel&)>;

class Panel : public Window::WindowClientRenderTarget {
public:
    Panel(const wchar_t* title, const std::string& section, const Window::WindowClientLayout& layout, int mode,
          Rebuild* rebuild)
        : WindowClientRenderTarget(title, section, layout, mode), defaults(layout), mode_(mode), rebuild_(rebuild)
    {
    }
    void paint() override
    {
        ++paints;
        if (clientRect.width <= 0 || clientRect.height <= 0) return;
        DrawSection s(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
                      clientRect.y + clientRect.height);
        fillBackground(*brushes->brush(17));  // ButtonBody
    }
    void recreateClient() override { (*rebuild_)(*this); }
    Window::WindowClientLayout defaults;
    int mode_;
    int paints = 0;

private:
    Rebuild* rebuild_;
};

class DockFixture : public ::testing::Test {
protected:
    // The dock is the client area plus the separator, less 2 pixels in
    // width and the footer in height.
    void open(int dockWidth, int dockHeight, const std::string& extra = "")
    {
        setHeadless(headless);
        std::filesystem::create_directories(dir.file("data"));
        const char* source = std::getenv("TORIVA_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        Setting::SettingFolders folders;
        folders.data = dir.wfile(L"data");
        folders.install = System::String::utf8ToWide(std::string(source) + "/defaults");
        folders.measure = [] { return Platform::Os::SystemMetrics(); };
        System::acquireInstance<Setting::SettingService>(folders);
        const std::string text = "[Window]\nx=" + std::to_string(windowX) + "\ny=" + std::to_string(windowY) +
                                 "\nw=" + std::to_string(dockWidth + 2 - 5) +
                                 "\nh=" + std::to_string(dockHeight + 24 - 5) + "\n" + extra;
        Setting::SettingService::mainSettingsFile().loadMemory(text.c_str());
        System::acquireInstance<Media::Direct2DService>();
        System::acquireInstance<Event::EventService>().createCommandWindow();
        mouse = std::make_unique<Window::WindowMouseService>();
        service = std::make_unique<Window::WindowService>(mouse.get());
        rebuild = [this](Panel& old) {
            for (auto& p : panels) {
                if (p.get() != &old) continue;
                const wchar_t* title = old.title;
                const std::string section = old.getSectionName();
                const Window::WindowClientLayout layout = old.defaults;
                const int mode = old.mode_;
                p.reset();
                p = std::make_unique<Panel>(title, section, layout, mode, &rebuild);
                p->setVisible(true);
                return;
            }
        };
        drain();
    }
    void TearDown() override
    {
        Headless::setPopupMenuAnswer({});
        Headless::setMoveSizeLoopStep({});
        panels.clear();
        service.reset();
        mouse.reset();
        if (System::getInstance<Event::EventService>()) System::releaseInstance<Event::EventService>();
        if (System::getInstance<Media::Direct2DService>()) System::releaseInstance<Media::Direct2DService>();
        if (System::getInstance<Setting::SettingService>()) System::releaseInstance<Setting::SettingService>();
    }
    Panel& add(const wchar_t* title, Window::WindowClientLayout layout, int mode = 1)
    {
        panels.push_back(std::make_unique<Panel>(title, std::string("Window.") + std::to_string(panels.size()), layout,
                                                 mode, &rebuild));
        return *panels.back();
    }
    Panel* find(const wchar_t* title)
    {
        for (auto& p : panels)
            if (p && std::wstring(p->title) == title) return p.get();
        return nullptr;
    }
    void layout()
    {
        service->updateWindowLayout();
        drain();
    }
    void drain()
    {
        Msg msg;
        while (peekMessage(msg, true)) {
            if (msg.message == WmQuit) continue;
            translateMessage(msg);
            dispatchMessage(msg);
        }
    }
    Hwnd hwnd() const { return service->getManagerWindow(); }
    uint32_t pixel(const Media::RenderTargetWindow& w, int x, int y) const
    {
        const auto& image = w.getImage();
        const uint8_t* p = image->data() + static_cast<size_t>(y) * image->pitch() + x * 4;
        return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }

    bool headless = true;
    // Where the main window opens on the screen.
    int windowX = 0, windowY = 0;
    TestSupport::TempDir dir;
    std::unique_ptr<Window::WindowMouseService> mouse;
    std::unique_ptr<Window::WindowService> service;
    std::vector<std::unique_ptr<Panel>> panels;
    Rebuild rebuild;
};

inline Window::WindowClientLayout at(float l, float t, float r, float b, int area, bool visible = true)
{
    return {l, t, r, b, area, visible};
}

}  // namespace DockTest
