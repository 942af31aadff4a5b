#include "platform/ui/MessageQueue.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/Clock.h"
#include "platform/os/Error.h"

namespace Platform::Ui {

namespace {

struct SentMessage {
    Msg msg;
    LResult result = 0;
    bool done = false;
};

// The posted messages in order, in room that is kept: a queue that fills
// and empties message by message allocates nothing once it held its most.
class PostedList {
public:
    using iterator = std::vector<Msg>::iterator;
    iterator begin() { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
    iterator end() { return items_.end(); }
    bool empty() const { return head_ == items_.size(); }
    void push_back(const Msg& m)
    {
        // The taken front's room is used again before the list grows.
        if (head_ > 0 && items_.size() == items_.capacity()) {
            items_.erase(items_.begin(), begin());
            head_ = 0;
        }
        items_.push_back(m);
    }
    void push_front(const Msg& m)
    {
        if (head_ > 0)
            items_[--head_] = m;
        else
            items_.insert(items_.begin(), m);
    }
    iterator erase(iterator it)
    {
        if (it != begin()) return items_.erase(it);
        if (++head_ == items_.size()) {
            items_.clear();
            head_ = 0;
        }
        return begin();
    }

private:
    std::vector<Msg> items_;
    size_t head_ = 0;
};

struct Queue {
    std::mutex mutex;
    std::condition_variable replied;
    bool attached = false;
    std::thread::id uiThread;
    PostedList posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool quit = false;
    int exitCode = 0;
    Os::EventObject postedEvent;
    Os::EventObject sentEvent;
    std::map<Hwnd, std::shared_ptr<WindowProc>> windows;
    Hwnd nextWindow = 0x10000;

    bool postedSignalled = false;
    bool sentSignalled = false;

    // Under the mutex: the two wake events follow what is queued, touched
    // only when that changes.
    void updateEvents()
    {
        const bool postedWaiting = !posted.empty() || quit;
        if (postedWaiting != postedSignalled) {
            postedSignalled = postedWaiting;
            postedWaiting ? postedEvent.set() : postedEvent.reset();
        }
        const bool sentWaiting = !sent.empty();
        if (sentWaiting != sentSignalled) {
            sentSignalled = sentWaiting;
            sentWaiting ? sentEvent.set() : sentEvent.reset();
        }
    }

