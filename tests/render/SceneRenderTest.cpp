// Scenes rendered inside a running walk: a scene object's picture, a scene
// change's before-frame, scene frames read back for the image cache, one
// second of a scene's sound for the audio cache, a scene's sound for a
// waveform, and an edit that meets a render waiting for scene audio.
#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "edit/Project.h"
#include "edit/UpdateSection.h"
#include "media/ImageBuffer.h"
#include "render/RenderWorker.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/TestSupport.h"

using namespace RenderTest;
using Render::RenderTaskType;
using namespace std::chrono_literals;

namespace {

using Effects = std::vector<std::shared_ptr<Effect::EffectBase>>;

const float red[4] = {1, 0, 0, 1};
const float green[4] = {0, 1, 0, 1};

size_t indexOf(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// Shows another scene: its frame is rendered from the pre-load slot and
// taken as the object's image by the input.
class SceneSource : public TestEffect {
public:
    SceneSource(Journal* journal, Edit::Scene& shown)
        : TestEffect(L"シーン", kindInput, mediaVideo, "scene", journal), shown(shown)
    {
    }
    void preLoadVideo(Render::ObjectContext& ctx) override
    {
        ctx.preInput =
            ctx.worker->renderSceneFrame(shown, ctx.frame, 0, Render::RenderWorkerBase::RenderSection::allLayers);
    }
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext& ctx) override
    {
        note("input", ctx);
        auto* frame = dynamic_cast<Render::RenderVideoWorker::RenderingBuffer*>(ctx.preInput.get());
        if (!frame || !frame->texture) return nullptr;
        Platform::Gpu::GpuLock lock;
        return frame->toResourceBuffer(true);
    }
    Edit::Scene& shown;
};

// The before-frame of a scene change: the frame before its object starts,
// the layers above it, movies advanced by the frames since then.
class SceneChangeProbe : public RangeControl {
public:
    SceneChangeProbe(Journal* journal) : RangeControl(L"シーンチェンジ", "change", journal, 1) {}
    void preLoadVideo(Render::ObjectContext& ctx) override
    {
        const int32_t before = ctx.object->start - 1;
        ctx.preInput = ctx.worker->renderSceneFrame(*ctx.scene, before, ctx.frame - before, ctx.layer - 1);
    }
    void controlVideo(Render::ObjectContext& ctx) override { note(ctx.preInput ? "control+before" : "control", ctx); }
};

class Scenes : public RenderFixture {
protected:
    Edit::Scene& otherScene(int32_t id, int32_t width, int32_t height)
    {
        auto scene = edit->getProject().getScene(id);
        scene->width = width;
        scene->height = height;
        return *scene;
    }
    void placeIn(Edit::Scene& target, int32_t layer, int32_t start, int32_t end, Effects stack)
    {
        auto& object = target.createObject(layer, start, end);
        object->effects = std::move(stack);
        for (auto& e : object->effects) effectsKept.push_back(e);
        target.updateLayers();
    }
    // Runs the function as a task of the audio request thread and waits.
    void onAudioThread(std::function<void()> f)
    {
        render->audio.postRequestTask(Render::RenderTaskType::Other, std::move(f));
        render->audio.waitForRequests();
        render->audio.waitForObjectTasks();
    }
};

}  // namespace

TEST_F(Scenes, ASceneObjectsPictureIsCompleteBeforeItsInputRuns)
{
    Edit::Scene& b = otherScene(2, 4, 2);
    placeIn(b, 0, 0, 10,
            {std::make_shared<ImageSource>("B", &journal, 4, 2, green), std::make_shared<RectOutput>("B", &journal)});
    sprite(0, 0, 10, red, 16, 8);
    place(1, 0, 10, {std::make_shared<SceneSource>(&journal, b), std::make_shared<RectOutput>("shown", &journal)});
    const Result r = renderFrame(5);
    const auto lines = journal.lines();
    ASSERT_LT(indexOf(lines, "B:input@5"), lines.size());
    EXPECT_LT(indexOf(lines, "B:output@5"), indexOf(lines, "scene:input@5"));
    expectNear(at(r, 8, 4), {0, 1, 0, 1}, 1e-3f, "scene B in the middle");
    expectNear(at(r, 1, 1), {1, 0, 0, 1}, 1e-3f, "the layer below around it");
}

TEST_F(Scenes, AScenesChangeBeforeFrameIsTheFrameBeforeItOfTheLayersAboveWithItsPlayOffset)
{
    std::vector<std::pair<int32_t, int32_t>> seen;  // frame and play offset of the nested walk's objects
    auto below = sprite(0, 0, 200, red, 4, 2, 0, 0, 0, 1, {}, "L0");
    static_cast<ImageSource&>(*below->effects[0]).during = [&](Render::ObjectContext& ctx) {
        if (ctx.frame == 99) seen.emplace_back(ctx.frame, ctx.playOffset);
    };
    sprite(4, 0, 200, red, 4, 2, 0, 0, 0, 1, {}, "L4");
    place(5, 100, 200, {std::make_shared<SceneChangeProbe>(&journal)});
    sprite(6, 0, 200, red, 4, 2, 0, 0, 0, 1, {}, "L6");
    renderFrame(103);
    const auto lines = journal.lines();
    EXPECT_LT(indexOf(lines, "L0:input@99"), lines.size());
    EXPECT_LT(indexOf(lines, "L4:input@99"), indexOf(lines, "change:control+before@103"));
    EXPECT_EQ(indexOf(lines, "L6:input@99"), lines.size()) << "the layers from the change's own on are not walked";
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{99, 4}}));
}

