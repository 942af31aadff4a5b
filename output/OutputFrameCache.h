#pragma once
// The read-ahead of an export: a pre-load cache of rendered frames (or of
// their audio) keyed by frame number, with its own "PreLoadCache" worker,
// no bound on its queue, and a capacity counted in entries (each entry
// weighs one unit of the cache's budget). A load posts a render request and
// waits for it; the render callback stores the result, which also hands it
// to whoever waits for that frame.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>

#include "core/Log.h"
#include "render/PreLoadCache.h"

namespace Plugin {

template <class Value>
class OutputFrameCache {
public:
    using ValuePtr = std::shared_ptr<Value>;
    // Runs on the worker for a frame; stores the result itself (or not, when
    // nothing was produced). The parameter is the caller's (a pixel format).
    using Loader = void (*)(void* context, int32_t key, int32_t parameter);

    OutputFrameCache() = default;
    OutputFrameCache(const OutputFrameCache&) = delete;
    OutputFrameCache& operator=(const OutputFrameCache&) = delete;

    // The loader; set once, before the first read.
    void setLoader(Loader loader, void* context)
    {
        loader_ = loader;
        context_ = context;
    }

    // Queues the frame's load unless it is cached or already pending.
    void preLoad(int32_t key, int32_t parameter) { cache_.preLoad(key, loaderFor(parameter)); }
    // The cached frame, else the pending or a newly queued load waited for;
    // empty when the load produced nothing.
    ValuePtr get(int32_t key, int32_t parameter) { return cache_.get(key, loaderFor(parameter)); }
    // Caches a produced frame (replacing an older entry of the key), evicts
    // beyond the capacity and completes the frame's pending load.
    void store(int32_t key, ValuePtr value) { cache_.store(key, std::move(value), entryWeight); }
    // Every queued load runs, then every entry goes.
    void clear() { cache_.clear(); }
    // At least one entry.
    void setCapacity(int32_t entries) { cache_.setCacheSize(std::max<int32_t>(entries, 1)); }

    size_t size() const { return cache_.entryCount(); }
    bool contains(int32_t key) const
    {
        const auto keys = cache_.keys();
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }
    Worker::WorkerThread& worker() { return cache_.worker(); }
    // Drops the queued loads and releases every waiter with empty; later
    // reads return at once.
    void stop() { cache_.stop(); }

private:
    // The budget is in megabytes: an entry weighs one.
    static constexpr uint64_t entryWeight = uint64_t{1} << 20;

    // Small enough to be held inside the function object: no allocation per read.
    typename System::PreLoadCache<int32_t, Value>::Loader loaderFor(int32_t parameter)
    {
        return [this, parameter](const int32_t& key) {
            if (!loader_) return;
            try {
                loader_(context_, key, parameter);
            } catch (const std::exception& e) {
                // The waiter sees an empty frame; the writer decides what that means.
                System::Log::error("Plugin::OutputFrameCache::load", "[PreLoadCache] exception.\n%s", e.what());
                throw;
            }
        };
    }

    Loader loader_ = nullptr;
    void* context_ = nullptr;
    System::PreLoadCache<int32_t, Value> cache_{1, 0};
};

}  // namespace Plugin
