#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/EventService.h"
#include "core/Process.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WorkerThread.h"
#include "platform/os/Thread.h"
#include "platform/ui/MessageLoop.h"
#include "tests/core/ThreadLog.h"
#include "tests/support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

// Holds the worker in its current task until opened.
struct Gate {
    Sync::Event entered;
    Sync::Event open;
    Worker::WorkerThread::Function task()
    {
        return [this] {
            entered.set();
            open.wait();
        };
    }
};

struct Order {
    std::mutex mutex;
    std::vector<std::string> items;
    Worker::WorkerThread::Function add(std::string item)
    {
        return [this, item] {
            std::lock_guard lock(mutex);
            items.push_back(item);
        };
    }
};

// The settings service in its slot, with the given system configuration.
struct Settings {
    TestSupport::TempDir dir;
    explicit Settings(const std::string& systemConf)
    {
        TestSupport::writeFile(dir.file("system.conf"), systemConf);
        TestSupport::writeFile(dir.file("style.conf"),
                               "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=24\nListItemHeight=18\n");
        Setting::SettingFolders folders;
        folders.data = dir.wpath();
        folders.install = dir.wpath();
        folders.measure = [] {
            Platform::Os::SystemMetrics m;
            m.memoryKnown = true;
            return m;
        };
        System::acquireInstance<Setting::SettingService>(folders);
    }
    ~Settings() { System::releaseInstance<Setting::SettingService>(); }
};

bool blocks(std::future<void>& f)
{
    return f.wait_for(50ms) == std::future_status::timeout;
}

}  // namespace

TEST(WorkerThread, TasksRunOneAtATimeInPostOrder)
{
    Order order;
    Worker::WorkerThread worker("RenderVideoWorker");
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        worker.post(i % 3, order.add(std::to_string(i)));
        expected.push_back(std::to_string(i));
    }
    worker.flush();
    EXPECT_EQ(order.items, expected);
}