TEST_F(Scenes, SceneImagesAreReadBackOnTheObjectThreadAndASceneInsideItselfIsEmptyWithAWarning)
{
    Edit::Scene& b = otherScene(2, 4, 2);
    placeIn(b, 0, 0, 10,
            {std::make_shared<ImageSource>("B", &journal, 4, 2, green), std::make_shared<RectOutput>("B", &journal)});
    struct Asked {
        Edit::Scene* scene;
        std::shared_ptr<Media::ImageBuffer> image;
        bool called = false;
    } asked[2] = {{&b, nullptr, false}, {&scene(), nullptr, false}};
    auto object = sprite(0, 0, 10, red, 4, 2);
    static_cast<ImageSource&>(*object->effects[0]).during = [&](Render::ObjectContext&) {
        // Earlier tasks than this one cannot see the images yet.
        EXPECT_TRUE(asked[0].called);
    };
    struct Asker : TestEffect {
        Asker(Asked* asked) : TestEffect(L"塗り", kindFilter, mediaVideo, "asker", nullptr), asked(asked) {}
        std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext&,
                                                           std::unique_ptr<Media::ResourceBuffer> input) override
        {
            return input;
        }
        void preLoadVideo(Render::ObjectContext& ctx) override
        {
            for (int i = 0; i < 2; ++i) {
                Asked* a = &asked[i];
                ctx.worker->requestSceneImage(*a->scene, ctx.frame, [a](std::shared_ptr<Media::ImageBuffer> image) {
                    a->image = std::move(image);
                    a->called = true;
                });
            }
        }
        Asked* asked;
    };
    object->effects.push_back(std::make_shared<Asker>(asked));
    effectsKept.push_back(object->effects.back());
    TestSupport::LogCapture log;
    renderFrame(5);
    ASSERT_TRUE(asked[0].image);
    EXPECT_EQ(asked[0].image->width, 4u);
    EXPECT_EQ(asked[0].image->format, direct3D->pixelFormat);
    const auto* px = reinterpret_cast<const uint16_t*>(asked[0].image->row(1));
    EXPECT_EQ(Half::toFloat(px[4 * 2 + 1]), 1.0f);  // green
    // The scene being walked: a transparent frame of its size and the recursion line.
    ASSERT_TRUE(asked[1].image);
    EXPECT_EQ(asked[1].image->width, 16u);
    const auto* own = reinterpret_cast<const uint16_t*>(asked[1].image->row(4));
    EXPECT_EQ(Half::toFloat(own[8 * 4 + 3]), 0.0f);
    EXPECT_EQ(log.count("WARN"), 1u);
    EXPECT_TRUE(log.contains("WARN", "Render::RenderWorkerBase::RenderSection::RenderSection",
                             "recursive scene. index=" + std::to_string(scene().id) + " num=1"));
}

namespace {

// Each sample is its position in the scene, so a block shows where every
// sample came from.
class RampAudioSource : public TestEffect {
public:
    RampAudioSource() : TestEffect(L"音声", kindInput, mediaAudio, "ramp", nullptr) {}
    std::unique_ptr<Media::AudioBlockBuffer> inputAudio(Render::AudioObjectContext& ctx) override
    {
        auto block = std::make_unique<Media::AudioBlockBuffer>();
        block->allocate(ctx.range.sampleCount, 2);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block->samples; ++i)
                block->getChannel(c)[i] = static_cast<float>(ctx.range.startSample + i + 1);
        return block;
    }
};

}  // namespace

