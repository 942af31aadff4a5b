#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "edit/LayerEntry.h"
#include "tests/edit/ServiceFixture.h"

using namespace Edit;

class ScopeTest : public EditTest::ServiceFixture {
protected:
    // Whether a reader could take the lock now.
    bool lockFree()
    {
        if (!edit->getLock().tryLockShared()) return false;
        edit->getLock().unlockShared();
        return true;
    }
};

TEST_F(ScopeTest, ClosingRefreshesAndFiresInOrderAfterTheLockIsFree)
{
    std::vector<std::string> calls;
    const auto note = [&](const char* name) { calls.push_back(std::string(name) + (lockFree() ? "" : " LOCKED")); };
    edit->hooks.stopPlayer = [&] { note("stop"); };
    edit->hooks.refreshPanels = [&](UpdateSection& s) { note(s.rebuildSettingPanel ? "rebuild" : "panels"); };
    std::shared_ptr<Object> target;
    events.objectChanged.add(this, [&](Event::ObjectRef& o) {
        note("object");
        EXPECT_EQ(o, target);
    });
    events.layerChanged.add(this, [&] { note("layer"); });
    events.currentSceneChanged.add(this, [&](int32_t id) {
        note("scene");
        EXPECT_EQ(id, 3);
    });
    events.focusObjectChanged.add(this, [&](Event::ObjectRef&) { note("focus"); });
    events.cursorFrameChanged.add(this, [&](int32_t frame) {
        note("frame");
        EXPECT_EQ(frame, 42);
    });
    {
        UpdateSection s(*edit);
        EXPECT_FALSE(lockFree());
        target = scene().createObject(0, 0, 10);
        scene().cursorFrame = 42;
        s.targetObject = target;
        s.sceneId = 3;
        s.updateLayers = s.rebuildSettingPanel = true;
        s.notifyFrameChanged = s.notifyFocusChanged = s.notifySceneChanged = true;
        s.notifyLayerChanged = s.notifyObjectChanged = true;
        // Handlers registered under the scope go with it.
        events.objectChanged.add(&s, [](Event::ObjectRef&) {});
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "rebuild", "object", "layer", "scene", "focus", "frame"}));
    EXPECT_EQ(events.objectChanged.size(), 1u);

    // A scope that sets nothing fires nothing.
    calls.clear();
    {
        UpdateSection s(*edit);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "panels"}));
    events.removeEventInstance(this);
}

TEST_F(ScopeTest, RemovingTheFocusObjectClearsItAndTellsListThree)
{
    int told = 0;
    events.focusObjectChanged.add(this, [&](Event::ObjectRef& o) {
        ++told;
        EXPECT_EQ(o, nullptr);
    });
    auto o = scene().createObject(0, 0, 10);
    scene().focusObject = o;
    {
        UpdateSection s(*edit);
        scene().detachObject(*o);
        s.updateLayers = true;
    }
    EXPECT_EQ(told, 1);
    EXPECT_EQ(scene().focusObject, nullptr);
    events.removeEventInstance(this);
}

TEST_F(ScopeTest, AChangeThatThrowsStillCommitsAndReleases)
{
    auto o = scene().createObject(0, 0, 10);
    EXPECT_THROW(
        {
            UpdateSection s(*edit);
            s.openUndoStep();
            undo->pushObjectUpdate(o);
            o->start = 5;
            throw std::runtime_error("broken");
        },
        std::runtime_error);
    EXPECT_TRUE(lockFree());
    EXPECT_EQ(scene().undoHistory.steps.size(), 1u);

    // An empty handler is an error of the closing, raised once the lock is free.
    events.layerChanged.add(this, nullptr);
    EXPECT_THROW(
        {
            UpdateSection s(*edit);
            s.notifyLayerChanged = true;
        },
        std::bad_function_call);
    EXPECT_TRUE(lockFree());
    events.removeEventInstance(this);
}

TEST_F(ScopeTest, ARenderHoldingTheSharedLockDelaysAnEdit)
{
    std::atomic<int> sequence{0};
    std::atomic<bool> held{false};
    int readerDone = 0;
    std::thread render([&] {
        ReadSection r(*edit);
        held = true;
        // Give the edit time to arrive and wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        readerDone = ++sequence;
    });
    while (!held) std::this_thread::yield();
    int editStarted;
    {
        UpdateSection s(*edit);
        editStarted = ++sequence;
    }
    render.join();
    EXPECT_LT(readerDone, editStarted);
}

TEST_F(ScopeTest, ARenderNeverSeesHalfAnEdit)
{
    constexpr int objectCount = 20;
    std::vector<std::shared_ptr<Object>> objects;
    {
        UpdateSection s(*edit);
        for (int i = 0; i < objectCount; ++i) objects.push_back(scene().createObject(i % 4, 100 * i, 100 * i + 50));
        s.updateLayers = true;
    }
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::thread render([&] {
        while (!done || reads == 0) {
            ReadSection r(*edit);
            size_t count = 0;
            for (int32_t l = 0; l < r.scene->layerCount(); ++l) {
                const LayerEntry& entry = r.scene->getLayer(l);
                if (entry.needsSort || entry.needsPurge) ++torn;
                for (size_t i = 0; i < entry.objects.size(); ++i) {
                    const auto& o = entry.objects[i];
                    if (o->layer != l || o->end - o->start != 50) ++torn;
                    if (i > 0 && entry.objects[i - 1]->start > o->start) ++torn;
                }
                count += entry.objects.size();
            }
            if (count != objectCount) ++torn;
            ++reads;
        }
    });
    for (int round = 0; round < 500; ++round) {
        UpdateSection s(*edit);
        const auto& o = objects[round % objectCount];
        // Halfway the object is in two lists and one frame too long.
        scene().moveObjectToLayer(o, (o->layer + 1) % 4);
        o->end += 1;
        std::this_thread::yield();
        o->end -= 1;
        s.updateLayers = true;
    }
    done = true;
    render.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
}
