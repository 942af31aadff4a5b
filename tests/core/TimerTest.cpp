#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/Timer.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessageQueue.h"
#include "tests/core/ThreadLog.h"

TEST(SystemTimer, SettingAgainKeepsTheIdAndReplacesPeriodAndCallback)
{
    ASSERT_TRUE(Platform::Ui::attachUiThread());
    System::Timer timer;
    int first = 0, second = 0;
    timer.set(60000, [&] { ++first; });
    const uintptr_t id = timer.id();
    ASSERT_NE(id, 0u);
    timer.set(10, [&] {
        if (++second == 3) Platform::Ui::postQuitMessage(0);
    });
    EXPECT_EQ(timer.id(), id);
    Platform::Ui::runMessageLoop();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 3);
    timer.clear();
    EXPECT_EQ(timer.id(), 0u);
    timer.clear();  // nothing to clear
    // A tick for an id without a callback is ignored.
    System::Timer::timerProc(0, Platform::Ui::WmTimer, id, 0);
}

TEST(SystemTimer, CallbackMayClearItsOwnTimerWhileItRuns)
{
    ASSERT_TRUE(Platform::Ui::attachUiThread());
    auto timer = std::make_unique<System::Timer>();
    auto alive = std::make_shared<int>(0);
    int calls = 0;
    timer->set(10, [&, alive] {
        timer->clear();  // drops the table's copy of this very callback
        ++calls;
        ++*alive;  // still usable
        Platform::Ui::postQuitMessage(0);
    });
    Platform::Ui::runMessageLoop();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(alive.use_count(), 1);
}

TEST(SystemTimer, SetOffTheUiThreadThrowsTheSetTimerError)
{
    ASSERT_TRUE(Platform::Ui::attachUiThread());
    ThreadLog log;
    std::string text;
    std::thread([&] {
        System::Timer timer;
        try {
            timer.set(100, [] {});
        } catch (const std::runtime_error& e) {
            text = e.what();
        }
        EXPECT_EQ(timer.id(), 0u);
    }).join();
    EXPECT_EQ(text.rfind("SetTimer() failed.", 0), 0u) << text;
    EXPECT_NE(text.find("[Place]\nSystem::Timer::set()"), std::string::npos) << text;
}
