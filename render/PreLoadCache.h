#pragma once
// The mechanism behind every media cache: a map from a key to a shared value,
// bounded in bytes and evicting the least recently used, with a worker thread
// of its own that loads missing values, and one pending load per key that any
// number of callers wait on. What a value is and how it loads is the
// instance's: its loader runs on the worker and hands the value over through
// store. The mutex guards the maps and the list only: no loader runs and no
// caller waits while it is held.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/FixedBlockPool.h"
#include "core/Sync.h"
#include "core/WorkerThread.h"
#include "platform/gpu/GpuLock.h"

namespace Cache {

template <class Key, class Value>
struct CacheEntry {
    uint64_t size = 0;
    std::shared_ptr<Value> value;  // never empty
    Key key;
};

}  // namespace Cache

namespace System {

template <class Key, class Value, class Hash = std::hash<Key>>
class PreLoadCache {
public:
    using ValuePtr = std::shared_ptr<Value>;
    // Runs on the worker for the key it is given and calls store itself. It
    // is given the key rather than holding a copy, so that building one per
    // call (hits included) costs no allocation.
    using Loader = std::function<void(const Key& key)>;
    using Entry = Cache::CacheEntry<Key, Value>;
    // Nodes and load states come from block pools: a cache that stores and
    // evicts a frame at a time allocates nothing once warm.
    using EntryList = std::list<Entry, PoolAllocator<Entry>>;

    struct LoadTask {
        Sync::Event event;  // set when the load is over
        ValuePtr result;    // empty when it ended without a value
    };

    PreLoadCache(int32_t megabytes, int32_t taskBound)
    {
        worker_.semaphore().setMax(taskBound);
        setCacheSize(megabytes);
    }
    ~PreLoadCache() { stop(); }
    PreLoadCache(const PreLoadCache&) = delete;
    PreLoadCache& operator=(const PreLoadCache&) = delete;

    // The budget in megabytes (a negative value, widened with its sign,
    // wraps to a huge budget as an unsigned count); trims at once.
    void setCacheSize(int32_t megabytes)
    {
        EntryList dropped;
        std::lock_guard lock(mutex_);
        budget_ = static_cast<uint64_t>(static_cast<int64_t>(megabytes)) << 20;
        trim(dropped);
    }

    // The cached value, else the key's load started or joined and waited for
    // (with the caller's GPU lock given up meanwhile). An empty loader
    // reserves a key that nobody loads yet and returns empty at once: the
    // caller makes somebody store it. A stopped cache returns its cached
    // value or empty, and never reserves or waits.
    ValuePtr get(const Key& key, const Loader& loader)
    {
        std::unique_lock lock(mutex_);
        if (ValuePtr hit = touch(key)) return hit;
        if (stopped_) return nullptr;
        auto [it, inserted] = pending_.try_emplace(key);
        if (!inserted) {
            std::shared_ptr<LoadTask> task = it->second;
            lock.unlock();
            return waitFor(*task);
        }
        it->second = std::allocate_shared<LoadTask>(PoolAllocator<LoadTask>{});
        std::shared_ptr<LoadTask> task = it->second;
        lock.unlock();
        if (!loader) return nullptr;
        post(key, loader);
        return waitFor(*task);
    }

    // Starts the key's load in the background unless it is cached or pending
    // (a cached entry keeps its place). Never waits for the load; posting
    // blocks while the worker holds its bound of tasks not yet started.
    void preLoad(const Key& key, const Loader& loader)
    {
        if (!loader) return;
        {
            std::lock_guard lock(mutex_);
            if (stopped_ || index_.count(key)) return;
            auto [it, inserted] = pending_.try_emplace(key);
            if (!inserted) return;
            it->second = std::allocate_shared<LoadTask>(PoolAllocator<LoadTask>{});
        }
        post(key, loader);
    }

    // The cached value, else waits for a pending load of the key, else
    // empty; never reserves. For values somebody else produces (rendered
    // scenes): a read that reserved would wait for a store nobody makes.
    ValuePtr wait(const Key& key)
    {
        std::unique_lock lock(mutex_);
        if (ValuePtr hit = touch(key)) return hit;
        auto it = pending_.find(key);
        if (it == pending_.end()) return nullptr;
        std::shared_ptr<LoadTask> task = it->second;
        lock.unlock();
        return waitFor(*task);
    }

    // Reserves a key that is neither cached nor pending; true when it did.
    // The caller then makes sure store or release follows. Never waits.
    bool reserve(const Key& key)
    {
        std::lock_guard lock(mutex_);
        if (stopped_ || index_.count(key)) return false;
        auto [it, inserted] = pending_.try_emplace(key);
        if (!inserted) return false;
        it->second = std::allocate_shared<LoadTask>(PoolAllocator<LoadTask>{});
        return true;
    }

    // Ends the key's pending load without a value: its waiters get empty.
    void release(const Key& key)
    {
        std::lock_guard lock(mutex_);
        auto it = pending_.find(key);
        if (it == pending_.end()) return;
        it->second->event.set();
        pending_.erase(it);
    }

