#pragma once
// Bands of a picture made on helper threads while the calling thread hands
// each, in order, to the GPU: the caller alone may upload (it holds the
// device), and converting a band costs about twice its upload, so the two
// overlap. The caller converts bands too while none is ready. One picture at
// a time: a second caller meanwhile makes its bands itself.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace Media {

class BandPipeline {
public:
    // A call without ownership: the callable outlives run().
    struct Step {
        void (*call)(void*, uint32_t band, uint8_t* bytes) = nullptr;
        void* self = nullptr;
        void operator()(uint32_t band, uint8_t* bytes) const { call(self, band, bytes); }
        template <class F>
        static Step of(F& f)
        {
            return {[](void* s, uint32_t band, uint8_t* bytes) { (*static_cast<F*>(s))(band, bytes); }, &f};
        }
    };

    // The shared one, with helpers for the cores the process may use.
    static BandPipeline& get();
    explicit BandPipeline(unsigned helpers);
    ~BandPipeline();
    BandPipeline(const BandPipeline&) = delete;
    BandPipeline& operator=(const BandPipeline&) = delete;

    // make(band, bytes) fills bandBytes for each band of count on any thread;
    // use(band, bytes) takes them on the calling thread, band 0 first.
    void run(uint32_t count, size_t bandBytes, Step make, Step use);

private:
    void helperMain();
    uint8_t* slotBytes(uint32_t band) { return &slots_[(band % slotCount_) * bandBytes_]; }

    std::mutex busy_;  // one picture at a time
    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::vector<std::thread> helpers_;
    std::vector<uint8_t> slots_;
    std::vector<int64_t> ready_;  // per slot: the band it holds made, or -1
    uint32_t slotCount_ = 0;
    // The picture in progress, under mutex_.
    bool active_ = false, stop_ = false;
    uint32_t count_ = 0, next_ = 0, used_ = 0;
    size_t bandBytes_ = 0;
    Step make_{};
};

}  // namespace Media
