#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/Clipboard.h"
#include "core/ErrorDialog.h"
#include "core/EventService.h"
#include "core/Singleton.h"
#include "core/WorkerThread.h"
#include "platform/ui/MessageLoop.h"
#include "tests/core/ThreadLog.h"

namespace Render {
enum class RenderTaskType : int32_t { Preview = 1, Playback = 2, SceneAudio = 3 };
}

using Event::EventCommandType;
using Event::EventService;

namespace {

struct CountedException : std::runtime_error {
    static inline int destroyed = 0;
    explicit CountedException(const char* text) : std::runtime_error(text) {}
    ~CountedException() override { ++destroyed; }
};

Platform::Ui::LParam asPayload(void* p)
{
    return reinterpret_cast<Platform::Ui::LParam>(p);
}

// Ends the process if a deadlock keeps the test from finishing.
struct Watchdog {
    std::atomic<bool> done{false};
    std::thread thread;
    Watchdog()
        : thread([this] {
              for (int i = 0; i < 2000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
              if (!done) {
                  std::fprintf(stderr, "deadlock\n");
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        done = true;
        thread.join();
    }
};

}  // namespace

TEST(EventList, RemovingAnOwnerKeepsTheOtherHandlersInOrder)
{
    EventService& events = System::acquireInstance<EventService>();
    struct Release {
        ~Release() { System::releaseInstance<EventService>(); }
    } release;  // after the instances below
    std::vector<std::string> calls;
    Event::EventInstance a, b;  // from the slot
    ASSERT_EQ(a.get(), &events);
    {
        Event::EventInstance gone;
        for (auto* owner : {&a, &gone, &b}) {
            const std::string tag = owner == &a ? "a" : owner == &b ? "b" : "gone";
            owner->add(events.focusObjectChanged, [&, tag](Event::ObjectRef&) { calls.push_back("3" + tag); });
            owner->add(events.currentSceneChanged, [&, tag](int32_t&) { calls.push_back("5" + tag); });
            owner->add(events.objectChanged, [&, tag](Event::ObjectRef&) { calls.push_back("9" + tag); });
        }
    }  // its instance removes its handlers from all three lists
    events.focusObjectChanged.notify(nullptr);
    events.currentSceneChanged.notify(2);
    events.objectChanged.notify(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"3a", "3b", "5a", "5b", "9a", "9b"}));
    for (int i = 0; i < EventService::listCount; ++i)
        EXPECT_EQ(events.list(i).size(), (i == 3 || i == 5 || i == 9) ? 2u : 0u) << i;
}

TEST(EventList, FiringHandlesEmptyListsEmptyHandlersAndChangesDuringTheFiring)
{
    EventService events;
    events.layerChanged.notify();  // empty: nothing happens

    std::vector<int> calls;
    int owner1 = 0, owner2 = 0;
    events.cursorFrameChanged.add(&owner1, [&](int32_t& f) { calls.push_back(f); });
    events.cursorFrameChanged.add(&owner1, nullptr);
    events.cursorFrameChanged.add(&owner2, [&](int32_t&) { calls.push_back(-1); });
    EXPECT_THROW(events.cursorFrameChanged.notify(5), std::bad_function_call);
    EXPECT_EQ(calls, (std::vector<int>{5}));

    // A handler that removes a later entry and adds one: the removed one is
    // skipped, the added one waits for the next firing.
    EventService other;
    calls.clear();
    other.playingChanged.add(&owner1, [&](bool&) {
        calls.push_back(1);
        other.removeEventInstance(&owner2);
        other.playingChanged.add(&owner1, [&](bool&) { calls.push_back(3); });
    });
    other.playingChanged.add(&owner2, [&](bool&) { calls.push_back(2); });
    other.playingChanged.notify(true);
    EXPECT_EQ(calls, (std::vector<int>{1}));
    EXPECT_EQ(other.playingChanged.size(), 2u);
}

TEST(EventCommand, RenderedFramesReachListsSixAndSevenAsPreview)
{
    EventService events;
    std::vector<std::string> calls;
    int owner = 0;
    events.videoRendered.add(&owner, [&](Render::RenderTaskType& t, int32_t& f) {
        calls.push_back("v" + std::to_string(static_cast<int>(t)) + ":" + std::to_string(f));
    });
    events.audioRendered.add(&owner, [&](Render::RenderTaskType& t, int32_t& f) {
        calls.push_back("a" + std::to_string(static_cast<int>(t)) + ":" + std::to_string(f));
    });
    events.waveformLoaded.add(&owner, [&] { calls.push_back("w"); });
    events.processEventCommandMessage(0, 120);
    events.processEventCommandMessage(1, 7);
    events.processEventCommandMessage(2, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"v1:120", "a1:7", "w"}));
}

TEST(EventCommand, RethrowFreesThePayloadAndThrowsAPlainCopy)
{
    EventService events;
    CountedException::destroyed = 0;
    try {
        events.processEventCommandMessage(4, asPayload(new CountedException("x")));
        FAIL();
    } catch (const CountedException&) {
        FAIL() << "the copy must be a plain exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "x");
    }
    EXPECT_EQ(CountedException::destroyed, 1);
}

