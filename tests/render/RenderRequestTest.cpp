// Render requests on the workers: coalesced previews, dropped playback
// frames, edits waiting for renders, shutdown with requests queued, GPU
// waits inside tasks, the frame copied to the clipboard and the audio mix.
#include <atomic>
#include <thread>

#include "core/Clipboard.h"
#include "core/EventService.h"
#include "edit/EditCommand.h"
#include "edit/UpdateSection.h"
#include "platform/gpu/GpuLock.h"
#include "platform/ui/MessageQueue.h"
#include "render/RenderService.h"
#include "tests/render/RenderFixture.h"

using namespace RenderTest;
using Render::RenderTaskType;

namespace {

const float red[4] = {1, 0, 0, 1};
const float blue[4] = {0, 0, 1, 1};

class Requests : public RenderFixture {
protected:
    // A sprite whose first render waits at the gate until the test opens it.
    void gatedSprite()
    {
        auto object = sprite(0, 0, 100, red, 4, 2);
        static_cast<ImageSource&>(*object->effects[0]).during = [this](Render::ObjectContext&) {
            if (gateUsed.exchange(true)) return;
            entered.set();
            gate.wait();
        };
    }
    void request(RenderTaskType type, int32_t frame)
    {
        video().requestRenderingFrame(type, frame, [this](int32_t f, Media::RenderBuffer&, Anchor::AnchorList&) {
            std::lock_guard l(mutex);
            called.push_back(f);
        });
    }
    std::vector<int32_t> calls()
    {
        std::lock_guard l(mutex);
        return called;
    }

    Sync::Event entered, gate;
    std::atomic<bool> gateUsed{false};
    std::mutex mutex;
    std::vector<int32_t> called;
};

}  // namespace

TEST_F(Requests, RapidPreviewsRenderTheRunningAndTheNewestOnly)
{
    gatedSprite();
    request(RenderTaskType::Preview, 0);
    entered.wait();
    for (int32_t f = 1; f <= 10; ++f) request(RenderTaskType::Preview, f);
    gate.set();
    video().waitForRequests();
    EXPECT_EQ(calls(), (std::vector<int32_t>{0, 10}));
}

TEST_F(Requests, OtherRequestsAreNeverRemovedByAPreview)
{
    gatedSprite();
    request(RenderTaskType::Other, 0);
    entered.wait();
    request(RenderTaskType::Other, 1);
    request(RenderTaskType::Preview, 2);
    request(RenderTaskType::Preview, 3);
    gate.set();
    video().waitForRequests();
    EXPECT_EQ(calls(), (std::vector<int32_t>{0, 1, 3}));
}

TEST_F(Requests, APlaybackFrameBehindThePlayerIsDroppedBeforeAnyWork)
{
    sprite(0, 0, 100, red, 4, 2);
    struct Case {
        int32_t position;
        bool rendered;
    };
    for (const Case c : {Case{12, false}, Case{10, true}, Case{0, true}}) {
        called.clear();
        journal.clear();
        video().setPlaybackPosition(c.position);
        request(RenderTaskType::Playback, 10);
        video().waitForRequests();
        EXPECT_EQ(calls().size(), c.rendered ? 1u : 0u) << c.position;
        EXPECT_EQ(journal.lines().empty(), !c.rendered) << c.position;
    }
}

