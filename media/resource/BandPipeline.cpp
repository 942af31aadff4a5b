#include "media/resource/BandPipeline.h"

#include <algorithm>

#include "platform/os/Thread.h"

namespace Media {

BandPipeline& BandPipeline::get()
{
    // Three helpers convert faster than the caller uploads. On two cores or
    // fewer the other threads of a frame already fill them: helpers only add
    // hand-overs.
    static BandPipeline pipeline([] {
        const unsigned cores = Platform::Os::usableProcessors();
        return cores >= 6 ? 3u : cores >= 3 ? cores - 2 : 0u;
    }());
    return pipeline;
}

BandPipeline::BandPipeline(unsigned helpers)
{
    slotCount_ = 2 * (helpers + 1);
    ready_.assign(slotCount_, -1);
    for (unsigned i = 0; i < helpers; ++i) helpers_.emplace_back([this] { helperMain(); });
}

BandPipeline::~BandPipeline()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (auto& t : helpers_) t.join();
}

void BandPipeline::helperMain()
{
    Platform::Os::setCurrentThreadName("BandPipeline");
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stop_ || (active_ && next_ < count_ && next_ < used_ + slotCount_); });
        if (stop_) return;
        const uint32_t band = next_++;
        uint8_t* bytes = slotBytes(band);
        const Step make = make_;
        lock.unlock();
        make(band, bytes);
        lock.lock();
        ready_[band % slotCount_] = band;
        done_.notify_one();
    }
}

void BandPipeline::run(uint32_t count, size_t bandBytes, Step make, Step use)
{
    std::unique_lock busy(busy_, std::try_to_lock);
    if (!busy.owns_lock() || helpers_.empty()) {
        // Grows once per thread and size; never per picture.
        thread_local std::vector<uint8_t> own;
        if (own.size() < bandBytes) own.resize(bandBytes);
        for (uint32_t band = 0; band < count; ++band) {
            make(band, own.data());
            use(band, own.data());
        }
        return;
    }
    std::unique_lock lock(mutex_);
    if (slots_.size() < bandBytes * slotCount_) slots_.resize(bandBytes * slotCount_);
    std::fill(ready_.begin(), ready_.end(), -1);
    count_ = count, next_ = 0, used_ = 0, bandBytes_ = bandBytes, make_ = make, active_ = true;
    work_.notify_all();
    while (used_ < count) {
        const uint32_t band = used_;
        if (ready_[band % slotCount_] == band) {
            lock.unlock();
            use(band, slotBytes(band));
            lock.lock();
            ready_[band % slotCount_] = -1;
            ++used_;
            work_.notify_one();
        } else if (next_ < count && next_ < used_ + slotCount_) {
            const uint32_t mine = next_++;
            lock.unlock();
            make(mine, slotBytes(mine));
            lock.lock();
            ready_[mine % slotCount_] = mine;
        } else {
            done_.wait(lock);
        }
    }
    // Every band was made, so no helper still holds one.
    active_ = false;
}

}  // namespace Media