TEST_F(Scenes, SceneAudioBlocksAreOneSecondOfTheScenesSamplesSilentPastItsEnd)
{
    struct Case {
        int32_t audioRate, videoRate, videoScale, lastFrame, block;
    };
    for (const Case c : {Case{44100, 30, 1, 200, 0}, Case{44100, 30, 1, 200, 1}, Case{48000, 30000, 1001, 400, 3},
                         Case{44100, 30, 1, 10, 0}}) {
        scene().audioRate = c.audioRate;
        scene().videoRate = c.videoRate;
        scene().videoScale = c.videoScale;
        auto object =
            place(0, 0, c.lastFrame, {std::make_shared<RampAudioSource>(), std::make_shared<MixOutput>("M", nullptr)});
        ASSERT_EQ(scene().lastFrame, c.lastFrame);
        std::shared_ptr<Media::AudioBlockBuffer> block;
        TestSupport::LogCapture log;
        onAudioThread([&] {
            render->audio.createSceneAudioBlock(scene(), c.block,
                                                [&](std::shared_ptr<Media::AudioBlockBuffer> b) { block = b; });
        });
        ASSERT_TRUE(block);
        ASSERT_EQ(block->samples, c.audioRate);
        ASSERT_EQ(block->channels, 2);
        EXPECT_EQ(log.count("ERROR"), 0u);
        // The scene's samples end with its last frame.
        const int64_t sceneEnd = std::llround(double(c.audioRate) * (c.lastFrame + 1) * c.videoScale / c.videoRate);
        const int64_t first = int64_t{c.block} * c.audioRate;
        for (int i = 0; i < block->samples; i += 97) {
            const float expected = first + i < sceneEnd ? static_cast<float>(first + i + 1) : 0.0f;
            ASSERT_EQ(block->getChannel(0)[i], expected) << c.audioRate << " block " << c.block << " sample " << i;
            ASSERT_EQ(block->getChannel(1)[i], expected);
        }
        EXPECT_EQ(block->getChannel(0)[block->samples - 1],
                  first + block->samples - 1 < sceneEnd ? static_cast<float>(first + block->samples) : 0.0f);
        scene().detachObject(*object);
        scene().updateLayers();
    }
}

namespace {

// A waveform-like source: asks for the scene's sound in its pre-load slot
// and waits for it in its input.
class SceneAudioWaiter : public TestEffect {
public:
    SceneAudioWaiter(Journal* journal, Render::RenderAudioWorker& audio)
        : TestEffect(L"音声波形", kindInput, mediaVideo, "wave", journal), audio(audio)
    {
    }
    void preLoadVideo(Render::ObjectContext& ctx) override
    {
        if (beforeRequest) beforeRequest();
        ctx.preInput = audio.requestSceneAudio(*ctx.scene, ctx.frame);
    }
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext& ctx) override
    {
        auto* sound = dynamic_cast<Render::RenderAudioWorker::RenderingBuffer*>(ctx.preInput.get());
        if (!sound) return nullptr;
        {
            Platform::Gpu::GpuLockSuspend suspend;
            sound->event.wait();
        }
        samples = sound->buffer.samples;
        middle = samples ? sound->buffer.getChannel(0)[samples / 2] : 0.0f;
        return nullptr;
    }
    Render::RenderAudioWorker& audio;
    std::function<void()> beforeRequest;
    int samples = -1;
    float middle = 0;
};

}  // namespace

TEST_F(Scenes, AnEditMeetingARenderThatWaitsForSceneAudioBehindAnAudioRequestDoesNotHang)
{
    place(0, 0, 100,
          {std::make_shared<ConstantAudioSource>("A", &journal, 0.25f), std::make_shared<MixOutput>("M", &journal)});
    auto waiter = std::make_shared<SceneAudioWaiter>(&journal, render->audio);
    place(1, 0, 100, {waiter, std::make_shared<RectOutput>("wave", &journal)});

    Sync::Event holding, go;
    waiter->beforeRequest = [&] {
        holding.set();
        go.wait();
    };
    std::promise<void> videoDone;
    video().requestRenderingFrame(RenderTaskType::Other, 10,
                                  [&](int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { videoDone.set_value(); });
    holding.wait();  // the video render holds the project lock

    auto editDone = std::async(std::launch::async, [&] { Edit::UpdateSection scope(*edit); });
    // Once the edit waits, an audio request queues behind it for the lock.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (edit->getLock().tryLockShared()) {
        edit->getLock().unlockShared();
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the edit never waited";
        std::this_thread::sleep_for(1ms);
    }
    std::promise<int> audioDone;
    render->audio.requestRenderingAudio(RenderTaskType::Preview, 10,
                                        [&](int32_t, Media::AudioBuffer& b) { audioDone.set_value(b.samples); });
    std::this_thread::sleep_for(20ms);
    // The scene audio goes behind that request; the video render waits for
    // it; a preview request after it does not remove it.
    go.set();
    std::promise<void> laterDone;
    render->audio.requestRenderingAudio(RenderTaskType::Preview, 11,
                                        [&](int32_t, Media::AudioBuffer&) { laterDone.set_value(); });

    auto videoFuture = videoDone.get_future();
    auto audioFuture = audioDone.get_future();
    ASSERT_EQ(audioFuture.wait_for(20s), std::future_status::ready) << "the audio request never ran";
    ASSERT_EQ(videoFuture.wait_for(20s), std::future_status::ready) << "the video render never finished";
    ASSERT_EQ(editDone.wait_for(20s), std::future_status::ready) << "the edit never ran";
    EXPECT_EQ(laterDone.get_future().wait_for(20s), std::future_status::ready);
    EXPECT_EQ(audioFuture.get(), 1470);  // one frame at 44100 Hz and 30 fps
    EXPECT_EQ(waiter->samples, 1470);
    EXPECT_EQ(waiter->middle, 0.25f);
}
