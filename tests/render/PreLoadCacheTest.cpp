#include "render/PreLoadCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "media/CacheKey.h"
#include "platform/gpu/GpuLock.h"

namespace {

using Key = Cache::ImageCacheKey;
struct Blob {
    int value = 0;
};
using Cache_ = System::PreLoadCache<Key, Blob>;

Key key(const wchar_t* name, int32_t index = 0)
{
    return Key{name, index};
}

// Polls until the condition holds; false after five seconds.
template <class F>
bool eventually(F condition)
{
    for (int i = 0; i < 5000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A loader that stores value (or nothing, or throws) after its gate opens.
struct Loads {
    std::atomic<int> runs{0};
    std::shared_future<void> gate;
    int value = 7;
    uint64_t size = 10;
    enum Mode { stores, storesNothing, throws } mode = stores;

    Cache_::Loader loader(Cache_& cache)
    {
        return [this, &cache](const Key& k) {
            ++runs;
            if (gate.valid()) gate.wait();
            if (mode == throws) throw std::runtime_error("decoder broke");
            if (mode == stores) cache.store(k, std::make_shared<Blob>(Blob{value}), size);
        };
    }
};

TEST(PreLoadCache, ABudgetOfZeroKeepsNothingButStillHandsTheLoadedValueToItsCaller)
{
    Cache_ cache(0, 16);
    Loads loads;
    auto first = cache.get(key(L"a.png"), loads.loader(cache));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value, 7);
    EXPECT_EQ(cache.entryCount(), 0u);
    EXPECT_EQ(cache.usedBytes(), 0u);
    auto second = cache.get(key(L"a.png"), loads.loader(cache));
    ASSERT_TRUE(second);
    EXPECT_EQ(loads.runs, 2);
    EXPECT_EQ(cache.pendingCount(), 0u);
}

TEST(PreLoadCache, CallersOfOneMissingKeyShareOneLoadAndOneValue)
{
    Cache_ cache(1, 16);
    Loads loads;
    std::promise<void> open;
    loads.gate = open.get_future().share();
    auto a = std::async(std::launch::async, [&] { return cache.get(key(L"m.avi", 3), loads.loader(cache)); });
    ASSERT_TRUE(eventually([&] { return loads.runs == 1; }));
    auto b = std::async(std::launch::async, [&] { return cache.get(key(L"m.avi", 3), loads.loader(cache)); });
    // The second caller is waiting, not loading.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(cache.pendingCount(), 1u);
    open.set_value();
    auto va = a.get(), vb = b.get();
    ASSERT_TRUE(va);
    EXPECT_EQ(va.get(), vb.get());
    EXPECT_EQ(loads.runs, 1);
    // Another index of the same name is another entry.
    cache.get(key(L"m.avi", 4), loads.loader(cache));
    EXPECT_EQ(cache.entryCount(), 2u);
}

TEST(PreLoadCache, PreLoadOfACachedOrPendingKeyDoesNothingAndLeavesTheOrderAlone)
{
    Cache_ cache(1, 16);
    Loads loads;
    cache.store(key(L"a"), std::make_shared<Blob>(Blob{1}), 1);
    cache.store(key(L"b"), std::make_shared<Blob>(Blob{2}), 1);
    cache.preLoad(key(L"a"), loads.loader(cache));
    EXPECT_EQ(cache.keys(), (std::vector<Key>{key(L"b"), key(L"a")}));
    // find refreshes the entry, preLoad does not.
    cache.find(key(L"a"));
    EXPECT_EQ(cache.keys(), (std::vector<Key>{key(L"a"), key(L"b")}));

    ASSERT_TRUE(cache.reserve(key(L"c")));
    cache.preLoad(key(L"c"), loads.loader(cache));
    cache.worker().flush();
    EXPECT_EQ(loads.runs, 0);

    // A pre-load of a new key loads it in the background.
    cache.preLoad(key(L"d"), loads.loader(cache));
    cache.worker().flush();
    EXPECT_EQ(loads.runs, 1);
    ASSERT_TRUE(cache.find(key(L"d")));
}

TEST(PreLoadCache, AnEmptyLoaderReservesTheKeyAndLaterCallersWaitForItsStore)
{
    Cache_ cache(1, 16);
    Loads loads;
    EXPECT_FALSE(cache.get(key(L"*3", 10), {}));
    EXPECT_EQ(cache.pendingCount(), 1u);
    cache.preLoad(key(L"*3", 10), loads.loader(cache));
    auto waiter = std::async(std::launch::async, [&] { return cache.get(key(L"*3", 10), loads.loader(cache)); });
    auto reader = std::async(std::launch::async, [&] { return cache.wait(key(L"*3", 10)); });
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    cache.store(key(L"*3", 10), std::make_shared<Blob>(Blob{42}), 4);
    EXPECT_EQ(waiter.get()->value, 42);
    EXPECT_EQ(reader.get()->value, 42);
    EXPECT_EQ(loads.runs, 0);
    EXPECT_EQ(cache.pendingCount(), 0u);

    // wait and reserve never reserve what they do not find.
    EXPECT_FALSE(cache.wait(key(L"*3", 11)));
    EXPECT_EQ(cache.pendingCount(), 0u);
    EXPECT_FALSE(cache.reserve(key(L"*3", 10)));  // cached
    ASSERT_TRUE(cache.reserve(key(L"*3", 12)));
    auto released = std::async(std::launch::async, [&] { return cache.wait(key(L"*3", 12)); });
    EXPECT_EQ(released.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    cache.release(key(L"*3", 12));
    EXPECT_FALSE(released.get());
}

TEST(PreLoadCache, ALoaderThatStoresNothingOrThrowsGivesEmptyAndTheNextRequestLoadsAgain)
{
    for (auto mode : {Loads::storesNothing, Loads::throws}) {
        Cache_ cache(1, 16);
        Loads loads;
        loads.mode = mode;
        EXPECT_FALSE(cache.get(key(L"bad.png"), loads.loader(cache)));
        EXPECT_EQ(cache.pendingCount(), 0u);
        loads.mode = Loads::stores;
        EXPECT_TRUE(cache.get(key(L"bad.png"), loads.loader(cache)));
        EXPECT_EQ(loads.runs, 2);
    }
}

TEST(PreLoadCache, StoringACachedKeyReplacesItAndTheBudgetEvictsTheLeastRecentlyUsed)
{
    Cache_ cache(1, 16);  // 1 MB
    const uint64_t third = (1u << 20) / 3;
    cache.store(key(L"a"), std::make_shared<Blob>(Blob{1}), third);
    cache.store(key(L"a"), std::make_shared<Blob>(Blob{2}), third);
    EXPECT_EQ(cache.usedBytes(), third);
    EXPECT_EQ(cache.find(key(L"a"))->value, 2);
    cache.store(key(L"b"), std::make_shared<Blob>(Blob{3}), third);
    cache.store(key(L"c"), std::make_shared<Blob>(Blob{4}), third);
    cache.find(key(L"a"));
    cache.store(key(L"d"), std::make_shared<Blob>(Blob{5}), third);
    // b was the least recently used.
    EXPECT_EQ(cache.keys(), (std::vector<Key>{key(L"d"), key(L"a"), key(L"c")}));
    EXPECT_EQ(cache.usedBytes(), 3 * third);
    // An empty value is never cached.
    cache.store(key(L"e"), nullptr, 1);
    EXPECT_FALSE(cache.find(key(L"e")));
    // A smaller budget takes effect at once; a value larger than it goes straight away.
    cache.setCacheSize(0);
    EXPECT_EQ(cache.entryCount(), 0u);
    EXPECT_EQ(cache.budgetBytes(), 0u);
    cache.setCacheSize(2);
    EXPECT_EQ(cache.budgetBytes(), 2u << 20);
}

TEST(PreLoadCache, RemoveIfDropsTheMatchingEntriesAndTheirBytesOnly)
{
    Cache_ cache(1, 16);
    cache.store(key(L"*1", 0), std::make_shared<Blob>(), 5);
    cache.store(key(L"a.png"), std::make_shared<Blob>(), 7);
    cache.store(key(L"*2", 9), std::make_shared<Blob>(), 11);
    ASSERT_TRUE(cache.reserve(key(L"*1", 1)));
    cache.removeIf([](const Key& k) { return k.name.front() == L'*'; });
    EXPECT_EQ(cache.keys(), (std::vector<Key>{key(L"a.png")}));
    EXPECT_EQ(cache.usedBytes(), 7u);
    EXPECT_EQ(cache.pendingCount(), 1u);
}

TEST(PreLoadCache, StopAndClearReleaseEveryWaiterAndAStoppedCacheNeverWaits)
{
    for (bool stopping : {true, false}) {
        Cache_ cache(1, 16);
        Loads loads;
        cache.store(key(L"kept"), std::make_shared<Blob>(Blob{9}), 1);
        ASSERT_TRUE(cache.reserve(key(L"*5")));
        auto a = std::async(std::launch::async, [&] { return cache.get(key(L"*5"), {}); });
        auto b = std::async(std::launch::async, [&] { return cache.wait(key(L"*5")); });
        EXPECT_EQ(a.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
        if (stopping)
            cache.stop();
        else
            cache.clear();
        EXPECT_FALSE(a.get());
        EXPECT_FALSE(b.get());
        EXPECT_EQ(cache.pendingCount(), 0u);
        if (!stopping) {
            EXPECT_EQ(cache.entryCount(), 0u);
            EXPECT_EQ(cache.usedBytes(), 0u);
            continue;
        }
        // After stop: the kept value still answers; nothing is reserved or posted.
        EXPECT_EQ(cache.get(key(L"kept"), loads.loader(cache))->value, 9);
        EXPECT_FALSE(cache.get(key(L"new"), loads.loader(cache)));
        EXPECT_FALSE(cache.get(key(L"*6"), {}));
        cache.preLoad(key(L"new2"), loads.loader(cache));
        EXPECT_FALSE(cache.reserve(key(L"*7")));
        EXPECT_EQ(cache.pendingCount(), 0u);
        EXPECT_EQ(loads.runs, 0);
        cache.stop();
    }
}

TEST(PreLoadCache, ClearRunsTheQueuedLoadsFirst)
{
    Cache_ cache(1, 16);
    Loads loads;
    std::promise<void> open;
    loads.gate = open.get_future().share();
    cache.preLoad(key(L"a"), loads.loader(cache));
    cache.preLoad(key(L"b"), loads.loader(cache));
    auto clearing = std::async(std::launch::async, [&] { cache.clear(); });
    EXPECT_EQ(clearing.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    open.set_value();
    clearing.get();
    EXPECT_EQ(loads.runs, 2);
    EXPECT_EQ(cache.entryCount(), 0u);
}

// The VRAM cache's worker reads the image cache while a render thread waits
// for the VRAM cache holding the GPU lock, which the loader needs too.
TEST(PreLoadCache, ALoaderReadingAnotherCacheWhileTheCallerWaitsHoldingTheGpuLock)
{
    System::PreLoadCache<Key, Blob> images(1, 16);
    System::PreLoadCache<Key, Blob> textures(1, 16);
    std::atomic<int> decodes{0};
    Cache_::Loader decode = [&](const Key& k) {
        ++decodes;
        images.store(k, std::make_shared<Blob>(Blob{5}), 1);
    };
    Cache_::Loader upload = [&](const Key& k) {
        auto image = images.get(k, decode);
        if (!image) return;
        Platform::Gpu::GpuLock lock;
        textures.store(k, std::make_shared<Blob>(Blob{image->value * 10}), 8);
    };
    auto render = std::async(std::launch::async, [&] {
        Platform::Gpu::GpuLock lock;
        auto texture = textures.get(key(L"still.png"), upload);
        // The caller holds the lock again afterwards.
        const bool held = Platform::Gpu::GpuLock::heldByCaller();
        return std::make_pair(texture ? texture->value : 0, held);
    });
    ASSERT_EQ(render.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(render.get(), std::make_pair(50, true));
    EXPECT_EQ(decodes, 1);
}

}  // namespace
