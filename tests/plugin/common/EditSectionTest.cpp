// Edit callbacks: one edit scope and one undo step each, from the UI thread
// and from another thread, refused where they would wait for themselves,
// and the edit section functions on the scene's objects.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "core/WorkerThread.h"
#include "output/OutputService.h"
#include "platform/ui/MessageQueue.h"
#include "tests/plugin/common/CommonFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using CommonTest::CommonFixture;

// The test's body for the one callback function handed to the host.
std::function<void(EDIT_SECTION*)> body;
void callback(EDIT_SECTION* edit)
{
    body(edit);
}

const char* const alias = "[Object]\r\n[Object.0]\r\neffect.name=図形\r\n[Object.1]\r\neffect.name=標準描画\r\n";

class EditSectionTest : public CommonFixture {
protected:
    EditSectionTest()
    {
        install("SampleCommonPlugin.tvx2", "Sample.tvx2");
        start();
        first = make(scene(), 0, 0, 9);
        second = make(scene(), 0, 20, 29);
        scene().updateLayers();
    }
    ~EditSectionTest() override { body = nullptr; }

    void run(std::function<void(EDIT_SECTION*)> f)
    {
        body = std::move(f);
        common->callEditSection(L"test", callback);
    }
    EDIT_HANDLE* handle(int i) { return (&symbol<EDIT_HANDLE*>("Sample.tvx2", "sample_handles"))[i]; }

    std::shared_ptr<Edit::Object> first;
    std::shared_ptr<Edit::Object> second;
};

TEST_F(EditSectionTest, FindsObjectsInLayerOrder)
{
    run([&](EDIT_SECTION* edit) {
        EXPECT_EQ(edit->info->width, scene().width);
        EXPECT_EQ(edit->info->frame_max, 29);
        EXPECT_EQ(edit->info->layer_max, 0);
        EXPECT_EQ(edit->find_object(0, 5), first.get());
        EXPECT_EQ(edit->find_object(0, 15), second.get());  // between: the later one
        EXPECT_EQ(edit->find_object(0, 30), nullptr);
        EXPECT_EQ(edit->find_object(scene().layerCount(), 0), nullptr);
        EXPECT_EQ(edit->find_object(-1, 0), nullptr);
        std::vector<OBJECT_LAYER_FRAME> visited;
        for (OBJECT_HANDLE o = edit->find_object(0, 0); o;) {
            visited.push_back(edit->get_object_layer_frame(o));
            o = edit->find_object(0, visited.back().end + 1);
        }
        ASSERT_EQ(visited.size(), 2u);
        EXPECT_EQ(visited[1].start, 20);
        EXPECT_EQ(edit->deprecated_get_object_frame_info(second.get()), (int64_t{29} << 32) | 20);
    });
}

TEST_F(EditSectionTest, OneCallbackIsOneUndoStepBackToTheStateBefore)
{
    const auto before = EditTest::picture(scene());
    TestSupport::LogCapture log;
    OBJECT_HANDLE created = nullptr;
    run([&](EDIT_SECTION* edit) {
        // Length 0 at the default zoom: 81 frames.
        created = edit->create_object_from_alias(alias, 1, 100, 0);
        ASSERT_NE(created, nullptr);
        const OBJECT_LAYER_FRAME place = edit->get_object_layer_frame(created);
        EXPECT_EQ(place.layer, 1);
        EXPECT_EQ(place.start, 100);
        EXPECT_EQ(place.end, 180);
        // Onto another object's place: null, and the scope goes on.
        EXPECT_EQ(edit->create_object_from_alias(alias, 0, 5, 3), nullptr);

        // Moves: one shared frame fails, one frame before succeeds, over its own old range succeeds.
        EXPECT_FALSE(edit->move_object(second.get(), 0, 9));
        EXPECT_FALSE(edit->move_object(second.get(), 0, -1));
        EXPECT_TRUE(edit->move_object(first.get(), 0, 10));
        EXPECT_TRUE(edit->move_object(second.get(), 0, 25));
        EXPECT_TRUE(edit->move_object(second.get(), 3, 25));

        // Two changes of one effect: one record.
        EXPECT_TRUE(edit->set_object_item_value(first.get(), u"図形", u"サイズ", "150"));
        EXPECT_TRUE(edit->set_object_item_value(first.get(), u"図形", u"サイズ", "200"));
        EXPECT_STREQ(edit->get_object_item_value(first.get(), u"図形", u"サイズ"), "200");
        EXPECT_EQ(edit->get_object_item_value(first.get(), u"図形", u"無い"), nullptr);
        EXPECT_FALSE(edit->set_object_item_value(first.get(), u"無い", u"サイズ", "1"));

        const std::string text = edit->get_object_alias(first.get());
        EXPECT_EQ(text.rfind("[Object]\r\nframe=10,19\r\n", 0), 0u) << text;
        EXPECT_NE(text.find("[Object.0]\r\neffect.name=図形\r\n"), std::string::npos) << text;

        edit->set_focus_object(first.get());
        EXPECT_EQ(edit->get_focus_object(), first.get());
        edit->delete_object(created);
        const OBJECT_LAYER_FRAME gone = edit->get_object_layer_frame(created);
        EXPECT_EQ(gone.layer, -1);
        EXPECT_EQ(gone.start, -1);
        EXPECT_EQ(gone.end, 0);
        EXPECT_EQ(edit->deprecated_get_object_frame_info(created), -1);
        EXPECT_EQ(edit->get_object_alias(created), nullptr);
    });
    EXPECT_TRUE(log.contains("WARN", "Plugin::CommonEditSection::get_object_layer_frame", "invalid object handle"));
    size_t aliasWarnings = 0;
    for (const auto& line : log.lines)
        aliasWarnings += line.place == "Plugin::CommonEditSection::create_object_from_alias" &&
                         line.text.rfind("load object alias failed (", 0) == 0;
    EXPECT_EQ(aliasWarnings, 1u);
    EXPECT_EQ(second->layer, 3);
    EXPECT_EQ(scene().focusObject, first);

    undo->undo();
    EXPECT_EQ(EditTest::picture(scene()), before);
    undo->redo();
    EXPECT_EQ(first->start, 10);
    EXPECT_EQ(second->layer, 3);
}

