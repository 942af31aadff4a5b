#include "platform/ui/MessageLoop.h"

#include <glib.h>

#include <atomic>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/ui/MessageQueue.h"
#include "platform/ui/Window.h"

namespace Platform::Ui {

namespace {

struct WaitEntry {
    Os::WaitHandle handle;
    std::shared_ptr<std::function<void()>> callback;
    gpointer tag = nullptr;
};

// One level of runMessageLoop; modal loops nest.
struct Frame {
    bool done = false;
    int exitCode = 0;
    std::exception_ptr error;
};

struct LoopSource {
    GSource base;
};

struct LoopState {
    GSource* source = nullptr;
    gpointer postedTag = nullptr;
    gpointer sentTag = nullptr;
    std::vector<WaitEntry> handles;
    std::vector<Frame*> frames;
    // Set when WM_QUIT or an exception arrives outside any runMessageLoop.
    Frame loose;
    std::atomic<bool> ended{false};
};

LoopState& state()
{
    static LoopState s;
    return s;
}

Frame& currentFrame()
{
    LoopState& s = state();
    return s.frames.empty() ? s.loose : *s.frames.back();
}

bool queueReady()
{
    return Os::takeSignal(postedHandle()) || Os::takeSignal(sentHandle());
}

// One wake-up of MsgWaitForMultipleObjects and what follows it: the lowest
// signalled handle, or else sent messages and the whole posted queue.
void step()
{
    LoopState& s = state();
    try {
        for (size_t i = 0; i < s.handles.size(); ++i) {
            if (!Os::takeSignal(s.handles[i].handle)) continue;
            const auto callback = s.handles[i].callback;  // may remove itself
            if (callback && *callback) (*callback)();
            return;
        }
        Msg msg;
        while (peekMessage(msg, true)) {
            if (msg.message == WmQuit) {
                Frame& f = currentFrame();
                f.done = true;
                f.exitCode = static_cast<int>(msg.wParam);
                return;
            }
            translateMessage(msg);
            dispatchMessage(msg);
            if (currentFrame().done) return;
        }
    } catch (...) {
        Frame& f = currentFrame();
        f.error = std::current_exception();
        f.done = true;
    }
}

gboolean sourcePrepare(GSource*, gint* timeout)
{
    *timeout = -1;
    return queueReady();
}

gboolean sourceCheck(GSource* source)
{
    LoopState& s = state();
    if (s.postedTag && (g_source_query_unix_fd(source, s.postedTag) & G_IO_IN)) return TRUE;
    if (s.sentTag && (g_source_query_unix_fd(source, s.sentTag) & G_IO_IN)) return TRUE;
    for (const auto& h : s.handles)
        if (h.tag && (g_source_query_unix_fd(source, h.tag) & G_IO_IN)) return TRUE;
    return queueReady();
}

gboolean sourceDispatch(GSource*, GSourceFunc, gpointer)
{
    step();
    return G_SOURCE_CONTINUE;
}

GSourceFuncs sourceFuncs = {sourcePrepare, sourceCheck, sourceDispatch, nullptr, nullptr, nullptr};

void ensureSource()
{
    LoopState& s = state();
    if (s.source) return;
    if (!attachUiThread()) throw std::runtime_error("the message loop runs on the UI thread only");
    s.source = g_source_new(&sourceFuncs, sizeof(LoopSource));
    // Modal dialogs run nested loops from inside a dispatch: messages must flow there too.
    g_source_set_can_recurse(s.source, TRUE);
    s.postedTag = g_source_add_unix_fd(s.source, postedHandle().fd, G_IO_IN);
    s.sentTag = g_source_add_unix_fd(s.source, sentHandle().fd, G_IO_IN);
    for (auto& h : s.handles) h.tag = g_source_add_unix_fd(s.source, h.handle.fd, G_IO_IN);
    g_source_attach(s.source, nullptr);
}

}  // namespace

int runMessageLoop()
{
    ensureSource();
    LoopState& s = state();
    Frame frame;
    // A quit or an exception that a nested GLib loop met outside any run of ours.
    if (s.loose.done) std::swap(frame, s.loose);
    s.frames.push_back(&frame);
    s.ended = false;
    struct Pop {
        LoopState& s;
        ~Pop()
        {
            s.frames.pop_back();
            if (s.frames.empty()) s.ended = true;
        }
    } pop{s};
    while (!frame.done) g_main_context_iteration(nullptr, TRUE);
    if (frame.error) std::rethrow_exception(frame.error);
    return frame.exitCode;
}

bool messageLoopEnded()
{
    return state().ended;
}

void resetMessageLoopEnded()
{
    state().ended = false;
}

void addWaitHandle(Os::WaitHandle handle, std::function<void()> callback)
{
    LoopState& s = state();
    auto shared = std::make_shared<std::function<void()>>(std::move(callback));
    for (auto& h : s.handles) {
        if (h.handle == handle) {
            h.handle = handle;
            h.callback = std::move(shared);
            return;
        }
    }
    WaitEntry entry{handle, std::move(shared), nullptr};
    if (s.source && handle.valid()) entry.tag = g_source_add_unix_fd(s.source, handle.fd, G_IO_IN);
    s.handles.push_back(std::move(entry));
}

void removeWaitHandle(Os::WaitHandle handle)
{
    LoopState& s = state();
    for (auto it = s.handles.begin(); it != s.handles.end(); ++it) {
        if (!(it->handle == handle)) continue;
        if (s.source && it->tag) g_source_remove_unix_fd(s.source, it->tag);
        s.handles.erase(it);
        return;
    }
}

size_t waitHandleCount()
{
    return state().handles.size();
}

}  // namespace Platform::Ui
