// The footer drawn into a headless window, checked by pixel probes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "core/Singleton.h"
#include "media/Direct2DService.h"
#include "media/resource/RenderTargetWindow.h"
#include "media/resource/TextFormatList.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "window/TrayIcon.h"
#include "window/WindowFooter.h"
#include "window/WindowMouse.h"

using namespace Platform::Ui;

namespace {

class WindowFooterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setHeadless(true);
        System::acquireInstance<Media::Direct2DService>();
        style.loadMemory("[Color]\nFooter=000000\nFooterProgress=ff0000,0000ff\nText=ffffff\n");
        hwnd = createWindow(L"footer", {0, 0, 200, 60}, [](Hwnd, uint32_t, WParam, LParam) -> LResult { return 0; });
        showWindow(hwnd, SwShow);
        window = std::make_unique<Media::RenderTargetWindow>(&style);
        window->createRenderTarget(hwnd);
        mouse = std::make_unique<Window::WindowMouseService>();
        mouse->cursor.window = hwnd;
        font.format.setGenerator([](std::shared_ptr<Platform::Text::TextFormat>* slot) {
            *slot = Resource::TextFormat::create(L"Noto Sans CJK JP", 12);
        });
        footer = std::make_unique<Window::WindowFooter>(*window, font, mouse.get(), 24);
    }
    void TearDown() override
    {
        footer.reset();
        mouse.reset();
        window.reset();
        destroyWindow(hwnd);
        System::releaseInstance<Media::Direct2DService>();
    }
    uint32_t pixel(int x, int y) const
    {
        const auto& image = window->getImage();
        const uint8_t* p = image->data() + static_cast<size_t>(y) * image->pitch() + x * 4;
        return (p[2] << 16) | (p[1] << 8) | p[0];
    }
    // Columns of the strip (rows 36 to 59) with text ink: neither of the backgrounds.
    int inkedColumns(int from, int to) const
    {
        int n = 0;
        for (int x = from; x < to; ++x)
            for (int y = 36; y < 60; ++y) {
                const uint32_t p = pixel(x, y);
                if (p != 0 && p != 0xFF0000 && p != 0x0000FF) {
                    ++n;
                    break;
                }
            }
        return n;
    }
    System::IniFile style;
    Hwnd hwnd = 0;
    std::unique_ptr<Media::RenderTargetWindow> window;
    std::unique_ptr<Window::WindowMouseService> mouse;
    Resource::TextFormat font;
    std::unique_ptr<Window::WindowFooter> footer;
};

}  // namespace

TEST_F(WindowFooterTest, TextsDrawOnlyWhenOneChanged)
{
    footer->setText(L"シーン1", L"00:00:01");
    EXPECT_EQ(footer->drawCount(), 1);
    EXPECT_EQ(pixel(100, 36), 0x000000u);  // the strip's top row
    EXPECT_EQ(pixel(100, 35), 0xFFFFFFu);  // above it nothing changed
    footer->setText(L"シーン1", L"00:00:01");
    footer->setText(nullptr, nullptr);
    EXPECT_EQ(footer->drawCount(), 1);
    footer->setText(nullptr, L"00:00:02");
    EXPECT_EQ(footer->drawCount(), 2);
    EXPECT_EQ(footer->getLeftText(), L"シーン1");
    EXPECT_GT(inkedColumns(0, 100), 10);    // the left text
    EXPECT_GT(inkedColumns(100, 200), 10);  // the right text
}

TEST_F(WindowFooterTest, ProgressFillsFromTheLeftAndEndsWithTheArrow)
{
    footer->setText(L"左", L"");
    footer->setProgress(L"Saving...", nullptr, 0);
    EXPECT_EQ(mouse->cursor.wanted, &Window::WindowMouseService::wait);
    EXPECT_EQ(pixel(1, 58), 0xFF0000u);  // a fraction of 0: the background, no bar
    const int draws = footer->drawCount();
    footer->setProgress(L"Saving...", nullptr, 0.5f);
    EXPECT_EQ(footer->drawCount(), draws + 1);
    EXPECT_EQ(pixel(1, 58), 0x0000FFu);
    EXPECT_EQ(pixel(99, 58), 0x0000FFu);
    EXPECT_EQ(pixel(100, 58), 0xFF0000u);
    footer->setProgress(L"Saving...", nullptr, 0.5f);
    EXPECT_EQ(footer->drawCount(), draws + 1);
    footer->setProgress(L"Saving...", nullptr, NAN);  // counts as a change
    EXPECT_EQ(footer->drawCount(), draws + 2);
    footer->setProgress(L"Saving...", L"a.avi", 0.5f);
    EXPECT_EQ(footer->getProgressMessage(), L"Saving... a.avi");
    footer->setProgress(L"", nullptr, 0);
    EXPECT_EQ(mouse->cursor.wanted, &Window::WindowMouseService::arrow);
    EXPECT_EQ(pixel(1, 58), 0x000000u);
    EXPECT_EQ(footer->getLeftText(), L"左");
}

TEST_F(WindowFooterTest, ARightTextWiderThanTheStripLeavesTheLeftNoRoom)
{
    footer->setText(L"左のテキスト", std::wstring(100, L' ').c_str());
    EXPECT_EQ(inkedColumns(0, 200), 0);
    footer->setText(nullptr, L"");
    EXPECT_GT(inkedColumns(0, 100), 10);
}

TEST(TrayIconTest, ANewNoticeReplacesTheOneStillShown)
{
    setHeadless(true);
    attachUiThread();
    std::vector<std::string> log;
    uintptr_t next = 1;
    Window::TrayIcon::show = [&](const std::wstring& title, const std::wstring& text, std::string&) {
        EXPECT_EQ(title, L"Toriva Kelmat2");
        EXPECT_EQ(text, L"ファイル出力が完了しました");
        log.push_back("show" + std::to_string(next));
        return next++;
    };
    Window::TrayIcon::close = [&](uintptr_t n) { log.push_back("close" + std::to_string(n)); };
    Window::TrayIcon::notifyOutputComplete();
    Window::TrayIcon::notifyOutputComplete();  // within five seconds
    EXPECT_TRUE(Window::TrayIcon::shown());
    Window::TrayIcon::remove();
    Window::TrayIcon::remove();
    EXPECT_EQ(log, (std::vector<std::string>{"show1", "close1", "show2", "close2"}));
    // A notice nobody takes is logged and leaves nothing shown.
    Window::TrayIcon::show = [](const std::wstring&, const std::wstring&, std::string& error) -> uintptr_t {
        error = "no daemon";
        return 0;
    };
    Window::TrayIcon::notifyOutputComplete();
    EXPECT_FALSE(Window::TrayIcon::shown());
    Window::TrayIcon::show = {};
    Window::TrayIcon::close = {};
    Window::TrayIcon::destroy();
}