TEST_F(EditSectionTest, AnObjectsAliasMakesTheSameObjectElsewhere)
{
    run([&](EDIT_SECTION* edit) {
        ASSERT_TRUE(edit->set_object_item_value(first.get(), u"図形", u"サイズ", "321"));
        const std::string text = edit->get_object_alias(first.get());
        OBJECT_HANDLE copy = edit->create_object_from_alias(text.c_str(), 4, 50, 0);
        ASSERT_NE(copy, nullptr);
        // The alias's own frames keep the length.
        EXPECT_EQ(edit->get_object_layer_frame(copy).end, 59);
        EXPECT_STREQ(edit->get_object_item_value(copy, u"図形", u"サイズ"), "321");
    });
}

TEST_F(EditSectionTest, HandlesOfNoObjectOfTheSceneAreRefused)
{
    OBJECT_HANDLE removed = nullptr;
    run([&](EDIT_SECTION* edit) {
        removed = edit->create_object_from_alias(alias, 2, 0, 10);
        edit->delete_object(removed);
    });
    int notAnObject = 0;
    run([&](EDIT_SECTION* edit) {
        for (OBJECT_HANDLE h :
             {removed, static_cast<OBJECT_HANDLE>(&notAnObject), static_cast<OBJECT_HANDLE>(nullptr)}) {
            EXPECT_EQ(edit->get_object_layer_frame(h).layer, -1);
            EXPECT_FALSE(edit->move_object(h, 5, 0));
            EXPECT_FALSE(edit->set_object_item_value(h, u"図形", u"サイズ", "1"));
            EXPECT_EQ(edit->get_object_item_value(h, u"図形", u"サイズ"), nullptr);
            edit->delete_object(h);
            edit->set_focus_object(h);
        }
        EXPECT_EQ(edit->get_focus_object(), nullptr);
    });
    EXPECT_EQ(scene().getLayer(5).objects.size(), 0u);
}

TEST_F(EditSectionTest, AFaultInTheCallbackClosesTheScopeFirst)
{
    try {
        run([&](EDIT_SECTION* edit) {
            edit->set_object_item_value(first.get(), u"図形", u"サイズ", "300");
            *static_cast<volatile int*>(nullptr) = 1;
        });
        ADD_FAILURE() << "no report";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("callback() structured exception"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("[Plugin]\ntest"), std::string::npos);
    }
    // Closed: the lock is free and the change is one step.
    EXPECT_TRUE(edit->getLock().tryLockShared());
    edit->getLock().unlockShared();
    undo->undo();
    run([&](EDIT_SECTION* edit) { EXPECT_STREQ(edit->get_object_item_value(first.get(), u"図形", u"サイズ"), "100"); });
}

TEST_F(EditSectionTest, HandlesRunOnTheUiThreadFromAnyOtherAndRefuseWhereTheyWouldWait)
{
    const std::thread::id ui = std::this_thread::get_id();
    std::atomic<int> ran{0};
    body = [&](EDIT_SECTION* edit) {
        EXPECT_EQ(std::this_thread::get_id(), ui);
        edit->set_object_item_value(first.get(), u"図形", u"サイズ", std::to_string(110 + ran).c_str());
        ++ran;
    };
    // From the UI thread itself, then from another thread while the UI serves.
    EXPECT_TRUE(handle(0)->call_edit_section(callback));
    std::atomic<bool> done{false};
    bool fromThread = false;
    std::thread other([&] {
        fromThread = handle(1)->call_edit_section(callback);
        done = true;
    });
    while (!done) {
        Platform::Ui::Msg msg;
        Platform::Ui::peekMessage(msg, true);
        std::this_thread::yield();
    }
    other.join();
    EXPECT_TRUE(fromThread);
    EXPECT_EQ(ran, 2);
    // Each call its own step.
    undo->undo();
    run([&](EDIT_SECTION* edit) { EXPECT_STREQ(edit->get_object_item_value(first.get(), u"図形", u"サイズ"), "110"); });

    TestSupport::LogCapture log;
    // A render or other worker of ours: the edit would wait for it.
    bool fromWorker = true;
    {
        Worker::WorkerThread worker("RenderObjectWorkerVideo");
        worker.post(0, [&] { fromWorker = handle(0)->call_edit_section(callback); });
        worker.flush();
    }
    EXPECT_FALSE(fromWorker);
    EXPECT_TRUE(log.contains("WARN", "Plugin::CommonPluginService::call_edit_section",
                             "refused on the worker thread [RenderObjectWorkerVideo]"));
    // Inside a callback the UI thread holds the lock already.
    run([&](EDIT_SECTION*) { EXPECT_FALSE(handle(0)->call_edit_section(callback)); });
    // During a file output nothing runs.
    {
        System::IniFile settings;
        auto& output = System::acquireInstance<Plugin::OutputService>(settings, &events);
        output.saving = true;
        EXPECT_FALSE(handle(1)->call_edit_section(callback));
        output.saving = false;
        System::releaseInstance<Plugin::OutputService>();
    }
    EXPECT_EQ(ran, 2);
}

}  // namespace