    // Caches a loaded value (an empty one is ignored) and completes the
    // key's pending load with it, even when the value alone passes the
    // budget and is evicted at once.
    void store(const Key& key, ValuePtr value, uint64_t size)
    {
        if (!value) return;
        EntryList dropped;
        std::lock_guard lock(mutex_);
        if (auto found = index_.find(key); found != index_.end()) {
            used_ -= found->second->size;
            dropped.splice(dropped.end(), entries_, found->second);
            index_.erase(found);
        }
        entries_.push_front(Entry{size, value, key});
        index_.emplace(key, entries_.begin());
        used_ += size;
        if (auto it = pending_.find(key); it != pending_.end()) {
            it->second->result = value;
            it->second->event.set();
            pending_.erase(it);
        }
        trim(dropped);
    }

    // The cached value made the most recent, or empty; never loads.
    ValuePtr find(const Key& key)
    {
        std::lock_guard lock(mutex_);
        return touch(key);
    }

    // Whether the key is cached or pending.
    bool contains(const Key& key) const
    {
        std::lock_guard lock(mutex_);
        return index_.count(key) || pending_.count(key);
    }

    // Removes every entry whose key satisfies the predicate; pending loads
    // are left alone.
    void removeIf(const std::function<bool(const Key&)>& predicate)
    {
        EntryList dropped;
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            auto next = std::next(it);
            if (predicate(it->key)) {
                used_ -= it->size;
                index_.erase(it->key);
                dropped.splice(dropped.end(), entries_, it);
            }
            it = next;
        }
    }

    // Runs every queued load, then empties the cache and its pending loads,
    // whose waiters get empty.
    void clear()
    {
        worker_.flush();
        EntryList dropped;
        {
            std::lock_guard lock(mutex_);
            for (auto& [key, task] : pending_) task->event.set();
            pending_.clear();
            index_.clear();
            dropped.swap(entries_);
            used_ = 0;
        }
    }

    // Stops the worker (queued loads are dropped) and releases every waiter
    // with empty. Later gets and pre-loads return at once. A second call
    // finds nothing to release.
    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        worker_.stop();
        std::lock_guard lock(mutex_);
        for (auto& [key, task] : pending_) task->event.set();
        pending_.clear();
    }

    uint64_t budgetBytes() const
    {
        std::lock_guard lock(mutex_);
        return budget_;
    }
    uint64_t usedBytes() const
    {
        std::lock_guard lock(mutex_);
        return used_;
    }
    size_t entryCount() const
    {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }
    size_t pendingCount() const
    {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }
    bool isStopped() const
    {
        std::lock_guard lock(mutex_);
        return stopped_;
    }
    // The cached keys, most recent first.
    std::vector<Key> keys() const
    {
        std::lock_guard lock(mutex_);
        std::vector<Key> result;
        for (const Entry& entry : entries_) result.push_back(entry.key);
        return result;
    }
    Worker::WorkerThread& worker() { return worker_; }

private:
    // Under the mutex.
    ValuePtr touch(const Key& key)
    {
        auto found = index_.find(key);
        if (found == index_.end()) return nullptr;
        entries_.splice(entries_.begin(), entries_, found->second);
        return found->second->value;
    }

    // Evicted entries move to the caller's list, which it frees after the
    // lock: freeing a texture may wait for the GPU lock, whose holder may be
    // waiting for this mutex.
    void trim(EntryList& dropped)
    {
        while (used_ > budget_ && !entries_.empty()) {
            Entry& last = entries_.back();
            used_ -= last.size;
            index_.erase(last.key);
            dropped.splice(dropped.begin(), entries_, std::prev(entries_.end()));
        }
    }

    static ValuePtr waitFor(LoadTask& task)
    {
        if (!task.event.isSet()) {
            Platform::Gpu::GpuLockSuspend suspend;
            task.event.wait();
        }
        return task.result;
    }

    void post(const Key& key, const Loader& loader)
    {
        // Dropped unrun by a stopped worker; stop releases the key then.
        // Plain copies (a captured const would be copied again on every move).
        auto task = [this, key = Key(key), loader = Loader(loader)] { runLoad(key, loader); };
        if (!Platform::Gpu::GpuLock::heldByCaller()) {
            worker_.post(0, std::move(task));
            return;
        }
        // Posting blocks while the queue is full, and a queued loader may
        // need the GPU lock (the VRAM cache's uploads).
        Platform::Gpu::GpuLockSuspend suspend;
        worker_.post(0, std::move(task));
    }

    void runLoad(const Key& key, const Loader& loader)
    {
        std::shared_ptr<LoadTask> task;
        {
            std::lock_guard lock(mutex_);
            if (auto it = pending_.find(key); it != pending_.end()) task = it->second;
        }
        try {
            loader(key);
        } catch (...) {
            // The waiters get empty; the next request loads again.
        }
        std::lock_guard lock(mutex_);
        auto it = pending_.find(key);
        // Only the load this task was posted for: a clear in between may have
        // let a new request reserve the key again.
        if (it != pending_.end() && it->second == task) {
            it->second->event.set();
            pending_.erase(it);
        }
    }

    Worker::WorkerThread worker_{"PreLoadCache"};
    mutable std::mutex mutex_;
    template <class Mapped>
    using Map = std::unordered_map<Key, Mapped, Hash, std::equal_to<Key>, PoolAllocator<std::pair<const Key, Mapped>>>;
    Map<std::shared_ptr<LoadTask>> pending_;
    EntryList entries_;
    Map<typename EntryList::iterator> index_;
    uint64_t budget_ = 0;
    uint64_t used_ = 0;
    bool stopped_ = false;
};

}  // namespace System
