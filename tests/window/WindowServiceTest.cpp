#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "core/EventService.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "media/Direct2DService.h"
#include "platform/os/Wait.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"
#include "window/WindowInput.h"
#include "window/WindowService.h"

using namespace Platform::Ui;

namespace {

class WindowServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setHeadless(true);
        std::filesystem::create_directories(dir.file("data"));
        const char* source = std::getenv("TORIVA_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        Setting::SettingFolders folders;
        folders.data = dir.wfile(L"data");
        folders.install = System::String::utf8ToWide(std::string(source) + "/defaults");
        folders.measure = [] { return Platform::Os::SystemMetrics(); };
        System::acquireInstance<Setting::SettingService>(folders);
        System::acquireInstance<Media::Direct2DService>();
        System::acquireInstance<Event::EventService>().createCommandWindow();
        mouse = std::make_unique<Window::WindowMouseService>();
    }
    void TearDown() override
    {
        service.reset();
        mouse.reset();
        Window::setWindowInput(true, nullptr);
        System::releaseInstance<Event::EventService>();
        System::releaseInstance<Media::Direct2DService>();
        System::releaseInstance<Setting::SettingService>();
    }
    void setWindowSection(const char* text) { Setting::SettingService::mainSettingsFile().loadMemory(text); }
    void start() { service = std::make_unique<Window::WindowService>(mouse.get()); }
    void drain()
    {
        Msg msg;
        while (peekMessage(msg, true)) {
            if (msg.message == WmQuit) {
                quit = true;
                continue;
            }
            translateMessage(msg);
            dispatchMessage(msg);
        }
    }
    std::string value(const char* key)
    {
        return Setting::SettingService::mainSettingsFile().getValue("Window", key).text;
    }
    TestSupport::TempDir dir;
    std::unique_ptr<Window::WindowMouseService> mouse;
    std::unique_ptr<Window::WindowService> service;
    bool quit = false;
};

}  // namespace

TEST_F(WindowServiceTest, OpensWhereSavedAndStoresTheFrame)
{
    setWindowSection("[Window]\nx=30\ny=40\nw=640\nh=480\nzoom=0\n");
    start();
    const Hwnd hwnd = service->getManagerWindow();
    EXPECT_EQ(Event::commandWindow(), hwnd);
    drain();
    EXPECT_EQ(getClientRect(hwnd).width, 640);
    EXPECT_EQ(clientToScreen(hwnd, {0, 0}).x, 30);
    Headless::resize(hwnd, 700, 500);
    drain();
    service.reset();
    EXPECT_EQ(value("w"), "700");
    EXPECT_EQ(value("h"), "500");
    EXPECT_EQ(value("x"), "30");
    EXPECT_EQ(value("zoom"), "0");
    EXPECT_NE(Event::commandWindow(), hwnd);
    EXPECT_FALSE(isWindow(hwnd));
    EXPECT_FALSE(quit);  // shutting down is no request to quit
}

TEST_F(WindowServiceTest, MaximisedKeepsTheRestoredFrameWithZoom1)
{
    setWindowSection("[Window]\nx=5\ny=6\nw=800\nh=600\nzoom=1\n");
    start();
    drain();
    EXPECT_TRUE(getWindowPlacement(service->getManagerWindow()).maximized);
    service.reset();
    EXPECT_EQ(value("zoom"), "1");
    EXPECT_EQ(value("x"), "5");
    EXPECT_EQ(value("w"), "800");
    EXPECT_EQ(value("h"), "600");
}

TEST_F(WindowServiceTest, MalformedSectionGivesDefaults)
{
    setWindowSection("[Window]\nx=left\nw=\n");
    start();
    EXPECT_EQ(service->x, 0);
    EXPECT_EQ(service->w, 1280);
    EXPECT_EQ(service->h, 720);
}

TEST_F(WindowServiceTest, RefusedCloseKeepsTheWindowAndAgreedCloseQuits)
{
    start();
    const Hwnd hwnd = service->getManagerWindow();
    bool agree = false;
    int asked = 0;
    service->hooks.mayClose = [&] {
        ++asked;
        return agree;
    };
    Headless::requestClose(hwnd);
    drain();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(isWindow(hwnd));
    EXPECT_FALSE(quit);
    agree = true;
    Headless::requestClose(hwnd);
    drain();
    EXPECT_FALSE(isWindow(hwnd));
    EXPECT_TRUE(quit);
}