TEST_F(Requests, AnEditWaitsForTheRenderInProgressWhichShowsTheProjectBeforeIt)
{
    auto object = sprite(0, 0, 100, red, 16, 8);
    auto& source = static_cast<ImageSource&>(*object->effects[0]);
    source.during = [this](Render::ObjectContext&) {
        if (gateUsed.exchange(true)) return;
        entered.set();
        gate.wait();
    };
    Result result;
    Sync::Event done;
    video().requestRenderingFrame(RenderTaskType::Other, 5,
                                  [&](int32_t f, Media::RenderBuffer& target, Anchor::AnchorList&) {
                                      result.frame = f;
                                      result.pixels = readFrame(target);
                                      done.set();
                                  });
    entered.wait();
    std::atomic<bool> edited{false};
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(edited);
        gate.set();
    });
    {
        Edit::UpdateSection scope(*edit);  // waits for the render's read scope
        edited = true;
        Platform::Gpu::GpuLock lock;
        source.prepared.reset();
        std::copy(blue, blue + 4, source.colour);
    }
    opener.join();
    done.wait();
    expectNear(at(result, 3, 3), {1, 0, 0, 1}, 1e-3f, "rendered before the edit");
    expectNear(at(renderFrame(5), 3, 3), {0, 0, 1, 1}, 1e-3f, "the next frame has it");
}

TEST_F(Requests, ShuttingDownWithRequestsQueuedCallsNoCallbackAndHoldsNoLock)
{
    gatedSprite();
    request(RenderTaskType::Other, 0);
    entered.wait();
    for (int32_t f = 1; f <= 3; ++f) request(RenderTaskType::Playback, f);
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.set();
    });
    render->stopWorkers();
    opener.join();
    EXPECT_EQ(calls(), (std::vector<int32_t>{0}));
    request(RenderTaskType::Other, 9);  // posting to a stopped worker drops the request
    EXPECT_EQ(calls(), (std::vector<int32_t>{0}));
    ASSERT_TRUE(edit->getLock().tryLockShared());
    edit->getLock().unlockShared();
    edit->getLock().lock();  // would hang if a read scope were left open
    edit->getLock().unlock();
    Platform::Gpu::GpuLock lock;  // would hang if the object thread kept it
}

TEST_F(Requests, ATaskWaitingForAnotherThreadsUploadEndsThroughTheSuspendScope)
{
    auto object = sprite(0, 0, 100, red, 4, 2);
    bool uploaded = false;
    static_cast<ImageSource&>(*object->effects[0]).during = [&](Render::ObjectContext&) {
        // A cache's loader that uploads on its own thread while the task waits.
        std::thread loader([&] {
            Platform::Gpu::GpuLock lock;
            Media::ResourceBuffer image(2, 2);
            image.clear(blue);
            uploaded = true;
        });
        Platform::Gpu::GpuLockSuspend suspend;
        loader.join();
    };
    const Result r = renderFrame(5);
    EXPECT_TRUE(uploaded);
    expectNear(at(r, 8, 4), {1, 0, 0, 1}, 1e-3f, "drawn after the wait");
}

TEST_F(Requests, TheObjectThreadKeepsTheGpuOverConsecutiveTasksAndGivesItUpWhenIdle)
{
    Render::ObjectThread thread("RenderObjectWorkerVideo", 8);
    Sync::Event started, go;
    std::atomic<int> ran{0};
    thread.post([&] {
        started.set();
        go.wait();
    });
    started.wait();
    for (int i = 0; i < 8; ++i)
        thread.post([&] {
            Platform::Gpu::GpuLock lock;  // what every drawing call takes
            ++ran;
        });
    const uint64_t before = Platform::Gpu::GpuLock::handOverCount();
    go.set();
    thread.flush();
    EXPECT_EQ(ran, 8);
    EXPECT_EQ(Platform::Gpu::GpuLock::handOverCount() - before, 0u);  // taken once, by the first task
    {
        Platform::Gpu::GpuLock lock;  // would hang if the idle thread kept it
    }
}

