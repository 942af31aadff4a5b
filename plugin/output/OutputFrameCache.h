#pragma once
// The read-ahead of an export: one cache of rendered frames (or of their
// audio) keyed by frame number, bounded by a number of entries, with its own
// "PreLoadCache" worker thread that runs one load at a time in the order the
// frames were asked for. A load posts a render request and waits for it; the
// render callback stores the result here, which also hands it to whoever
// waits for that frame. Loads, stores and waits take no allocation once the
// cache is warm.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/Log.h"
#include "core/WorkerThread.h"

namespace Plugin {

template <class Value>
class OutputFrameCache {
public:
    using ValuePtr = std::shared_ptr<Value>;
    // Runs on the worker for a frame; stores the result itself (or not, when
    // nothing was produced). The parameter is the caller's (a pixel format).
    using Loader = void (*)(void* context, int32_t key, int32_t parameter);

    OutputFrameCache() : worker_("PreLoadCache") {}
    ~OutputFrameCache() { stop(); }
    OutputFrameCache(const OutputFrameCache&) = delete;
    OutputFrameCache& operator=(const OutputFrameCache&) = delete;

    // The loader of the running job.
    void setLoader(Loader loader, void* context)
    {
        std::lock_guard lock(mutex_);
        loader_ = loader;
        context_ = context;
    }

    // Queues the frame's load unless it is cached or already pending.
    void preLoad(int32_t key, int32_t parameter)
    {
        {
            std::lock_guard lock(mutex_);
            if (stopped_ || find(key) || isPending(key)) return;
            pending_.push_back(key);
        }
        post(key, parameter);
    }

    // The cached frame, else the pending or a newly queued load waited for;
    // empty when the load produced nothing.
    ValuePtr get(int32_t key, int32_t parameter)
    {
        std::unique_lock lock(mutex_);
        if (Entry* e = find(key)) {
            e->stamp = ++clock_;
            return e->value;
        }
        if (stopped_) return nullptr;
        Waiter waiter{key, nullptr, false};
        waiters_.push_back(&waiter);
        if (!isPending(key)) {
            pending_.push_back(key);
            lock.unlock();
            post(key, parameter);
            lock.lock();
        }
        done_.wait(lock, [&] { return waiter.done; });
        return std::move(waiter.result);
    }

    // Caches a produced frame (replacing an older entry of the key), evicts
    // beyond the capacity and completes the frame's pending load.
    void store(int32_t key, ValuePtr value)
    {
        if (!value) return;
        ValuePtr dropped;
        {
            std::lock_guard lock(mutex_);
            if (Entry* e = find(key)) {
                dropped = std::move(e->value);
                e->value = value;
                e->stamp = ++clock_;
            } else {
                entries_.push_back({key, value, ++clock_});
            }
            dropped = trim(std::move(dropped));
            complete(key, value);
        }
    }

    // Every queued load runs, then every entry goes.
    void clear()
    {
        worker_.flush();
        std::vector<Entry> dropped;
        {
            std::lock_guard lock(mutex_);
            dropped.swap(entries_);
            entries_.reserve(dropped.capacity());
        }
    }

    void setCapacity(int32_t entries)
    {
        ValuePtr dropped;
        std::lock_guard lock(mutex_);
        capacity_ = std::max<int32_t>(entries, 1);
        entries_.reserve(static_cast<size_t>(capacity_) + 1);
        dropped = trim(nullptr);
    }

    size_t size() const
    {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }
    bool contains(int32_t key) const
    {
        std::lock_guard lock(mutex_);
        return const_cast<OutputFrameCache*>(this)->find(key) != nullptr;
    }
    Worker::WorkerThread& worker() { return worker_; }
    // Drops the queued loads and releases every waiter with empty; later
    // reads return at once.
    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        worker_.stop();
        std::lock_guard lock(mutex_);
        while (!pending_.empty()) complete(pending_.front(), nullptr);
    }

private:
    struct Entry {
        int32_t key;
        ValuePtr value;
        uint64_t stamp;
    };
    struct Waiter {
        int32_t key;
        ValuePtr result;
        bool done = false;
    };

    Entry* find(int32_t key)
    {
        for (Entry& e : entries_)
            if (e.key == key) return &e;
        return nullptr;
    }
    bool isPending(int32_t key) const { return std::find(pending_.begin(), pending_.end(), key) != pending_.end(); }

    // Drops the least recently used entries beyond the capacity; the last
    // one dropped goes out to the caller, to be released outside the lock.
    ValuePtr trim(ValuePtr dropped)
    {
        while (entries_.size() > static_cast<size_t>(capacity_)) {
            auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                           [](const Entry& a, const Entry& b) { return a.stamp < b.stamp; });
            dropped = std::move(oldest->value);
            entries_.erase(oldest);
        }
        return dropped;
    }

    void complete(int32_t key, const ValuePtr& value)
    {
        auto it = std::find(pending_.begin(), pending_.end(), key);
        if (it == pending_.end()) return;
        pending_.erase(it);
        bool any = false;
        for (auto w = waiters_.begin(); w != waiters_.end();) {
            if ((*w)->key == key) {
                (*w)->result = value;
                (*w)->done = true;
                w = waiters_.erase(w);
                any = true;
            } else {
                ++w;
            }
        }
        if (any) done_.notify_all();
    }

    void post(int32_t key, int32_t parameter)
    {
        worker_.post(0, [this, key, parameter] { run(key, parameter); });
    }

    void run(int32_t key, int32_t parameter)
    {
        Loader loader;
        void* context;
        {
            std::lock_guard lock(mutex_);
            loader = loader_;
            context = context_;
        }
        // A loader that throws or produces nothing ends the load empty.
        struct Release {
            OutputFrameCache& cache;
            int32_t key;
            ~Release()
            {
                std::lock_guard lock(cache.mutex_);
                cache.complete(key, nullptr);
            }
        } release{*this, key};
        try {
            if (loader) loader(context, key, parameter);
        } catch (const std::exception& e) {
            // The waiter sees an empty frame; the writer decides what that means.
            System::Log::error("Plugin::OutputFrameCache::run", "[PreLoadCache] exception.\n%s", e.what());
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::vector<Entry> entries_;
    std::vector<int32_t> pending_;
    std::vector<Waiter*> waiters_;
    bool stopped_ = false;
    int32_t capacity_ = 1;
    uint64_t clock_ = 0;
    Loader loader_ = nullptr;
    void* context_ = nullptr;
    Worker::WorkerThread worker_;
};

}  // namespace Plugin
