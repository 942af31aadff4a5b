#pragma once
// The UI thread's notification hub: eighteen numbered handler lists, and the
// dispatcher of the event commands by which other threads hand work to the
// UI thread (WM_USER to the command window: first parameter the command,
// second the payload). Lists are used on the UI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/MessageQueue.h"

namespace Edit {
class Object;
}
namespace Render {
// Defined by the render subsystem with this underlying type.
enum class RenderTaskType : int32_t;
}  // namespace Render

namespace Event {

enum class EventCommandType : int32_t {
    VideoRendered = 0,
    AudioRendered = 1,
    WaveformReady = 2,
    EditSection = 3,
    Rethrow = 4,
    ShowException = 5,
    ShowError = 6,
    RefreshWindows = 7,
    SetClipboardImage = 8,
    OutputFileEnd = 9,
};

class EventListBase {
public:
    virtual ~EventListBase() = default;
    virtual void removeOwner(const void* owner) = 0;
    virtual size_t size() const = 0;
};

// Entries are {owner key, handler}, called in the order they were added. A
// handler may add to or remove from the list it is fired from: the firing
// covers the entries present when it began and skips those removed since.
template <class... Args>
class EventList final : public EventListBase {
public:
    using Handler = std::function<void(Args&...)>;

    void add(const void* owner, Handler handler)
    {
        entries_.push_back({owner, std::make_shared<Handler>(std::move(handler))});
    }

    // An empty handler raises std::bad_function_call at its entry; the
    // handlers after it are not called. Handler exceptions pass unchanged.
    void notify(Args... args)
    {
        Firing firing{*this};
        const size_t n = entries_.size();
        for (size_t i = 0; i < n; ++i) {
            const std::shared_ptr<Handler> handler = entries_[i].handler;
            if (!handler) continue;  // removed while firing
            (*handler)(args...);
        }
    }

    void removeOwner(const void* owner) override
    {
        for (auto& e : entries_)
            if (e.owner == owner) e.handler.reset();
        if (firing_ == 0) compact();
    }

    size_t size() const override
    {
        size_t n = 0;
        for (const auto& e : entries_) n += e.handler != nullptr;
        return n;
    }

private:
    struct Entry {
        const void* owner;
        std::shared_ptr<Handler> handler;
    };
    struct Firing {
        EventList& list;
        explicit Firing(EventList& l) : list(l) { ++list.firing_; }
        ~Firing()
        {
            if (--list.firing_ == 0) list.compact();
        }
    };

    void compact()
    {
        std::erase_if(entries_, [](const Entry& e) { return !e.handler; });
    }

    std::vector<Entry> entries_;
    int firing_ = 0;
};

using ObjectRef = std::shared_ptr<Edit::Object>;

class EventService {
public:
    EventService();
    ~EventService();
    EventService(const EventService&) = delete;
    EventService& operator=(const EventService&) = delete;

    EventList<int32_t> cursorFrameChanged;                     // 0: frame
    EventList<int32_t, int32_t> visibleRangeChanged;           // 1: first frame, frame count
    EventList<int32_t, int32_t> selectedRangeChanged;          // 2: start, end (-1 = not set)
    EventList<ObjectRef> focusObjectChanged;                   // 3: object
    EventList<int32_t> settingSectionChanged;                  // 4: section index
    EventList<int32_t> currentSceneChanged;                    // 5: scene id
    EventList<Render::RenderTaskType, int32_t> videoRendered;  // 6: type, frame
    EventList<Render::RenderTaskType, int32_t> audioRendered;  // 7: type, frame
    EventList<> waveformLoaded;                                // 8
    EventList<ObjectRef> objectChanged;                        // 9: object, empty for any or all
    EventList<> layerChanged;                                  // 10
    EventList<> selectionChanged;                              // 11
    EventList<> bookmarkChanged;                               // 12
    EventList<bool> playingChanged;                            // 13: playing
    EventList<> applicationBegin;                              // 14
    EventList<> applicationEnd;                                // 15
    EventList<> projectLoaded;                                 // 16
    EventList<> projectSaving;                                 // 17

    static constexpr int listCount = 18;
    EventListBase& list(int index) { return *lists_[index]; }

    void removeEventInstance(const void* owner);

    // The dispatcher of WM_USER on the command window.
    void processEventCommandMessage(Platform::Ui::WParam command, Platform::Ui::LParam payload);

    // Commands 3, 7, 8 and 9 call what their subsystems register here
    // (command 8 defaults to System::Clipboard::setImage with the payload as
    // a System::Clipboard::ImageSource); without a handler 3, 7 and 9 do nothing.
    using CommandHandler = std::function<void(Platform::Ui::LParam payload)>;
    void setCommandHandler(EventCommandType command, CommandHandler handler);

    // A message-only window whose WM_USER comes here, made the command window
    // until the service goes (the main window takes over once it exists).
    Platform::Ui::Hwnd createCommandWindow();

private:
    EventListBase* lists_[listCount];
    CommandHandler commandHandlers_[10];
    Platform::Ui::Hwnd commandWindow_ = 0;
};

// The subscriber's member: its address is the owner key of the handlers its
// owner registers, and destroying it removes them all.
class EventInstance {
public:
    // The service in its singleton slot when the owner is constructed.
    EventInstance();
    explicit EventInstance(EventService* service) : service_(service) {}
    ~EventInstance();
    EventInstance(const EventInstance&) = delete;
    EventInstance& operator=(const EventInstance&) = delete;

    EventService* get() const { return service_; }
    EventService* operator->() const { return service_; }
    template <class... Args, class F>
    void add(EventList<Args...>& list, F&& handler)
    {
        list.add(this, std::forward<F>(handler));
    }

private:
    EventService* service_;
};

// The window event commands go to (the main window); set by its owner.
void setCommandWindow(Platform::Ui::Hwnd hwnd);
Platform::Ui::Hwnd commandWindow();

// Posts a command and returns at once; a payload the poster allocated is the
// dispatcher's to free from then on. False (the payload stays the poster's)
// when there is no command window to take it.
bool postEventCommand(EventCommandType command, Platform::Ui::LParam payload);
// Runs the command on the UI thread and waits for it (its payload may live
// on the sender's stack). False when there is no command window.
bool sendEventCommand(EventCommandType command, Platform::Ui::LParam payload);

}  // namespace Event
