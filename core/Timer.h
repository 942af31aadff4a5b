#pragma once
// A timer of the UI thread that calls a stored callback from the message loop.
#include <cstdint>
#include <functional>

namespace System {

class Timer {
public:
    using Callback = std::function<void()>;

    Timer() = default;
    // Clears the timer; a failure there is logged by its builder and dropped.
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Starts the timer, or restarts it with the new period when it runs (the
    // id stays), and stores the callback under its id. UI thread only.
    void set(uint32_t milliseconds, Callback callback);
    void clear();
    uintptr_t id() const { return id_; }

    // The common timer procedure: calls the callback stored under the id.
    static void timerProc(uintptr_t window, uint32_t message, uintptr_t id, uint32_t time);

private:
    uintptr_t id_ = 0;
};

}  // namespace System
