// The main window as a real window under an X server, driven by XTest.
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/EventService.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "media/Direct2DService.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"
#include "window/ListBox.h"
#include "window/ToolTips.h"
#include "window/WindowService.h"

using namespace Platform::Ui;

namespace {

struct SelfDeleting : Window::WindowMouse {
    SelfDeleting(Window::WindowMouseService& s, Hwnd w, std::unique_ptr<SelfDeleting>& o)
        : WindowMouse(s, w, &area, 100), owner(o)
    {
    }
    void leftDown(int x, int y) override
    {
        service->beginDrag(x, y, &Window::WindowMouseService::arrow);
        ++*downs;
        owner.reset();  // a float command rebuilding the panel
    }
    Window::MouseRect area{10, 10, 100, 80};
    std::unique_ptr<SelfDeleting>& owner;
    int* downs = nullptr;
};

// A slider-like target that drags with the pointer hidden.
struct HiddenDrag : Window::WindowMouse {
    HiddenDrag(Window::WindowMouseService& s, Hwnd w) : WindowMouse(s, w, &area, 100) {}
    void leftDown(int x, int y) override { service->beginDrag(x, y, &Window::WindowMouseService::hidden); }
    void mouseDrag(int dx, int dy) override { drags.push_back({dx, dy}); }
    Window::MouseRect area{10, 10, 100, 80};
    std::vector<std::pair<int, int>> drags;
};

// An edit box: composition goes to it.
struct EditBox : Window::WindowMouse {
    EditBox(Window::WindowMouseService& s, Hwnd w) : WindowMouse(s, w, &area, 100) {}
    bool imeStart(Window::ImeState&) override { return true; }
    void textInput(const std::wstring& t) override { text += t; }
    bool charInput(wchar_t c) override
    {
        chars += c;
        return true;
    }
    Window::MouseRect area{10, 10, 100, 80};
    std::wstring text, chars;
};

class WindowServiceX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!hasDisplay()) GTEST_SKIP() << "needs an X display";
        std::filesystem::create_directories(dir.file("data"));
        Setting::SettingFolders folders;
        folders.data = dir.wfile(L"data");
        folders.install = System::String::utf8ToWide(std::string(std::getenv("TORIVA_SOURCE_DIR")) + "/defaults");
        folders.measure = [] { return Platform::Os::SystemMetrics(); };
        System::acquireInstance<Setting::SettingService>(folders);
        Setting::SettingService::mainSettingsFile().loadMemory("[Window]\nx=50\ny=70\nw=320\nh=200\n");
        System::acquireInstance<Media::Direct2DService>();
        System::acquireInstance<Event::EventService>().createCommandWindow();
        mouse = std::make_unique<Window::WindowMouseService>();
        service = std::make_unique<Window::WindowService>(mouse.get());
    }
    void TearDown() override
    {
        std::system("xdotool mouseup 1 >/dev/null 2>&1");
        service.reset();
        mouse.reset();
        if (System::getInstance<Event::EventService>()) System::releaseInstance<Event::EventService>();
        if (System::getInstance<Media::Direct2DService>()) System::releaseInstance<Media::Direct2DService>();
        if (System::getInstance<Setting::SettingService>()) System::releaseInstance<Setting::SettingService>();
    }
    // Pumps until the condition holds or five seconds passed (a loaded machine is slow).
    template <class F>
    bool pumpUntil(F done, uint32_t limit = 5000)
    {
        const uint32_t start = messageTime();
        while (messageTime() - start < limit) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            Msg msg;
            while (peekMessage(msg, true)) {
                translateMessage(msg);
                dispatchMessage(msg);
            }
            if (done()) return true;
            g_usleep(2000);
        }
        return false;
    }
    TestSupport::TempDir dir;
    std::unique_ptr<Window::WindowMouseService> mouse;
    std::unique_ptr<Window::WindowService> service;
};

}  // namespace

TEST_F(WindowServiceX11, OpensWhereSavedAndSurvivesATargetDeletingItselfInLeftDown)
{
    const Hwnd hwnd = service->getManagerWindow();
    ASSERT_TRUE(pumpUntil([&] { return getClientRect(hwnd).width == 320; }));
    // The frame is where it was saved; the menu bar lies between its top and
    // the drawing area.
    const ScreenPoint origin = clientToScreen(hwnd, {0, 0});
    EXPECT_EQ(origin.x, 50);
    EXPECT_GT(origin.y, 70);
    EXPECT_LT(origin.y, 70 + 40);
    // The first image shows the style file's background on the screen.
    pumpUntil([] { return false; }, 500);
    const std::string shot = std::string(g_get_tmp_dir()) + "/main-window.png";
    ASSERT_EQ(std::system(("import -window root -crop 320x240+50+70 " + shot).c_str()), 0);
    const std::string at = std::to_string(origin.x + 10) + "+" + std::to_string(origin.y + 10);
    FILE* probe = popen(("import -window root -crop 1x1+" + at + " -depth 8 txt:- | tail -1").c_str(), "r");
    char line[256] = {};
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(std::fgets(line, sizeof line, probe), nullptr);
    pclose(probe);
    unsigned r = 0, g = 0, b = 0;
    ASSERT_EQ(std::sscanf(std::strchr(line, '(') + 1, "%u,%u,%u", &r, &g, &b), 3);
    EXPECT_EQ((r << 16) | (g << 8) | b, 0x202020u);
    int downs = 0;
    std::unique_ptr<SelfDeleting> target;
    target = std::make_unique<SelfDeleting>(*mouse, hwnd, target);
    target->downs = &downs;
    const auto point = [&](int x, int y) { return std::to_string(origin.x + x) + " " + std::to_string(origin.y + y); };
    ASSERT_EQ(
        std::system(
            ("xdotool mousemove " + point(30, 30) + " mousedown 1 mousemove " + point(100, 90) + " mouseup 1").c_str()),
        0);
    ASSERT_TRUE(pumpUntil([&] { return downs == 1 && getCapture() == 0; }));
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(mouse->getPressed(), nullptr);
    EXPECT_EQ(mouse->targetCount(), 1u);  // the service itself
}