TEST_F(WindowServiceTest, InputLockDropsInputButNotPaintSizeOrEventCommands)
{
    start();
    const Hwnd hwnd = service->getManagerWindow();
    drain();
    int paints = 0, sizes = 0, commands = 0, closes = 0;
    service->hooks.paint = [&] { ++paints; };
    service->hooks.resize = [&](int, int) { ++sizes; };
    service->hooks.mayClose = [&] {
        ++closes;
        return false;
    };
    System::getInstance<Event::EventService>()->setCommandHandler(Event::EventCommandType::RefreshWindows,
                                                                  [&](LParam) { ++commands; });
    struct Probe : Window::WindowMouse {
        using WindowMouse::WindowMouse;
        void leftDown(int, int) override { ++downs; }
        bool keyDown(uint32_t) override { return ++keys, true; }
        int downs = 0, keys = 0;
    };
    Window::MouseRect r{0, 0, 100, 100};
    Probe probe(*mouse, hwnd, &r, 100);
    mouse->setFocus(probe);
    std::vector<uint32_t> hooked;
    Window::setWindowInput(false, [&](Hwnd&, uint32_t& m, WParam&, LParam&) {
        hooked.push_back(m);
        m = WmNull;  // changes do not reach the window
        return false;
    });
    Headless::pointerMove(hwnd, 10, 10);
    Headless::button(hwnd, 1, true, 10, 10);
    Headless::button(hwnd, 1, false, 10, 10);
    Headless::key(hwnd, GDK_KEY_a, true, 0);
    postMessage(hwnd, WmCommand, 5, 0);
    postMessage(hwnd, WmClose, 0, 0);
    Headless::resize(hwnd, 300, 200);
    ASSERT_TRUE(Event::postEventCommand(Event::EventCommandType::RefreshWindows, 0));
    drain();
    EXPECT_EQ(probe.downs, 0);
    EXPECT_EQ(probe.keys, 0);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(sizes, 1);
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(commands, 1);
    EXPECT_GE(hooked.size(), 6u);
    // Open again: input flows.
    Window::setWindowInput(true, nullptr);
    Headless::button(hwnd, 1, true, 20, 20);
    Headless::button(hwnd, 1, false, 20, 20);
    drain();
    EXPECT_EQ(probe.downs, 1);
    // A hook that consumes a message keeps it even from painting.
    Window::setWindowInput(false, [](Hwnd&, uint32_t& m, WParam&, LParam&) { return m == WmPaint; });
    Headless::resize(hwnd, 310, 200);
    drain();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(sizes, 2);
}

TEST_F(WindowServiceTest, LoopRunsHandlesAndWorkersEventCommandsUntilQuit)
{
    start();
    drain();
    Platform::Os::EventObject first, second;
    ASSERT_TRUE(first.create());
    ASSERT_TRUE(second.create());
    std::vector<std::string> order;
    service->addWaitHandle(first.handle(), [&] {
        first.reset();
        order.push_back("first");
        // Removes itself and adds another, from inside a callback.
        service->removeWaitHandle(first.handle());
        service->addWaitHandle(second.handle(), [&] {
            second.reset();
            order.push_back("second");
        });
        second.set();
    });
    // A handle already present keeps its first callback.
    service->addWaitHandle(first.handle(), [&] { order.push_back("replaced"); });
    System::getInstance<Event::EventService>()->setCommandHandler(
        Event::EventCommandType::RefreshWindows, [&](LParam payload) {
            order.push_back("command" + std::to_string(payload));
            postQuitMessage(3);
        });
    first.set();
    std::thread worker([] { Event::postEventCommand(Event::EventCommandType::RefreshWindows, 7); });
    worker.join();
    EXPECT_EQ(service->processMessage(), 3);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "command7"}));
    service->removeWaitHandle(second.handle());
}
