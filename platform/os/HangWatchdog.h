#pragma once
// Sees a thread's loop stand still: the loop beats (from a timer of its
// own), a thread of the watchdog checks the time since the last beat, and
// once the stall reaches the limit it calls back, on its own thread, once
// per stall. Work known to keep the loop busy for long (a load or save)
// pauses the watch.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace Platform::Os {

class HangWatchdog {
public:
    using Callback = std::function<void()>;

    // Starts watching at once, counting from now.
    HangWatchdog(uint32_t stallMilliseconds, Callback onHang);
    ~HangWatchdog();
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

    // Any thread.
    void beat();
    // Nested pauses count; the end of the last one counts as a beat.
    void pause();
    void resume();

    class Pause {
    public:
        explicit Pause(HangWatchdog* watchdog) : watchdog_(watchdog)
        {
            if (watchdog_) watchdog_->pause();
        }
        ~Pause()
        {
            if (watchdog_) watchdog_->resume();
        }
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        HangWatchdog* watchdog_;
    };

private:
    using Clock = std::chrono::steady_clock;
    void run();

    const std::chrono::milliseconds stall_;
    const Callback onHang_;
    std::mutex mutex_;
    std::condition_variable wake_;
    Clock::time_point lastBeat_;
    int paused_ = 0;
    bool fired_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace Platform::Os
