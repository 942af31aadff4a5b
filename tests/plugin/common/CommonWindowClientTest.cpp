// A common plug-in's window as a panel of the main window: headless, what
// the window layer is told (place, shown, hidden, given back); under an X
// server, a window of the test's own connection on the screen under the
// panel's header, moved and hidden with the panel.
#include <glib.h>

#include <memory>
#include <string>

#include "core/Failure.h"
#include "platform/ui/ForeignWindow.h"
#include "plugin/common/CommonPluginService.h"
#include "plugin/common/CommonWindowClient.h"
#include "tests/plugin/common/OwnX11Window.h"
#include "tests/window/DockFixture.h"

using namespace DockTest;

namespace {

class PluginPanel : public DockFixture {
protected:
    void TearDown() override
    {
        client.reset();
        DockFixture::TearDown();
    }
    Plugin::CommonWindowClient& make(uint64_t window)
    {
        Plugin::WindowClientRecord record;
        record.name = L"Sample panel";
        record.sectionName = "Window.Sample panel";
        record.window = window;
        client = std::make_unique<Plugin::CommonWindowClient>(record);
        return *client;
    }
    std::unique_ptr<Plugin::CommonWindowClient> client;
};

}  // namespace

TEST_F(PluginPanel, TheWindowShowsUnderTheHeaderMovesWithTheControlAndHidesWithThePanel)
{
    open(1000, 600);
    Panel& left = add(L"left", at(0, 0, 0.3f, 1, 0));
    Plugin::CommonWindowClient& p = make(0x2a00001);
    // Hidden at first, in the lower part of the centre, never in a frame of its own.
    EXPECT_TRUE(p.isHidden());
    EXPECT_EQ(p.separateMode, 0);
    EXPECT_TRUE(p.contextMenuFlag);
    EXPECT_EQ(p.getRawTitle(), std::wstring(L"Sample panel"));
    ForeignWindowState s;
    ASSERT_TRUE(foreignWindowState(0x2a00001, s));
    EXPECT_EQ(s.parent, hwnd());
    EXPECT_FALSE(s.shown);
    service->showWindowClient(p);
    layout();
    sendMessage(hwnd(), WmPaint, 0, 0);
    ASSERT_TRUE(foreignWindowState(0x2a00001, s));
    EXPECT_TRUE(s.shown);
    const Window::MouseRect c = p.clientRect;
    const int header = Control::titleHeaderHeight() + 2;
    EXPECT_EQ(p.header.controlRect.height, header);
    EXPECT_EQ(s.rect.x, c.x);
    EXPECT_EQ(s.rect.y, c.y + header);
    EXPECT_EQ(s.rect.width, c.width);
    EXPECT_EQ(s.rect.height, c.height - header);
    // The panel moves: the window follows its control.
    left.setVisible(false);
    layout();
    ASSERT_TRUE(foreignWindowState(0x2a00001, s));
    EXPECT_EQ(s.rect.x, p.clientRect.x);
    EXPECT_EQ(s.rect.width, p.clientRect.width);
    EXPECT_NE(s.rect.x, c.x);
    // Hidden with the panel; shown again at its next paint.
    p.setVisible(false);
    ASSERT_TRUE(foreignWindowState(0x2a00001, s));
    EXPECT_FALSE(s.shown);
    EXPECT_EQ(p.hidden, 1);
    service->showWindowClient(p);
    layout();
    sendMessage(hwnd(), WmPaint, 0, 0);
    ASSERT_TRUE(foreignWindowState(0x2a00001, s));
    EXPECT_TRUE(s.shown);
    // It cannot float: the rebuild refuses with the program's exception.
    try {
        p.recreateClient();
        ADD_FAILURE() << "no exception";
    } catch (const System::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("not support floating window"), std::string::npos);
    }
    // The panel goes, the window is given back rather than destroyed.
    client.reset();
    EXPECT_FALSE(foreignWindowState(0x2a00001, s));
}

TEST_F(PluginPanel, AsRealWindowsTheTestsOwnWindowIsDrawnUnderTheHeader)
{
    headless = false;
    windowX = 20;
    windowY = 735;
    setHeadless(false);
    if (!hasDisplay()) GTEST_SKIP() << "needs an X display";
    const uint64_t own = OwnX11Window::create(40, 40, 0xC03030);
    ASSERT_NE(own, 0u);
    open(600, 300);
    Plugin::CommonWindowClient& p = make(own);
    service->showWindowClient(p);
    layout();
    auto pump = [&](int ms) {
        const gint64 end = g_get_monotonic_time() + ms * 1000;
        while (g_get_monotonic_time() < end) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            drain();
            g_usleep(2000);
        }
    };
    auto screen = [&](int x, int y) {
        uint8_t rgb[3] = {};
        if (!getScreenPixel(x, y, rgb)) return 0xFFFFFFFFu;
        return (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
    };
    const gint64 until = g_get_monotonic_time() + 3000000;
    while (g_get_monotonic_time() < until && !(isWindowVisible(hwnd()) && getClientRect(hwnd()).width == 597)) pump(20);
    pump(200);
    sendMessage(hwnd(), WmPaint, 0, 0);
    pump(200);
    const ScreenPoint o = clientToScreen(hwnd(), {0, 0});
    const Window::MouseRect c = p.control.controlRect;
    const Window::MouseRect h = p.header.controlRect;
    EXPECT_EQ(screen(o.x + c.x + 20, o.y + c.y + 5), 0xC03030u);
    EXPECT_EQ(screen(o.x + h.x + 200, o.y + h.y + h.height / 2), 0x2C2C2Cu);  // TitleHeader
    std::system(("import -window root " + std::string(g_get_tmp_dir()) + "/plugin-panel.png >/dev/null 2>&1").c_str());
    // Hidden with the panel: the panel's background shows there again.
    p.setVisible(false);
    service->updateWindowLayout();
    pump(200);
    EXPECT_FALSE(OwnX11Window::mapped(own));
    EXPECT_NE(screen(o.x + c.x + 20, o.y + c.y + 5), 0xC03030u);
    // Never destroyed: alive after the panel and the main window have gone.
    client.reset();
    service.reset();
    pump(50);
    EXPECT_TRUE(OwnX11Window::exists(own));
    OwnX11Window::destroy(own);
    setHeadless(true);
}

TEST_F(PluginPanel, TheInstalledFactoryMakesThePanelOfARecord)
{
    open(1000, 600);
    Plugin::CommonWindowClient::installFactory();
    ASSERT_TRUE(Plugin::windowClientFactory());
    Plugin::WindowClientRecord record{L"Tool", "Window.Tool", 0x2a00002};
    std::shared_ptr<void> made = Plugin::windowClientFactory()(record);
    ASSERT_NE(made, nullptr);
    auto& panel = *static_cast<Plugin::CommonWindowClient*>(made.get());
    EXPECT_EQ(panel.getSectionName(), "Window.Tool");
    EXPECT_EQ(panel.header.title, L"Tool");
    EXPECT_EQ(service->getClients().count(L"Tool"), 1u);
    made.reset();
    Plugin::setWindowClientFactory({});
}