namespace {

// Runs the UI thread's queue until the flag is set or ten seconds pass.
bool pumpUntil(const bool& done)
{
    for (int i = 0; i < 1000 && !done; ++i) {
        Platform::Ui::Msg msg;
        while (Platform::Ui::peekMessage(msg, true)) Platform::Ui::dispatchMessage(msg);
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done;
}

}  // namespace

TEST_F(Requests, TheFrameImageIsPostedToTheClipboardOpaqueOrWithAlpha)
{
    events.createCommandWindow();
    std::vector<uint8_t> dib;
    bool copied = false;
    events.setCommandHandler(Event::EventCommandType::SetClipboardImage, [&](Platform::Ui::LParam payload) {
        // Posted: the handler owns the image.
        std::unique_ptr<System::Clipboard::ImageSource> image(
            reinterpret_cast<System::Clipboard::ImageSource*>(payload));
        System::Clipboard::makeDib(*image, dib);
        copied = true;
    });
    auto object = sprite(0, 0, 100, red, 16, 4, 0, -2);
    sprite(1, 0, 100, blue, 16, 4, 0, 2);
    scene().cursorFrame = 5;
    auto word = [&](size_t at) { return dib[at] | (dib[at + 1] << 8) | (dib[at + 2] << 16) | (dib[at + 3] << 24); };

    // With alpha. While the render holds the project lock, this thread opens
    // an edit scope and waits for the lock without serving its queue: the
    // image must not wait on this thread.
    Sync::Event started;
    static_cast<ImageSource&>(*object->effects[0]).during = [&](Render::ObjectContext&) { started.set(); };
    Render::copyFrameImageToClipboard(*render, 87);
    started.wait();
    {
        Edit::UpdateSection section(*edit);
    }
    static_cast<ImageSource&>(*object->effects[0]).during = {};
    ASSERT_TRUE(pumpUntil(copied));
    ASSERT_GE(dib.size(), 40u + 16u * 8u * 4u);
    EXPECT_EQ(word(4), 16);
    EXPECT_EQ(word(8), 8);
    EXPECT_EQ(dib[14], 32);
    // Rows bottom-up in B, G, R, A: the blue half first.
    const uint8_t* first = dib.data() + 40;
    EXPECT_EQ((std::vector<uint8_t>(first, first + 4)), (std::vector<uint8_t>{255, 0, 0, 255}));
    const uint8_t* last = dib.data() + 40 + 7 * 16 * 4;
    EXPECT_EQ((std::vector<uint8_t>(last, last + 4)), (std::vector<uint8_t>{0, 0, 255, 255}));

    // Opaque: 24-bit rows.
    copied = false;
    Render::copyFrameImageToClipboard(*render, 88);
    ASSERT_TRUE(pumpUntil(copied));
    EXPECT_EQ(dib[14], 24);
    EXPECT_EQ((std::vector<uint8_t>(dib.begin() + 40, dib.begin() + 43)), (std::vector<uint8_t>{255, 0, 0}));
}

// ---------------------------------------------------------------------------

namespace {

class Audio : public RenderFixture {
protected:
    struct Block {
        int32_t frame;
        int samples;
        int channels;
        float left, right;
    };
    Block renderAudio(int32_t frame)
    {
        Block b{};
        Sync::Event done;
        render->audio.requestRenderingAudio(RenderTaskType::Other, frame, [&](int32_t f, Media::AudioBuffer& buffer) {
            b = {f, buffer.samples, buffer.channels, buffer.samples ? buffer.getChannel(0)[buffer.samples / 2] : 0.0f,
                 buffer.samples ? buffer.getChannel(1)[buffer.samples - 1] : 0.0f};
            done.set();
        });
        done.wait();
        return b;
    }
    std::shared_ptr<Edit::Object> sound(int32_t layer, float value,
                                        std::vector<std::shared_ptr<Effect::EffectBase>> extra = {})
    {
        std::vector<std::shared_ptr<Effect::EffectBase>> stack{
            std::make_shared<ConstantAudioSource>("A" + std::to_string(layer), &journal, value),
            std::make_shared<MixOutput>("M" + std::to_string(layer), &journal)};
        for (auto& e : extra) stack.push_back(e);
        return place(layer, 0, 1000, std::move(stack));
    }
};

}  // namespace

TEST_F(Audio, FramesMixTheirObjectsWithFiltersAndGroupsIntoExactlyTheFramesSamples)
{
    scene().videoRate = 30000;
    scene().videoScale = 1001;
    scene().audioRate = 48000;
    auto group = std::make_shared<AudioGroupControl>("G", &journal, 0);
    place(0, 0, 1000, {group, std::make_shared<GainFilter>("half", &journal, 0.5f)});
    sound(1, 0.25f);
    sound(2, 0.5f);
    place(3, 0, 1000, {std::make_shared<GainFilter>("double", &journal, 2.0f)});
    const Block first = renderAudio(0);
    EXPECT_EQ(first.samples, 1602);
    EXPECT_EQ(first.channels, 2);
    EXPECT_FLOAT_EQ(first.left, 0.25f * 0.5f + 0.5f * 2.0f * 0.5f);
    EXPECT_FLOAT_EQ(first.right, first.left);
    // Audio never takes the GPU: no context moves to its threads.
    const uint64_t handOvers = Platform::Gpu::GpuLock::handOverCount();
    EXPECT_EQ(renderAudio(1).samples, 1601);
    EXPECT_EQ(Platform::Gpu::GpuLock::handOverCount(), handOvers);
    EXPECT_EQ(group->parentLayer, -1);
}

TEST_F(Audio, AnEmptySceneGivesZeroedSamples)
{
    scene().audioRate = 48000;
    const Block b = renderAudio(3);
    EXPECT_EQ(b.samples, 1600);  // 48000 at 30 frames per second
    EXPECT_EQ(b.left, 0.0f);
}

TEST_F(Requests, TheCacheBudgetAndTheMaskColourAreRequiredAndRenderVideoComesFromTheMainSettings)
{
    struct Case {
        const char* config;
        const char* style;
        const char* error;
    };
    const Case cases[] = {
        {"", "ClippingObjectMask=FF000040", "ini file parameter invalid format(int) or undefined."},
        {"TemporaryImageCacheSize=x12", "ClippingObjectMask=FF000040",
         "ini file parameter invalid format(int) or undefined."},
        {"TemporaryImageCacheSize=100", "", "ini file parameter invalid format(RGB) or undefined."},
        {"TemporaryImageCacheSize=100", "ClippingObjectMask=red",
         "ini file parameter invalid format(RGB) or undefined."},
    };
    for (const Case& c : cases) {
        System::IniFile system, style, main;
        system.loadMemory((std::string("[Config]\n") + c.config + "\n").c_str());
        style.loadMemory((std::string("[Color]\n") + c.style + "\n").c_str());
        std::string text;
        try {
            Render::RenderVideoWorker worker(*direct3D, *edit, main, system, style);
        } catch (const std::exception& e) {
            text = e.what();
        }
        EXPECT_NE(text.find(c.error), std::string::npos) << c.config << " / " << c.style << ": " << text;
    }

    System::IniFile system, style, main;
    system.loadMemory("[Config]\nTemporaryImageCacheSize=640\n");
    style.loadMemory("[Color]\nClippingObjectMask=FF000080\n");
    main.loadMemory("[Render.video]\nGridXY=1\nCameraGrid=0\n");
    {
        Render::RenderVideoWorker worker(*direct3D, *edit, main, system, style);
        EXPECT_EQ(worker.getTemporaryImageCacheSize(), 640);
        EXPECT_EQ(worker.gridXY, 1);
        EXPECT_EQ(worker.cameraGrid, 0);
        EXPECT_EQ(worker.visibleClippingObject, 1);
        const float a = 128.0f / 255.0f;
        EXPECT_NEAR(worker.getClippingMaskColour()[0], a, 1e-6f);  // premultiplied by its alpha
        EXPECT_EQ(worker.getClippingMaskColour()[1], 0.0f);
        EXPECT_NEAR(worker.getClippingMaskColour()[3], a, 1e-6f);
        *worker.findSetting("CameraFreeView") = 1;
        EXPECT_EQ(worker.findSetting("Other"), nullptr);
    }
    EXPECT_EQ(main.getValue("Render.video", "CameraFreeView").text, "1");
    EXPECT_EQ(main.getValue("Render.video", "VisibleClippingObject").text, "1");
}

TEST_F(Requests, TheEditCommandsViewSwitchesSetTheRenderVideoValues)
{
    Edit::EditCommand::setGridXY(*edit, true);
    Edit::EditCommand::setCameraGrid(*edit, false);
    Edit::EditCommand::setCameraFreeView(*edit, true);
    Edit::EditCommand::setVisibleClippingObjectView(*edit, false);
    EXPECT_EQ(video().gridXY, 1);
    EXPECT_EQ(video().cameraGrid, 0);
    EXPECT_EQ(video().cameraFreeView, 1);
    EXPECT_EQ(video().visibleClippingObject, 0);
    render.reset();
    EXPECT_FALSE(edit->panelHooks.setViewSwitch);  // no switch reaches a render core that is gone
}

TEST_F(Requests, AWarmFrameMakesNoTexture)
{
    const float half[4] = {0.5f, 0, 0, 0.5f};
    sprite(0, 0, 100, red, 16, 8);
    sprite(1, 0, 100, half, 4, 2, -3, 0, 0, 0.5f, {std::make_shared<FillFilter>("F", &journal, half)});
    sprite(2, 0, 100, half, 4, 2, 3, 0, 1);  // a blend mode: the frame's area copy
    // Two frames warm the pools: images of one frame overlap those of the last.
    renderFrame(4, RenderTaskType::Preview);
    renderFrame(5, RenderTaskType::Preview);
    const uint64_t made = direct3D->device->createdTextures();
    for (int i = 0; i < 3; ++i) renderFrame(6 + i, RenderTaskType::Preview);
    EXPECT_EQ(direct3D->device->createdTextures(), made);
}

TEST_F(Requests, AFrameShowsNothingOfTheFramesRenderedBeforeItIntoTheSameTargets)
{
    // Frames take the worker's targets in turn: after two frames with a
    // sprite, two frames of an empty stretch must be transparent everywhere.
    sprite(0, 0, 10, red, 16, 8);
    const Result first = renderFrame(5);
    ASSERT_FALSE(first.pixels.empty());
    expectNear(at(first, scene().width / 2, scene().height / 2), {1, 0, 0, 1}, 1e-3f, "the sprite");
    EXPECT_EQ(renderFrame(6).pixels, first.pixels);
    for (int32_t f : {20, 21}) {
        const Result empty = renderFrame(f);
        ASSERT_EQ(empty.pixels.size(), first.pixels.size());
        size_t shown = 0;
        for (const Px& p : empty.pixels) shown += p != Px{0, 0, 0, 0};
        EXPECT_EQ(shown, 0u) << "frame " << f;
    }
}

TEST_F(Requests, AFrameReadInPlaceKeepsItsTargetUntilTheReadEnds)
{
    // The export reads each frame's own target after later frames were
    // rendered: none of them may be drawn into a target still being read.
    sprite(0, 0, 10, red, 16, 8);
    std::vector<Media::FrameRead> reads;
    for (int32_t f : {5, 20, 21, 22})
        video().requestRenderingFrame(
            RenderTaskType::Other, f, [&](int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
                reads.push_back(target.beginReadInPlace(Media::PixelFormat::B8G8R8A8_UNORM, false));
            });
    video().waitForRequests();
    ASSERT_EQ(reads.size(), 4u);
    const std::vector<uint8_t> shown{0, 0, 255, 255}, none{0, 0, 0, 0};
    for (size_t i = 0; i < reads.size(); ++i) {
        const auto image = reads[i].finish();
        const uint8_t* p = image->row(static_cast<uint32_t>(scene().height / 2)) + scene().width / 2 * 4;
        EXPECT_EQ(std::vector<uint8_t>(p, p + 4), i == 0 ? shown : none) << "read " << i;
    }
}