    std::shared_ptr<WindowProc> findWindow(Hwnd hwnd)
    {
        const auto it = windows.find(hwnd);
        return it == windows.end() ? nullptr : it->second;
    }
};

// Lives until the process ends: workers may still post while statics go.
Queue& queue()
{
    static Queue* q = new Queue;
    return *q;
}

QueueHooks hooks;

bool passes(const Msg& m, Hwnd hwnd, uint32_t first, uint32_t last)
{
    if (hwnd != 0 && m.hwnd != hwnd) return false;
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

LResult callWindow(const std::shared_ptr<WindowProc>& proc, const Msg& msg)
{
    return proc && *proc ? (*proc)(msg.hwnd, msg.message, msg.wParam, msg.lParam) : 0;
}

}  // namespace

uint32_t messageTime()
{
    return static_cast<uint32_t>(Os::tickCount());
}

bool attachUiThread()
{
    Queue& q = queue();
    {
        std::lock_guard lock(q.mutex);
        if (q.attached) {
            if (q.uiThread == std::this_thread::get_id()) return true;
            Os::setLastError(Os::ErrorInvalidThreadId);
            return false;
        }
        if (!q.postedEvent.create() || !q.sentEvent.create()) return false;
        q.attached = true;
        q.uiThread = std::this_thread::get_id();
        q.updateEvents();
    }
    Os::setThreadWaitService(q.sentEvent.handle().fd, [] { serveSentMessages(); });
    return true;
}

bool isUiThread()
{
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    return q.attached && q.uiThread == std::this_thread::get_id();
}

Hwnd createMessageWindow(WindowProc proc)
{
    // Windows belong to the UI thread: the first one makes its thread that.
    if (!attachUiThread()) return 0;
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    const Hwnd hwnd = q.nextWindow++;
    q.windows[hwnd] = std::make_shared<WindowProc>(std::move(proc));
    return hwnd;
}

bool destroyWindow(Hwnd hwnd)
{
    Queue& q = queue();
    if (!isWindow(hwnd)) {
        Os::setLastError(Os::ErrorInvalidWindowHandle);
        return false;
    }
    if (hooks.destroying) hooks.destroying(hwnd);
    std::lock_guard lock(q.mutex);
    if (q.windows.erase(hwnd) == 0) {
        Os::setLastError(Os::ErrorInvalidWindowHandle);
        return false;
    }
    return true;
}

void setQueueHooks(const QueueHooks& h)
{
    hooks = h;
}

bool isWindow(Hwnd hwnd)
{
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    return q.windows.count(hwnd) != 0;
}

bool postMessage(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam)
{
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    if (!q.attached) {
        Os::setLastError(Os::ErrorInvalidThreadId);
        return false;
    }
    if (hwnd != 0 && q.windows.count(hwnd) == 0) {
        Os::setLastError(Os::ErrorInvalidWindowHandle);
        return false;
    }
    q.posted.push_back({hwnd, message, wParam, lParam, messageTime()});
    q.updateEvents();
    return true;
}

bool postMessageNext(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam)
{
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    if (!q.attached || q.uiThread != std::this_thread::get_id()) {
        Os::setLastError(Os::ErrorInvalidThreadId);
        return false;
    }
    if (hwnd != 0 && q.windows.count(hwnd) == 0) {
        Os::setLastError(Os::ErrorInvalidWindowHandle);
        return false;
    }
    q.posted.push_front({hwnd, message, wParam, lParam, messageTime()});
    q.updateEvents();
    return true;
}

bool postTimerMessage(uintptr_t id, TimerProc proc)
{
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    if (!q.attached) {
        Os::setLastError(Os::ErrorInvalidThreadId);
        return false;
    }
    for (const Msg& m : q.posted)
        if (m.hwnd == 0 && m.message == WmTimer && m.wParam == id) return true;
    q.posted.push_back({0, WmTimer, id, reinterpret_cast<LParam>(proc), messageTime()});
    q.updateEvents();
    return true;
}

LResult sendMessage(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam)
{
    Queue& q = queue();
    const Msg msg{hwnd, message, wParam, lParam, messageTime()};
    std::unique_lock lock(q.mutex);
    const auto proc = q.findWindow(hwnd);
    if (!proc) {
        Os::setLastError(Os::ErrorInvalidWindowHandle);
        return 0;
    }
    if (!q.attached) {
        Os::setLastError(Os::ErrorInvalidThreadId);
        return 0;
    }
    if (q.uiThread == std::this_thread::get_id()) {
        lock.unlock();
        return callWindow(proc, msg);
    }
    auto item = std::make_shared<SentMessage>();
    item->msg = msg;
    q.sent.push_back(item);
    q.updateEvents();
    q.replied.wait(lock, [&] { return item->done; });
    return item->result;
}

bool serveSentMessages()
{
    Queue& q = queue();
    bool any = false;
    while (true) {
        std::shared_ptr<SentMessage> item;
        std::shared_ptr<WindowProc> proc;
        {
            std::lock_guard lock(q.mutex);
            if (q.sent.empty() || q.uiThread != std::this_thread::get_id()) return any;
            item = std::move(q.sent.front());
            q.sent.pop_front();
            q.updateEvents();
            proc = q.findWindow(item->msg.hwnd);
        }
        any = true;
        LResult result = 0;
        // The sender is answered whatever the procedure does, also when it throws.
        struct Reply {
            Queue& q;
            SentMessage& item;
            LResult& result;
            ~Reply()
            {
                std::lock_guard lock(q.mutex);
                item.result = result;
                item.done = true;
                q.replied.notify_all();
            }
        } reply{q, *item, result};
        result = callWindow(proc, item->msg);
    }
}

void postQuitMessage(int exitCode)
{
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    q.quit = true;
    q.exitCode = exitCode;
    q.updateEvents();
}

bool peekMessage(Msg& msg, bool remove)
{
    return peekMessage(msg, 0, 0, 0, remove);
}

bool peekMessage(Msg& msg, Hwnd hwnd, uint32_t first, uint32_t last, bool remove)
{
    serveSentMessages();
    if (hooks.pump && isUiThread()) hooks.pump();
    Queue& q = queue();
    bool found = false;
    {
        std::lock_guard lock(q.mutex);
        if (!q.attached || q.uiThread != std::this_thread::get_id()) return false;
        for (auto it = q.posted.begin(); it != q.posted.end();) {
            // A message for a window destroyed since it was posted is dropped.
            if (it->hwnd != 0 && q.windows.count(it->hwnd) == 0) {
                it = q.posted.erase(it);
                continue;
            }
            if (!passes(*it, hwnd, first, last)) {
                ++it;
                continue;
            }
            msg = *it;
            if (remove) q.posted.erase(it);
            found = true;
            break;
        }
        if (!found && q.quit) {
            msg = {0, WmQuit, static_cast<WParam>(q.exitCode), 0, messageTime()};
            if (remove) q.quit = false;
            found = true;
        }
        q.updateEvents();
    }
    if (found && remove && hooks.retrieved) hooks.retrieved(msg);
    return found;
}

LResult dispatchMessage(const Msg& msg)
{
    if (msg.message == WmTimer && msg.lParam != 0) {
        reinterpret_cast<TimerProc>(msg.lParam)(msg.hwnd, msg.message, msg.wParam, msg.time);
        return 0;
    }
    if (msg.hwnd == 0) return 0;
    std::shared_ptr<WindowProc> proc;
    {
        Queue& q = queue();
        std::lock_guard lock(q.mutex);
        proc = q.findWindow(msg.hwnd);
    }
    return callWindow(proc, msg);
}

Os::WaitHandle postedHandle()
{
    return queue().postedEvent.handle();
}

Os::WaitHandle sentHandle()
{
    return queue().sentEvent.handle();
}

}  // namespace Platform::Ui
