#pragma once
// The UI thread's message queue in the shape of Win32's: messages of
// (window, message, wParam, lParam, time) with the Windows message numbers,
// window procedures, posted and sent messages and the quit message. Only the
// UI thread has a queue; every other thread posts or sends to it.
#include <cstdint>
#include <functional>

#include "platform/os/Wait.h"

namespace Platform::Ui {

using Hwnd = uintptr_t;  // 0: no window
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

enum : uint32_t {
    WmNull = 0x0000,
    WmQuit = 0x0012,
    WmTimer = 0x0113,
    WmUser = 0x0400,
};

struct Msg {
    Hwnd hwnd = 0;
    uint32_t message = WmNull;
    WParam wParam = 0;
    LParam lParam = 0;
    uint32_t time = 0;
};

using WindowProc = std::function<LResult(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam)>;
// A WM_TIMER whose lParam is a timer procedure is dispatched to it.
using TimerProc = void (*)(Hwnd hwnd, uint32_t message, uintptr_t id, uint32_t time);

// Makes the calling thread the UI thread. True on that thread (again and
// again), false with error 1444 on any other once one is chosen.
bool attachUiThread();
bool isUiThread();

// A window without a screen presence that only receives messages (the
// target of the event commands until real windows exist). Attaches the UI
// thread; 0 with error 1444 on another thread.
Hwnd createMessageWindow(WindowProc proc);
// Messages still queued for a destroyed window are dropped; senders waiting
// on it get 0.
bool destroyWindow(Hwnd hwnd);
bool isWindow(Hwnd hwnd);

// From any thread; returns at once. Window 0 posts to the UI thread itself.
// False with the last error set: 1400 for a window that does not exist, 1444
// while there is no UI thread.
bool postMessage(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam);
// UI thread: ahead of everything queued (the character of the key message
// just retrieved).
bool postMessageNext(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam);
// On the UI thread calls the window procedure at once; from another thread
// queues the message and waits until the UI thread has run it. The UI thread
// serves sent messages in its loop and in every wait it makes, so a sender
// is served even while the UI thread waits for the sender itself.
LResult sendMessage(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam);
// Posts WM_TIMER for a timer of the UI thread unless one of that timer
// still waits in the queue.
bool postTimerMessage(uintptr_t id, TimerProc proc);
// WM_QUIT comes once the posted messages before it are retrieved.
void postQuitMessage(int exitCode);

// UI thread: serves sent messages, then takes the next posted message (or
// WM_QUIT). False when nothing is queued.
bool peekMessage(Msg& msg, bool remove);
// Only messages of the window (0: any, thread messages included) whose number
// lies in first..last (both 0: any); WM_QUIT passes every filter.
bool peekMessage(Msg& msg, Hwnd hwnd, uint32_t first, uint32_t last, bool remove);

// The window layer's part of retrieval: pump moves every pending windowing
// event into the queue before a message is taken; retrieved sees each
// message as it leaves the queue; destroying runs before a window goes.
struct QueueHooks {
    void (*pump)() = nullptr;
    void (*retrieved)(const Msg& msg) = nullptr;
    void (*destroying)(Hwnd hwnd) = nullptr;
};
void setQueueHooks(const QueueHooks& hooks);
LResult dispatchMessage(const Msg& msg);
// Runs the messages other threads sent and wait on; true when any ran.
bool serveSentMessages();

// Readable while posted messages or a quit wait (posted) and while sent
// messages wait (sent); the loop watches both.
Os::WaitHandle postedHandle();
Os::WaitHandle sentHandle();

// Milliseconds of the monotonic clock, cut to 32 bits, as message times are.
uint32_t messageTime();

}  // namespace Platform::Ui
