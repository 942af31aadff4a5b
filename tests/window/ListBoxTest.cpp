// The popup list box on the headless backend (a 1920 x 1080 screen).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "media/Direct2DService.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"
#include "window/ListBox.h"

using namespace Platform::Ui;
using Window::ListBox;

namespace {

class ListBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setHeadless(true);
        std::filesystem::create_directories(dir.file("data"));
        Setting::SettingFolders folders;
        folders.data = dir.wfile(L"data");
        folders.install = System::String::utf8ToWide(std::string(std::getenv("TORIVA_SOURCE_DIR")) + "/defaults");
        folders.measure = [] { return Platform::Os::SystemMetrics(); };
        System::acquireInstance<Setting::SettingService>(folders);
        System::acquireInstance<Media::Direct2DService>();
        owner = createWindow(L"owner", {0, 0, 1920, 1080}, [](Hwnd, uint32_t, WParam, LParam) -> LResult { return 0; });
        ListBox::initialize();
    }
    void TearDown() override
    {
        ListBox::destroy();
        destroyWindow(owner);
        System::releaseInstance<Media::Direct2DService>();
        System::releaseInstance<Setting::SettingService>();
    }
    void fill(int n, int current = -1)
    {
        ListBox::initialize();
        for (int i = 0; i < n; ++i)
            ListBox::addItem(
                L"項目" + std::to_wstring(i), [this, i] { ran.push_back(i); }, i == current);
    }
    void drain()
    {
        Msg msg;
        while (peekMessage(msg, true)) dispatchMessage(msg);
    }
    TestSupport::TempDir dir;
    Hwnd owner = 0;
    std::vector<int> ran;
    const int control = 7;  // names the control that opened the list
};

}  // namespace

TEST_F(ListBoxTest, OpensUnderItsControlOrAboveItNearTheBottom)
{
    struct Case {
        const char* name;
        int items, y;
        bool above;
    } cases[] = {{"room below", 5, 100, false}, {"near the bottom", 5, 1060, true}, {"no items", 0, 100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.items);
        ListBox::show(owner, 40, c.y, 120, 20, &control);
        ASSERT_TRUE(ListBox::isOpenFor(&control));
        const WindowRect r = ListBox::placement();
        const int height = c.items * ListBox::itemHeight() + 4;
        EXPECT_EQ(r.height, height);
        EXPECT_EQ(r.width, 120);
        EXPECT_EQ(r.x, 40);
        EXPECT_EQ(r.y, c.above ? c.y - height : c.y + 20);
        EXPECT_EQ(getCapture(), ListBox::window());  // it takes the pointer and the keys
        ListBox::hide();
        EXPECT_FALSE(ListBox::isOpen());
    }
    // Long lists stop at 256 pixels.
    fill(100);
    ListBox::show(owner, 0, 0, 100, 20, &control);
    EXPECT_LE(ListBox::placement().height, 256 + 4);
}

TEST_F(ListBoxTest, WheelScrollsSelectionStepsRunAndEscapeCloses)
{
    fill(40, 3);
    ListBox::show(owner, 0, 0, 100, 20, &control);
    EXPECT_EQ(ListBox::selected(), 3);
    const Hwnd list = ListBox::window();
    const int top = ListBox::topIndex();
    sendMessage(list, WmMouseWheel, static_cast<WParam>(static_cast<uint16_t>(-120)) << 16, 0);
    EXPECT_EQ(ListBox::topIndex(), top + 2);
    sendMessage(list, WmMouseWheel, static_cast<WParam>(120) << 16, 0);
    sendMessage(list, WmMouseWheel, static_cast<WParam>(120) << 16, 0);
    EXPECT_EQ(ListBox::topIndex(), std::max(0, top - 2));
    // A drop-down's wheel moves the selection and runs the item at once.
    ListBox::moveSelection(1);
    ListBox::moveSelection(-10);
    EXPECT_EQ(ran, (std::vector<int>{4, 0}));
    Headless::key(list, 0xff1b, true, 0);  // Escape
    drain();
    EXPECT_FALSE(ListBox::isOpen());
    EXPECT_EQ(getCapture(), 0u);
}

TEST_F(ListBoxTest, AClickRunsTheItemUnderThePointerAndCtrlKeepsTheListOpen)
{
    fill(5);
    ListBox::show(owner, 0, 0, 100, 20, &control);
    const Hwnd list = ListBox::window();
    const int row = ListBox::itemHeight();
    sendMessage(list, WmMouseMove, 0, makeLParam(10, 2 + row * 2 + 1));
    EXPECT_EQ(ListBox::selected(), 2);
    sendMessage(list, WmLButtonDown, MkLButton | MkControl, makeLParam(10, 2 + row * 2 + 1));
    EXPECT_TRUE(ListBox::isOpen());
    sendMessage(list, WmLButtonDown, MkLButton, makeLParam(10, 2 + row * 4 + 1));
    EXPECT_FALSE(ListBox::isOpen());
    EXPECT_EQ(ran, (std::vector<int>{2, 4}));
    // A click outside closes it and runs nothing.
    fill(5);
    ListBox::show(owner, 0, 0, 100, 20, &control);
    sendMessage(ListBox::window(), WmLButtonDown, MkLButton, makeLParam(-50, 10));
    EXPECT_FALSE(ListBox::isOpen());
    EXPECT_EQ(ran.size(), 2u);
}
