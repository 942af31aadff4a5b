#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Error.h"
#include "platform/os/Wait.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/UiTimer.h"

using namespace Platform;
using namespace Platform::Ui;

namespace {

// A message window that records what reaches it and quits on a chosen message.
struct Recorder {
    std::vector<std::string> seen;
    Hwnd hwnd = 0;
    Recorder()
    {
        EXPECT_TRUE(attachUiThread());
        hwnd = createMessageWindow([this](Hwnd, uint32_t message, WParam w, LParam) -> LResult {
            if (message == WmUser) seen.push_back("msg" + std::to_string(w));
            if (message == WmUser + 1) postQuitMessage(static_cast<int>(w));
            return 0;
        });
    }
    ~Recorder() { destroyWindow(hwnd); }
};

}  // namespace

TEST(MessageLoop, SignalledHandlesRunLowestIndexFirstAndBeforeQueuedMessages)
{
    Recorder r;
    Os::EventObject e[3];
    for (auto& ev : e) ASSERT_TRUE(ev.create());
    for (int i = 0; i < 3; ++i) {
        addWaitHandle(e[i].handle(), [&, i] {
            e[i].reset();  // manual reset: the callback clears it
            r.seen.push_back("handle" + std::to_string(i));
        });
    }
    ASSERT_TRUE(postMessage(r.hwnd, WmUser, 1, 0));
    ASSERT_TRUE(postMessage(r.hwnd, WmUser, 2, 0));
    ASSERT_TRUE(postMessage(r.hwnd, WmUser + 1, 7, 0));
    e[2].set();
    e[0].set();
    EXPECT_EQ(runMessageLoop(), 7);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"handle0", "handle2", "msg1", "msg2"}));
    EXPECT_TRUE(messageLoopEnded());
    resetMessageLoopEnded();
    EXPECT_FALSE(messageLoopEnded());
    for (auto& ev : e) removeWaitHandle(ev.handle());
    EXPECT_EQ(waitHandleCount(), 0u);
}

TEST(MessageLoop, WaitableTimerWithPeriodZeroFiresOnceAndPeriodicOneRepeats)
{
    Recorder r;
    Os::WaitableTimerObject once, periodic, end;
    ASSERT_TRUE(once.create() && periodic.create() && end.create());
    int onceCount = 0, periodicCount = 0;
    addWaitHandle(once.handle(), [&] { ++onceCount; });
    addWaitHandle(periodic.handle(), [&] { ++periodicCount; });
    addWaitHandle(end.handle(), [&] { postQuitMessage(0); });
    ASSERT_TRUE(once.set(0, 0));
    ASSERT_TRUE(periodic.set(10, 10));
    ASSERT_TRUE(end.set(200, 0));
    EXPECT_EQ(runMessageLoop(), 0);
    EXPECT_EQ(onceCount, 1);
    EXPECT_GE(periodicCount, 3);
    for (auto* t : {&once, &periodic, &end}) removeWaitHandle(t->handle());
}

TEST(MessageLoop, CallbackMayRemoveItsOwnHandle)
{
    Recorder r;
    Os::EventObject e;
    ASSERT_TRUE(e.create());
    int calls = 0;
    addWaitHandle(e.handle(), [&] {
        ++calls;
        removeWaitHandle(e.handle());  // still signalled: it must not run again
        postQuitMessage(0);
    });
    e.set();
    runMessageLoop();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(waitHandleCount(), 0u);
}

TEST(MessageLoop, ExceptionFromAWindowProcedureEndsTheLoop)
{
    ASSERT_TRUE(attachUiThread());
    int after = 0;
    const Hwnd hwnd = createMessageWindow([&](Hwnd, uint32_t message, WParam, LParam) -> LResult {
        if (message == WmUser) throw std::runtime_error("x");
        ++after;
        return 0;
    });
    postMessage(hwnd, WmUser, 0, 0);
    postMessage(hwnd, WmUser + 5, 0, 0);
    try {
        runMessageLoop();
        FAIL() << "the loop did not end with the exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "x");
    }
    EXPECT_EQ(after, 0);
    // The message behind it is still there for the next loop.
    postQuitMessage(0);
    runMessageLoop();
    EXPECT_EQ(after, 1);
    destroyWindow(hwnd);
}