TEST(WorkerThread, BoundCountsQueuedTasksOnlyAndBlocksTheProducerWhenFull)
{
    Order order;
    Gate gate;
    Worker::WorkerThread worker("RenderObjectWorkerVideo");
    worker.semaphore().setMax(2);
    worker.post(0, gate.task());
    gate.entered.wait();  // running: not counted
    worker.post(0, order.add("a"));
    worker.post(0, order.add("b"));
    auto third = std::async(std::launch::async, [&] { worker.post(0, order.add("c")); });
    EXPECT_TRUE(blocks(third));
    gate.open.set();
    ASSERT_EQ(third.wait_for(10s), std::future_status::ready);
    worker.flush();
    EXPECT_EQ(order.items, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(WorkerThread, CancelRemovesQueuedTasksOfTheKeyAndFreesTheirPlaces)
{
    Order order;
    Gate gate;
    Worker::WorkerThread worker("RenderObjectWorkerAudio");
    worker.semaphore().setMax(4);
    worker.post(0, gate.task());
    gate.entered.wait();
    worker.post(7, order.add("k1"));
    worker.post(0, order.add("x"));
    worker.post(7, order.add("k2"));
    worker.post(0, order.add("y"));
    worker.cancel(7);
    EXPECT_EQ(worker.queuedCount(), 2u);
    // Two places freed: two posts go through at once, the third waits.
    worker.post(0, order.add("z1"));
    worker.post(0, order.add("z2"));
    auto extra = std::async(std::launch::async, [&] { worker.post(0, order.add("late")); });
    EXPECT_TRUE(blocks(extra));
    // A key that no queued task has frees nothing.
    worker.cancel(99);
    EXPECT_TRUE(blocks(extra));
    gate.open.set();
    ASSERT_EQ(extra.wait_for(10s), std::future_status::ready);
    worker.flush();
    EXPECT_EQ(order.items, (std::vector<std::string>{"x", "y", "z1", "z2", "late"}));
}

TEST(WorkerThread, QueueKeepsPostOrderAcrossItsWrapGrowthAndCancelledMiddle)
{
    Order order;
    Gate gate;
    Worker::WorkerThread worker("RenderVideoWorker");
    // Five tasks through first, so that the queue's start is mid-buffer.
    for (int i = 0; i < 5; ++i) worker.post(0, order.add("w" + std::to_string(i)));
    worker.flush();
    worker.post(0, gate.task());
    gate.entered.wait();
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) expected.push_back("w" + std::to_string(i));
    for (int i = 0; i < 40; ++i) {
        worker.post(i % 3 == 1 ? 2 : 1, order.add(std::to_string(i)));
        if (i % 3 != 1) expected.push_back(std::to_string(i));
    }
    worker.cancel(2);
    EXPECT_EQ(worker.queuedCount(), expected.size() - 5);
    for (int i = 40; i < 45; ++i) {
        worker.post(1, order.add(std::to_string(i)));
        expected.push_back(std::to_string(i));
    }
    gate.open.set();
    worker.flush();
    EXPECT_EQ(order.items, expected);
}

TEST(WorkerThread, TaskExceptionIsLoggedAndFlushStillReturns)
{
    ThreadLog log;
    Order order;
    Worker::WorkerThread worker("PreLoadCache");
    worker.post(0, [] { throw std::runtime_error("broken frame"); });
    worker.post(0, order.add("after"));
    std::string selfFlush;
    worker.post(0, [&] {
        try {
            worker.flush();
        } catch (const std::system_error& e) {
            selfFlush = e.code() == std::errc::resource_deadlock_would_occur ? "refused" : "other";
        }
    });
    worker.flush();
    EXPECT_EQ(order.items, (std::vector<std::string>{"after"}));
    EXPECT_EQ(selfFlush, "refused");
    EXPECT_TRUE(log.contains("ERROR", "Worker::WorkerThread::processTask", "[PreLoadCache] exception.\nbroken frame"));
}

TEST(WorkerThread, StopDropsTheQueueReleasesFlushWaitersAndBlockedProducers)
{
    Order order;
    Gate gate;
    auto worker = std::make_unique<Worker::WorkerThread>("OutputFileWorker");
    worker->semaphore().setMax(1);
    worker->post(0, gate.task());
    gate.entered.wait();
    auto flusher = std::async(std::launch::async, [&] { worker->flush(); });  // its marker fills the queue
    while (worker->queuedCount() == 0) std::this_thread::sleep_for(1ms);
    auto producer = std::async(std::launch::async, [&] { worker->post(0, order.add("blocked")); });
    EXPECT_TRUE(blocks(producer));
    auto stopper = std::async(std::launch::async, [&] { worker->stop(); });
    while (worker->isRunning()) std::this_thread::sleep_for(1ms);
    // The producer gives up at once, before the running task ends.
    EXPECT_EQ(producer.wait_for(10s), std::future_status::ready);
    gate.open.set();
    EXPECT_EQ(stopper.wait_for(10s), std::future_status::ready);
    // The dropped marker released the flush.
    EXPECT_EQ(flusher.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(order.items.empty());

    // After stop: posts are destroyed unrun, flush returns, stop again does nothing.
    auto token = std::make_shared<int>(0);
    bool ran = false;
    worker->post(0, [token, &ran] { ran = true; });
    EXPECT_EQ(token.use_count(), 1);
    worker->flush();
    worker->stop();
    worker.reset();
    EXPECT_FALSE(ran);
}

TEST(WorkerThread, TakesItsNameAndPriorityFromTheSystemConfiguration)
{
    ThreadLog log;
    std::string name;
    int nice = 0;
    {
        Settings settings("[Config]\nWorkerThreadPriority=-1\n");
        Worker::WorkerThread worker("RenderObjectWorkerVideo");
        worker.post(0, [&] {
            char buffer[32] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            name = buffer;
            nice = Platform::Os::currentThreadNice();
        });
        worker.flush();
    }
    EXPECT_EQ(name, "RenderObjectWor");  // the kernel keeps 15 bytes
    EXPECT_EQ(nice, 5);                  // below normal

    // A malformed value is logged by its builder and changes nothing.
    const int before = Platform::Os::currentThreadNice();
    const size_t errors = log.count("ERROR");
    {
        Settings settings("[Config]\nWorkerThreadPriority=fast\n");
        Worker::WorkerThread worker("PreLoadCache");
        worker.post(0, [&] { nice = Platform::Os::currentThreadNice(); });
        worker.flush();
    }
    EXPECT_EQ(nice, before);
    EXPECT_EQ(log.count("ERROR"), errors + 1);
}

TEST(WorkerThread, RefusedPriorityIsLoggedAndTheThreadKeepsItsPriority)
{
    Settings settings("[Config]\nMainThreadPriority=3\n");
    ThreadLog log;
    const int before = Platform::Os::currentThreadNice();
    System::Process::SetThreadPriority("MainThreadPriority");
    EXPECT_EQ(Platform::Os::currentThreadNice(), before);
    ASSERT_EQ(log.count("ERROR"), 1u);
    const auto line = log.snapshot()[0];
    EXPECT_EQ(line.place, "Exception");
    EXPECT_NE(line.text.find("::SetThreadPriority() failed in System::Process::SetThreadPriority()"), std::string::npos)
        << line.text;
    EXPECT_NE(line.text.find("0x80070057"), std::string::npos) << line.text;
}

TEST(WorkerThread, TaskExceptionEndsTheUiLoopWithItsText)
{
    ThreadLog log;
    Event::EventService events;
    events.createCommandWindow();
    Worker::WorkerThread worker("RenderVideoWorker");
    worker.post(0, [] { throw std::runtime_error("device lost"); });
    try {
        Platform::Ui::runMessageLoop();
        FAIL() << "the loop did not end";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "device lost");
    }
    EXPECT_TRUE(
        log.contains("ERROR", "Worker::WorkerThread::processTask", "[RenderVideoWorker] exception.\ndevice lost"));
}

TEST(WorkerThread, TheIdleHandlerRunsOnTheWorkerWhenItsQueueRunsEmptyAndAsItEnds)
{
    for (const int spin : {0, 200}) {
        std::mutex m;
        std::vector<std::string> seen;
        auto note = [&](std::string s) {
            std::lock_guard l(m);
            seen.push_back(std::move(s));
        };
        Worker::WorkerThread worker("RenderObjectWorkerVideo");
        worker.setIdleSpin(std::chrono::microseconds(spin));
        Sync::Event go;
        worker.post(0, [&] { go.wait(); });
        worker.setIdleHandler([&] { note("idle"); });
        for (int i = 0; i < 3; ++i) worker.post(0, [&, i] { note("task" + std::to_string(i)); });
        go.set();
        worker.flush();
        for (int wait = 0; wait < 2000; ++wait) {
            {
                std::lock_guard l(m);
                if (seen.size() >= 4) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        {
            std::lock_guard l(m);
            // The three tasks ran back to back, the queue ran empty once after them.
            ASSERT_GE(seen.size(), 4u) << spin;
            EXPECT_EQ((std::vector<std::string>(seen.begin(), seen.begin() + 4)),
                      (std::vector<std::string>{"task0", "task1", "task2", "idle"}))
                << spin;
            seen.clear();
        }
        worker.stop();  // a worker that looks for work before it sleeps still ends at once
        std::lock_guard l(m);
        EXPECT_EQ(seen, (std::vector<std::string>{"idle"})) << spin;
    }
}

// A worker kept in a static and flushed from another static's destructor, as
// a service released at exit does: that comes after the thread's own flush
// event is gone, and the flush still waits for the queue and returns.
TEST(WorkerThreadDeathTest, AFlushFromAStaticsDestructorAtExitStillWaitsForTheQueue)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static Worker::WorkerThread worker("PreLoadCache");
            static std::atomic<bool> ran{false};
            struct FlushAtExit {
                ~FlushAtExit()
                {
                    worker.post(0, [] {
                        std::this_thread::sleep_for(20ms);
                        ran = true;
                    });
                    worker.flush();
                    std::_Exit(ran ? 3 : 4);
                }
            };
            static FlushAtExit flushAtExit;
            worker.flush();  // this thread's own event is made, and goes at exit
            std::exit(0);
        },
        testing::ExitedWithCode(3), "");
}
