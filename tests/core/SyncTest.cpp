#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/Sync.h"
#include "platform/os/Error.h"

using namespace std::chrono_literals;

TEST(SyncEvent, ManualResetStaysSetUntilReset)
{
    Sync::Event e;
    EXPECT_FALSE(e.isSet());
    e.set();
    e.wait();
    e.wait();  // still set
    EXPECT_TRUE(e.isSet());
    e.reset();
    EXPECT_FALSE(e.isSet());
    std::thread t([&] { e.set(); });
    e.wait();
    t.join();
}

TEST(SyncSemaphore, ZeroMaximumMakesNoHandleAndTheFirstMaximumStays)
{
    Sync::Semaphore s;
    s.setMax(0);
    EXPECT_FALSE(s.hasHandle());
    EXPECT_TRUE(s.acquire());  // unbounded: never blocks
    EXPECT_FALSE(s.release(1));
    s.setMax(2);
    s.setMax(5);
    EXPECT_TRUE(s.hasHandle());
    EXPECT_EQ(s.max(), 2);
    // Bounded by its maximum: a release past it is refused and changes nothing.
    EXPECT_FALSE(s.release(1));
    EXPECT_EQ(Platform::Os::lastError(), Platform::Os::ErrorTooManyPosts);
    EXPECT_TRUE(s.acquire());
    EXPECT_TRUE(s.acquire());
    EXPECT_TRUE(s.release(2));
    EXPECT_FALSE(s.release(1));
}

TEST(SyncSemaphore, CloseReleasesAWaiterWithoutGrantingIt)
{
    Sync::Semaphore s;
    s.setMax(1);
    ASSERT_TRUE(s.acquire());
    auto waiter = std::async(std::launch::async, [&] { return s.acquire(); });
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    s.close();
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(waiter.get());
    EXPECT_FALSE(s.acquire());
}

TEST(SyncTimer, IntervalSignalsAfterItsTimeAndThenPeriodically)
{
    Sync::Timer t;
    const auto start = std::chrono::steady_clock::now();
    t.setInterval(30);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Platform::Os::waitForHandle(t.handle(), 5000), Platform::Os::WaitObject0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 89ms);
    // Auto-reset: the wait consumed the signal; cleared, it signals no more.
    t.clear();
    EXPECT_EQ(Platform::Os::waitForHandle(t.handle(), 60), Platform::Os::WaitTimeout);
}

TEST(ReadWriteLock, WaitingWriterGoesBeforeReadersThatArriveLater)
{
    Sync::ReadWriteLock lock;
    std::mutex orderMutex;
    std::vector<std::string> order;
    const auto record = [&](const char* who) {
        std::lock_guard g(orderMutex);
        order.push_back(who);
    };

    lock.lockShared();  // a render in progress
    std::thread writer([&] {
        lock.lock();
        record("writer");
        lock.unlock();
    });
    // Once the writer waits, new readers are held back.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (lock.tryLockShared()) {
        lock.unlockShared();
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer never queued";
        std::this_thread::sleep_for(1ms);
    }
    std::thread reader([&] {
        lock.lockShared();
        record("reader");
        lock.unlockShared();
    });
    std::this_thread::sleep_for(20ms);
    lock.unlockShared();
    writer.join();
    reader.join();
    EXPECT_EQ(order, (std::vector<std::string>{"writer", "reader"}));
}

TEST(ReadWriteLock, ReadersThatKeepOverlappingDoNotStarveAWriter)
{
    Sync::ReadWriteLock lock;
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                lock.lockShared();
                std::this_thread::sleep_for(2ms);
                lock.unlockShared();
            }
        });
    }
    std::this_thread::sleep_for(10ms);
    auto writer = std::async(std::launch::async, [&] {
        lock.lock();
        lock.unlock();
    });
    const bool got = writer.wait_for(10s) == std::future_status::ready;
    stop = true;
    for (auto& r : readers) r.join();
    EXPECT_TRUE(got);
}

TEST(ReadWriteLock, TakingTheLockAgainOnTheHoldingThreadIsRefused)
{
    Sync::ReadWriteLock lock;
    lock.lock();
    EXPECT_THROW(lock.lock(), std::runtime_error);
    EXPECT_THROW(lock.lockShared(), std::runtime_error);
    lock.unlock();
    lock.lockShared();
    lock.unlockShared();
}

TEST(ReadWriteLock, AJoiningReaderJoinsTheReadersOnlyWhileAJoinIsAskedForAndTheWriterWaitsForIt)
{
    Sync::ReadWriteLock lock;
    lock.lockShared();  // a render in progress
    std::atomic<bool> written{false};
    std::thread writer([&] {
        lock.lock();
        written = true;
        lock.unlock();
    });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (lock.tryLockShared()) {
        lock.unlockShared();
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer never queued";
        std::this_thread::sleep_for(1ms);
    }
    std::atomic<bool> joined{false};
    std::thread joiner([&] {
        lock.lockSharedJoining();
        joined = true;
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(written) << "the writer went in while a reader held the lock";
        lock.unlockShared();
    });
    // Without a join asked for it queues behind the writer like any reader.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(joined);
    lock.beginJoin();  // wakes it: it joins the reader in progress
    while (!joined) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the joiner never joined";
        std::this_thread::sleep_for(1ms);
    }
    lock.endJoin();
    lock.unlockShared();
    joiner.join();
    writer.join();
    EXPECT_TRUE(written);
}