TEST(MessageQueue, PostsFromOtherThreadsArriveInOrderAndBadTargetsAreRefused)
{
    Recorder r;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i) postMessage(r.hwnd, WmUser, i, 0);
        postMessage(r.hwnd, WmUser + 1, 0, 0);
    });
    runMessageLoop();
    poster.join();
    ASSERT_EQ(r.seen.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(r.seen[i], "msg" + std::to_string(i));

    EXPECT_FALSE(postMessage(0x7777, WmUser, 0, 0));
    EXPECT_EQ(Os::lastError(), Os::ErrorInvalidWindowHandle);

    // A message for a window destroyed before it is dispatched is dropped.
    std::vector<std::string> other;
    const Hwnd gone = createMessageWindow([&](Hwnd, uint32_t, WParam, LParam) -> LResult {
        other.push_back("late");
        return 0;
    });
    postMessage(gone, WmUser, 0, 0);
    destroyWindow(gone);
    postMessage(r.hwnd, WmUser + 1, 0, 0);
    runMessageLoop();
    EXPECT_TRUE(other.empty());
}

// Messages taken from the front, from the middle by a filter and put back in
// front keep their order, also once the queue has wrapped over its own room
// with older messages still waiting in front.
TEST(MessageQueue, FilteredTakesAndFrontPostsKeepTheOrder)
{
    Recorder r;
    auto take = [](uint32_t first, uint32_t last) {
        Msg msg;
        return peekMessage(msg, 0, first, last, true) ? static_cast<int>(msg.wParam) : -1;
    };
    for (int round = 0; round < 40; ++round) {
        const int b = round * 10;
        ASSERT_TRUE(postMessage(r.hwnd, WmUser, b + 1, 0));
        ASSERT_TRUE(postMessage(r.hwnd, WmUser + 2, b + 2, 0));
        ASSERT_TRUE(postMessage(r.hwnd, WmUser, b + 3, 0));
        // Every other round one waits, behind the filters, until the end.
        if (round % 2) {
            ASSERT_TRUE(postMessage(r.hwnd, WmUser + 3, b + 5, 0));
        }
        EXPECT_EQ(take(WmUser + 2, WmUser + 2), b + 2);
        EXPECT_EQ(take(WmUser, WmUser), b + 1);
        EXPECT_EQ(take(WmUser, WmUser), b + 3);
    }
    ASSERT_TRUE(postMessageNext(r.hwnd, WmUser, 1000, 0));
    EXPECT_EQ(take(0, 0), 1000);
    for (int round = 1; round < 40; round += 2) EXPECT_EQ(take(0, 0), round * 10 + 5);
    EXPECT_EQ(take(0, 0), -1);
}

TEST(MessageQueue, SentMessageIsServedWhileTheUiThreadWaitsForTheSender)
{
    Recorder r;
    const Hwnd hwnd =
        createMessageWindow([](Hwnd, uint32_t, WParam w, LParam) -> LResult { return static_cast<LResult>(w * 2); });
    Os::EventObject done;
    ASSERT_TRUE(done.create());
    LResult answer = 0;
    std::thread sender([&] {
        answer = sendMessage(hwnd, WmUser, 21, 0);
        done.set();
    });
    // Without serving the sent message here the two threads would wait for each other.
    EXPECT_EQ(Os::waitForHandle(done.handle(), 10000), Os::WaitObject0);
    sender.join();
    EXPECT_EQ(answer, 42);
    // On the UI thread itself a send is a direct call.
    EXPECT_EQ(sendMessage(hwnd, WmUser, 4, 0), 8);
    destroyWindow(hwnd);
}

TEST(MessageQueue, AnotherThreadCannotBecomeTheUiThread)
{
    ASSERT_TRUE(attachUiThread());
    bool attached = true;
    uint32_t error = 0;
    std::thread([&] {
        attached = attachUiThread();
        error = Os::lastError();
    }).join();
    EXPECT_FALSE(attached);
    EXPECT_EQ(error, Os::ErrorInvalidThreadId);
}

namespace {
std::vector<uintptr_t> timerTicks;
void recordTick(Hwnd, uint32_t message, uintptr_t id, uint32_t)
{
    EXPECT_EQ(message, WmTimer);
    timerTicks.push_back(id);
    if (timerTicks.size() == 3) postQuitMessage(0);
}
}  // namespace

TEST(UiTimer, TicksArriveAsTimerMessagesAndResettingKeepsTheId)
{
    ASSERT_TRUE(attachUiThread());
    timerTicks.clear();
    const uintptr_t id = setTimer(0, 1000, recordTick);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(setTimer(id, 15, recordTick), id);
    runMessageLoop();
    EXPECT_EQ(timerTicks, (std::vector<uintptr_t>{id, id, id}));
    EXPECT_TRUE(killTimer(id));
    EXPECT_FALSE(killTimer(id));
    EXPECT_EQ(Os::lastError(), Os::ErrorInvalidParameter);

    uintptr_t fromWorker = 1;
    std::thread([&] { fromWorker = setTimer(0, 10, recordTick); }).join();
    EXPECT_EQ(fromWorker, 0u);
}