TEST(EventCommand, ShowExceptionAndShowErrorShowTheirBoxesAndGoOn)
{
    ThreadLog log;
    EventService events;
    std::vector<std::string> boxes;
    std::vector<std::wstring> errors;
    System::ErrorDialog::setBoxHandler(
        [&](const std::string& text, const char* caption) { boxes.push_back(std::string(caption) + "|" + text); });
    System::ErrorDialog::setErrorHandler([&](const std::wstring& text) { errors.push_back(text); });
    CountedException::destroyed = 0;
    events.processEventCommandMessage(5, asPayload(new CountedException("x")));
    events.processEventCommandMessage(6, asPayload(new std::wstring(L"保存できません")));
    System::ErrorDialog::setBoxHandler(nullptr);
    System::ErrorDialog::setErrorHandler(nullptr);
    EXPECT_EQ(CountedException::destroyed, 1);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Toriva Kelmat2 [2.0beta18] : Application Exception|x"}));
    EXPECT_EQ(errors, (std::vector<std::wstring>{L"保存できません"}));
    EXPECT_TRUE(log.contains("ERROR", "Dialog::showException", "show exception dialog.\nx"));
}

TEST(EventCommand, UnknownCommandWarnsAndLeavesThePayloadAlone)
{
    ThreadLog log;
    EventService events;
    CountedException onStack("kept");
    CountedException::destroyed = 0;
    events.processEventCommandMessage(10, asPayload(&onStack));
    events.processEventCommandMessage(static_cast<Platform::Ui::WParam>(-1), 0);
    EXPECT_EQ(CountedException::destroyed, 0);
    EXPECT_EQ(log.count("WARN"), 2u);
    EXPECT_TRUE(log.contains("WARN", "Event::EventService::processEventCommandMessage", "unknown EventCommandType."));
    // Registered subsystem handlers and the empty default for the others.
    std::vector<Platform::Ui::LParam> seen;
    events.setCommandHandler(EventCommandType::OutputFileEnd, [&](Platform::Ui::LParam p) { seen.push_back(p); });
    events.processEventCommandMessage(9, 0);
    events.processEventCommandMessage(7, 0);
    events.processEventCommandMessage(3, 0);
    EXPECT_EQ(seen, (std::vector<Platform::Ui::LParam>{0}));
    EXPECT_EQ(log.count("WARN"), 2u);
}

TEST(EventCommand, PostedCommandsArriveOnTheUiThreadInOrder)
{
    EventService events;
    events.createCommandWindow();
    const auto ui = std::this_thread::get_id();
    std::vector<int32_t> frames;
    bool onUi = true;
    int owner = 0;
    events.videoRendered.add(&owner, [&](Render::RenderTaskType&, int32_t& f) {
        frames.push_back(f);
        onUi = onUi && std::this_thread::get_id() == ui;
        if (f == 99) Platform::Ui::postQuitMessage(0);
    });
    Worker::WorkerThread worker("RenderVideoWorker");
    for (int32_t i = 0; i < 100; ++i)
        worker.post(1, [i] { Event::postEventCommand(EventCommandType::VideoRendered, i); });
    Platform::Ui::runMessageLoop();
    ASSERT_EQ(frames.size(), 100u);
    for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(frames[i], i);
    EXPECT_TRUE(onUi);
}

TEST(EventCommand, SentCommandsAreServedWhileTheUiThreadFlushesOrStopsTheSender)
{
    Watchdog watchdog;
    EventService events;
    events.createCommandWindow();
    std::vector<std::string> served;
    events.setCommandHandler(EventCommandType::SetClipboardImage, [&](Platform::Ui::LParam p) {
        served.push_back("image " + std::to_string(reinterpret_cast<const System::Clipboard::ImageSource*>(p)->width));
    });
    events.setCommandHandler(EventCommandType::EditSection, [&](Platform::Ui::LParam) { served.push_back("edit"); });
    Worker::WorkerThread worker("RenderVideoWorker");
    bool sent = false;
    worker.post(0, [&] {
        System::Clipboard::ImageSource image;  // lives on the sender's stack
        image.width = 64;
        sent = Event::sendEventCommand(EventCommandType::SetClipboardImage,
                                       reinterpret_cast<Platform::Ui::LParam>(&image));
    });
    worker.flush();  // the UI thread waits on the worker that waits on it
    EXPECT_TRUE(sent);
    Sync::Event entered;
    worker.post(0, [&] {
        entered.set();
        Event::sendEventCommand(EventCommandType::EditSection, 0);
    });
    entered.wait();
    worker.stop();  // joins the worker while it waits on this thread
    EXPECT_EQ(served, (std::vector<std::string>{"image 64", "edit"}));
}

TEST(EventCommand, WithoutACommandWindowNothingIsPosted)
{
    {
        EventService events;
        events.createCommandWindow();
        EXPECT_NE(Event::commandWindow(), 0u);
    }
    EXPECT_EQ(Event::commandWindow(), 0u);
    EXPECT_FALSE(Event::postEventCommand(EventCommandType::WaveformReady, 0));
    EXPECT_FALSE(Event::sendEventCommand(EventCommandType::EditSection, 0));
}