TEST_F(WindowServiceX11, HiddenCursorDragKeepsThePointerAndAddsOnlyHorizontalMotion)
{
    const Hwnd hwnd = service->getManagerWindow();
    ASSERT_TRUE(pumpUntil([&] { return getClientRect(hwnd).width == 320; }));
    HiddenDrag target(*mouse, hwnd);
    const ScreenPoint press = clientToScreen(hwnd, {30, 30});
    ASSERT_EQ(
        std::system(
            ("xdotool mousemove " + std::to_string(press.x) + " " + std::to_string(press.y) + " mousedown 1").c_str()),
        0);
    ASSERT_TRUE(pumpUntil([&] { return mouse->isDrag(); }));
    // Each step goes 10 right and 20 down; once the drag has started the
    // pointer is put back where it was pressed.
    for (int step = 1; step <= 3; ++step) {
        ASSERT_EQ(std::system("xdotool mousemove_relative -- 10 20"), 0);
        ASSERT_TRUE(pumpUntil([&] { return !target.drags.empty() && target.drags.back().first == 10 * step; })) << step;
    }
    pumpUntil([&] { return false; }, 500);
    EXPECT_EQ(target.drags.front(), std::make_pair(10, 20));  // the move that starts the drag
    for (size_t i = 1; i < target.drags.size(); ++i) EXPECT_EQ(target.drags[i].second, 0) << i;
    EXPECT_EQ(target.drags.back().first, 30);
    const ScreenPoint now = getCursorPos();
    EXPECT_EQ(now.x, press.x);
    EXPECT_EQ(now.y, press.y);
    ASSERT_EQ(std::system("xdotool mouseup 1"), 0);
    ASSERT_TRUE(pumpUntil([&] { return !mouse->isDrag(); }));
}

TEST_F(WindowServiceX11, InputMethodCompositionReachesTheFocusedBoxAndPlainKeysStayKeys)
{
    const Hwnd hwnd = service->getManagerWindow();
    ASSERT_TRUE(pumpUntil([&] { return getClientRect(hwnd).width == 320; }));
    EditBox box(*mouse, hwnd);
    const ScreenPoint p = clientToScreen(hwnd, {30, 30});
    ASSERT_EQ(
        std::system(("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1").c_str()), 0);
    ASSERT_TRUE(pumpUntil([&] { return getFocus() == hwnd; }));
    mouse->setFocus(box);
    // GTK's own input method composes a character from its code.
    ASSERT_EQ(std::system("xdotool key a ctrl+shift+u 3 0 4 2 space b"), 0);
    ASSERT_TRUE(pumpUntil([&] { return box.chars.size() >= 2; }));
    EXPECT_EQ(box.text, L"\u3042");
    EXPECT_EQ(box.chars, L"ab");
}

TEST_F(WindowServiceX11, ListBoxAndToolTipShowOverTheWindowAndTakeAClick)
{
    const Hwnd hwnd = service->getManagerWindow();
    ASSERT_TRUE(pumpUntil([&] { return getClientRect(hwnd).width == 320; }));
    std::vector<int> ran;
    Window::ListBox::initialize();
    for (int i = 0; i < 5; ++i)
        Window::ListBox::addItem(
            L"項目 " + std::to_wstring(i + 1), [&ran, i] { ran.push_back(i); }, i == 1);
    Window::ListBox::show(hwnd, 20, 20, 150, 22, this);
    Window::ToolTips::show(clientToScreen(hwnd, {200, 40}), L"ヒントの一行目\n二行目", 0);
    pumpUntil([] { return false; }, 500);
    const std::string shot = std::string(g_get_tmp_dir()) + "/list-box.png";
    ASSERT_EQ(std::system(("import -window root -crop 400x300+40+60 " + shot).c_str()), 0);
    const Platform::Ui::WindowRect r = Window::ListBox::placement();
    const int row = Window::ListBox::itemHeight();
    const std::string at = std::to_string(r.x + 30) + " " + std::to_string(r.y + 2 + row * 3 + row / 2);
    ASSERT_EQ(std::system(("xdotool mousemove " + at + " click 1").c_str()), 0);
    ASSERT_TRUE(pumpUntil([&] { return !Window::ListBox::isOpen(); }));
    EXPECT_EQ(ran, std::vector<int>{3});
    EXPECT_TRUE(Window::ToolTips::shown());
    Window::ToolTips::dismiss();
}
