// The image, VRAM and audio caches over a test reader whose frames and
// samples are known, and the mask images built from them.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <map>
#include <mutex>

#include "core/Singleton.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemMaskSelect.h"
#include "media/Direct2DService.h"
#include "media/ImageService.h"
#include "media/ModelLoader.h"
#include "media/resource/TransitionList.h"
#include "media/resource/VertexList.h"
#include "plugin/InputService.h"
#include "plugin/ScratchBuffers.h"
#include "render/CacheService.h"
#include "render/ResourceCache.h"
#include "tests/render/Imaging.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"

using namespace std::string_literals;

namespace {

constexpr int32_t sourceRate = 100;  // one block is 100 samples
constexpr int32_t fileBlocks = 5;
constexpr int32_t gapBlock = 2;

// Counts the frames read per path and frame.
struct Reads {
    std::mutex mutex;
    std::map<std::pair<std::wstring, int32_t>, int> frames;
    int of(const std::wstring& path, int32_t frame)
    {
        std::lock_guard lock(mutex);
        return frames[{path, frame}];
    }
};

// Frames: BGRA pixels B = frame, G = 40 x, R = 80 y + 10 track. Sound:
// channel 0 sample n is n, channel 1 is -n (mono: n only); silent after five
// seconds; "gap" files have no block 2. "big" files are 512 x 256, "still"
// files a single frame; "holed" ones have one translucent pixel.
class TestMediaFile : public Plugin::InputFile {
public:
    TestMediaFile(std::wstring path, int32_t track, Reads& reads) : path_(std::move(path)), track_(track), reads_(reads)
    {
        flags = HasVideo | HasAudio;
        const bool big = path_.find(L"big") != std::wstring::npos;
        width = big ? 512 : 4;
        height = big ? 256 : 2;
        pixelFormat = 87;
        frameCount = path_.find(L"still") != std::wstring::npos ? 1 : 100;
        rate = 30;
        scale = 1;
        samplingRate = sourceRate;
        channels = path_.find(L"mono") != std::wstring::npos ? 1 : 2;
    }
    std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame) override
    {
        {
            std::lock_guard lock(reads_.mutex);
            ++reads_.frames[{path_, frame}];
        }
        auto image = Media::ImageBuffer::create(87, width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = image->row(y) + x * 4;
                p[0] = static_cast<uint8_t>(frame);
                p[1] = static_cast<uint8_t>(40 * x);
                p[2] = static_cast<uint8_t>(80 * y + 10 * track_);
                p[3] = 255;
            }
        if (path_.find(L"holed") != std::wstring::npos) image->row(0)[4 + 3] = 128;
        return image;
    }
    std::shared_ptr<Media::AudioBlockBuffer> readAudio(int32_t block) override
    {
        if (path_.find(L"gap") != std::wstring::npos && block == gapBlock) return nullptr;
        auto out = std::make_shared<Media::AudioBlockBuffer>();
        out->allocate(sourceRate, channels);
        for (int c = 0; c < channels; ++c) {
            float* s = out->getChannel(c);
            for (int i = 0; i < sourceRate; ++i) {
                const float n = static_cast<float>(block * sourceRate + i);
                s[i] = block >= fileBlocks ? 0.0f : (c == 0 ? n : -n);
            }
        }
        return out;
    }

private:
    std::wstring path_;
    int32_t track_;
    Reads& reads_;
};

class TestMediaReader : public Plugin::InputPlugin {
public:
    explicit TestMediaReader(Reads& reads)
        : InputPlugin(L"TestMedia", L"TestMedia (*.tmov)\0*.tmov\0"s, L"", ReadsVideo | ReadsAudio), reads_(reads)
    {
    }
    std::shared_ptr<Plugin::InputFile> open(const std::wstring& path, int32_t track) override
    {
        if (path.find(L"missing") != std::wstring::npos) return nullptr;
        return std::make_shared<TestMediaFile>(path, track, reads_);
    }

private:
    Reads& reads_;
};

class MaskOwner : public Effect::EffectBase {
public:
    MaskOwner() : EffectBase(L"mask test", 3, 1) {}
    std::shared_ptr<EffectBase> create() override { return nullptr; }
};

using RenderTest::Px;

std::vector<Px> readImage(const Media::ResourceBuffer& image)
{
    std::vector<uint16_t> halves(size_t{image.width} * image.height * 4);
    {
        Platform::Gpu::GpuLock lock;
        Media::CpuAccessBuffer::readBack(image.texture, halves.data(), image.width * 8);
    }
    std::vector<Px> px;
    for (size_t i = 0; i < halves.size(); i += 4)
        px.push_back({Half::toFloat(halves[i]), Half::toFloat(halves[i + 1]), Half::toFloat(halves[i + 2]),
                      Half::toFloat(halves[i + 3])});
    return px;
}

class MediaCacheTest : public RenderTest::Imaging, public RenderTest::RenderFixture {
protected:
    MediaCacheTest()
    {
        System::acquireInstance<Plugin::ScratchBuffers>();
        input = std::make_unique<Plugin::InputService>(mainSettings);
        input->registerReader("class Test::TestMediaReader",
                              [this] { return std::make_shared<TestMediaReader>(reads); });
        input->updateExtTypeList();
        caches = std::make_unique<Cache::CacheService>(mainSettings, input.get());
        caches->attach(render->video, *edit);
    }
    ~MediaCacheTest() override
    {
        caches->detach();
        caches.reset();
        input.reset();
        System::releaseInstance<Plugin::ScratchBuffers>();
    }

    // Pixel (x, y) of a test frame as the GPU holds it.
    static Px framePixel(int32_t frame, int x, int y, int track = 0)
    {
        return {(80.0f * y + 10.0f * track) / 255.0f, 40.0f * x / 255.0f, frame / 255.0f, 1.0f};
    }
    void expectFramePixels(const Media::ResourceBuffer& image, int32_t frame, const std::string& what)
    {
        ASSERT_EQ(image.width, 4u) << what;
        const std::vector<Px> px = readImage(image);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) expectNear(px[y * 4 + x], framePixel(frame, x, y), 0.004f, what);
    }

    static std::string errorOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no error";
    }

    Reads reads;
    std::unique_ptr<Plugin::InputService> input;
    std::unique_ptr<Cache::CacheService> caches;
};

// ---------------------------------------------------------------------------
// Image cache

TEST_F(MediaCacheTest, StillImagesAndMovieFramesAreDecodedOnceAndShared)
{
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir.file("p.png"), Fixtures::png(Fixtures::gradient(3, 2), Fixtures::PngForm::Rgba8));
    const std::wstring png = dir.wfile(L"p.png");
    auto a = caches->image.getImage(png);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width, 3u);
    EXPECT_EQ(caches->image.getImage(png).get(), a.get());

    auto f = caches->image.getVideoFrame(L"clip.tmov", 0, 1.0);
    ASSERT_TRUE(f);
    EXPECT_EQ(caches->image.getVideoFrame(L"clip.tmov", 0, 1.0).get(), f.get());
    EXPECT_EQ(reads.of(L"clip.tmov", 30), 1);
    // Ahead of time: decoded on the worker, then a hit.
    caches->image.preLoadVideoFrame(L"clip.tmov", 0, 2.0);
    caches->image.cache.worker().flush();
    EXPECT_EQ(reads.of(L"clip.tmov", 60), 1);
    caches->image.getVideoFrame(L"clip.tmov", 0, 2.0);
    EXPECT_EQ(reads.of(L"clip.tmov", 60), 1);
    // A track is a file of its own for the cache and the reader.
    auto t2 = caches->image.getVideoFrame(L"clip.tmov", 2, 1.0);
    ASSERT_TRUE(t2);
    EXPECT_EQ(t2->row(1)[2], 100);
    EXPECT_NE(t2.get(), f.get());
    EXPECT_EQ(errorOf([&] { caches->image.getVideoFrame(L"clip.tmov", 51, 1.0); }).find("invalid track index"), 0u);
    EXPECT_FALSE(caches->image.getVideoFrame(L"missing.tmov", 0, 0.0));
    EXPECT_FALSE(caches->image.getImage(dir.wfile(L"none.png")));
    EXPECT_EQ(caches->image.cache.pendingCount(), 0u);

    // Size 0: every request decodes again.
    caches->image.setCacheSize(0);
    auto b = caches->image.getImage(png), c = caches->image.getImage(png);
    ASSERT_TRUE(b && c);
    EXPECT_NE(b.get(), c.get());
    caches->image.getVideoFrame(L"clip.tmov", 0, 3.0);
    caches->image.getVideoFrame(L"clip.tmov", 0, 3.0);
    EXPECT_EQ(reads.of(L"clip.tmov", 90), 2);
}

TEST_F(MediaCacheTest, AFileThatFailedIsReadAgainOnlyOnceItChangesOrTheCacheIsEmptied)
{
    TestSupport::TempDir dir;
    const std::string good = Fixtures::png(Fixtures::gradient(8, 8), Fixtures::PngForm::Rgb8);
    // A sound header, pixels cut short: it opens, and every read fails.
    TestSupport::writeFile(dir.file("cut.png"), good.substr(0, good.size() - 30));
    const std::wstring cut = dir.wfile(L"cut.png");
    {
        TestSupport::LogCapture log;
        EXPECT_FALSE(caches->image.getImage(cut));
        const size_t errors = log.count("ERROR");
        EXPECT_GE(errors, 1u);
        for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(caches->image.getImage(cut));
        EXPECT_EQ(log.count("ERROR"), errors);  // not read again
        caches->image.clear();
        EXPECT_FALSE(caches->image.getImage(cut));
        EXPECT_GT(log.count("ERROR"), errors);
    }
    TestSupport::writeFile(dir.file("cut.png"), good);
    auto image = caches->image.getImage(cut);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 8u);
}

TEST_F(MediaCacheTest, SceneFramesAreRenderedOnlyOnAPreLoadsRequestAndASceneSwitchDropsThem)
{
    auto& project = edit->getProject();
    project.getScene(2);
    EXPECT_EQ(Cache::findSceneByFileName(L"*2").get(), project.findScene(2).get());
    for (const wchar_t* name : {L"*0", L"*x", L"*12", L""}) EXPECT_FALSE(Cache::findSceneByFileName(name)) << name;

    // A read nobody asked to render returns none and reserves nothing.
    EXPECT_FALSE(caches->image.getVideoFrame(L"*2", 0, 1.0));
    EXPECT_EQ(caches->image.cache.pendingCount(), 0u);
    // Without a scene render to ask, a pre-load lets its reservation go.
    caches->image.requestSceneImage = nullptr;
    caches->image.preLoadVideoFrame(L"*2", 0, 1.0);
    EXPECT_EQ(caches->image.cache.pendingCount(), 0u);

    std::vector<std::pair<int32_t, int32_t>> asked;
    Cache::ImageCache::SceneImageDone finish;
    caches->image.requestSceneImage = [&](int32_t id, int32_t frame, Cache::ImageCache::SceneImageDone done) {
        asked.emplace_back(id, frame);
        finish = std::move(done);
    };
    caches->image.preLoadVideoFrame(L"*2", 0, 1.0);
    caches->image.preLoadVideoFrame(L"*2", 0, 1.0);
    ASSERT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{2, 30}}));
    auto reader = std::async(std::launch::async, [&] { return caches->image.getVideoFrame(L"*2", 0, 1.0); });
    EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    auto rendered = Media::ImageBuffer::create(87, 2, 2);
    finish(rendered);
    EXPECT_EQ(reader.get().get(), rendered.get());
    // A render that failed releases its readers.
    caches->image.preLoadVideoFrame(L"*2", 0, 2.0);
    finish(nullptr);
    EXPECT_EQ(caches->image.cache.pendingCount(), 0u);

    caches->image.getVideoFrame(L"clip.tmov", 0, 0.0);
    caches->audio.cache.store({L"*2", 0}, std::make_shared<Media::AudioBlockBuffer>(), 1);
    caches->audio.cache.store({L"clip.tmov", 0}, std::make_shared<Media::AudioBlockBuffer>(), 1);
    edit->updateScene(2);
    EXPECT_EQ(caches->image.cache.keys(), (std::vector<Cache::ImageCacheKey>{{L"clip.tmov", 0}}));
    EXPECT_EQ(caches->audio.cache.keys(), (std::vector<Cache::AudioCacheKey>{{L"clip.tmov", 0}}));
}

// ---------------------------------------------------------------------------
// VRAM cache

TEST_F(MediaCacheTest, AStillAskedTwiceInAFrameIsDecodedAndUploadedOnceAndCopiedOnlyWhenWritten)
{
    auto a = caches->vram.getImageResource(L"still.tmov");
    auto b = caches->vram.getImageResource(L"still.tmov");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(reads.of(L"still.tmov", 0), 1);
    EXPECT_EQ(caches->vram.cache.entryCount(), 1u);
    auto shared = caches->vram.getSharedImageResource(L"still.tmov");
    EXPECT_EQ(caches->vram.getSharedImageResource(L"still.tmov").get(), shared.get());
    // Drawn as they are, both read the cached texture.
    EXPECT_EQ(a->texture, shared->texture);
    EXPECT_EQ(b->texture, shared->texture);
    // A caller that writes gets its own copy first; the cache and the other
    // caller keep the still.
    const float red[4] = {1, 0, 0, 1};
    a->clear(red);
    EXPECT_NE(a->texture, shared->texture);
    b->createRenderTargetView();
    EXPECT_NE(b->texture, shared->texture);
    EXPECT_NE(b->texture, a->texture);
    expectFramePixels(*b, 0, "second, made writable");
    expectFramePixels(*shared, 0, "cached");
    EXPECT_EQ(caches->vram.frameBytes(), 4u * 4 * 2 * 8);
    EXPECT_FALSE(caches->vram.getImageResource(L"missing.tmov"));

    // The video worker rolls the counters at every frame it renders.
    renderFrame(0);
    EXPECT_EQ(caches->vram.frameBytes(), 0u);
    EXPECT_EQ(caches->vram.previousFrameBytes(), 4u * 4 * 2 * 8);

    // The transitions' pictures come from the image cache.
    auto picture = Resource::TransitionList::hooks().loadPicture(L"still.tmov");
    ASSERT_TRUE(picture);
    expectFramePixels(*picture, 0, "transition picture");
    EXPECT_EQ(reads.of(L"still.tmov", 0), 1);
}

TEST_F(MediaCacheTest, AStillSaysWhetherEveryPixelIsOpaqueUntilItIsWritten)
{
    auto opaque = caches->vram.getImageResource(L"still.tmov");
    auto holed = caches->vram.getImageResource(L"stillholed.tmov");
    ASSERT_TRUE(opaque && holed);
    EXPECT_TRUE(opaque->opaque());
    EXPECT_FALSE(holed->opaque());
    // A clear says it anew, and any write ends it.
    Platform::Gpu::GpuLock lock;
    const float half[4] = {0.5f, 0, 0, 0.5f}, red[4] = {1, 0, 0, 1};
    auto written = caches->vram.getImageResource(L"still.tmov");
    written->clear(red);
    EXPECT_TRUE(written->opaque());
    const uint16_t clear[4] = {0, 0, 0, 0};
    const Platform::Gpu::Box box{0, 0, 0, 1, 1, 1};
    direct3D->context->updateSubresource(written->texture, &box, clear, 8);
    EXPECT_FALSE(written->opaque());
    written->clear(half);
    EXPECT_FALSE(written->opaque());
    // The cached still kept its own.
    EXPECT_TRUE(caches->vram.getImageResource(L"still.tmov")->opaque());
}

TEST_F(MediaCacheTest, AfterAFrameOverTheBudgetTheNextFrameBypassesTheCacheButTheSharedPathDoesNot)
{
    caches->vram.setCacheSize(1);
    ASSERT_TRUE(caches->vram.getImageResource(L"big.tmov"));  // 1 MB: the whole budget
    caches->vram.rollFrameUsage();
    auto bypassed = caches->vram.getImageResource(L"still2.tmov");
    ASSERT_TRUE(bypassed);
    expectFramePixels(*bypassed, 0, "uploaded from the image cache");
    EXPECT_FALSE(caches->vram.cache.contains({L"still2.tmov", 0}));
    ASSERT_TRUE(caches->vram.getSharedImageResource(L"still3.tmov"));
    EXPECT_TRUE(caches->vram.cache.contains({L"still3.tmov", 0}));
    // That frame stayed below the budget: the next one uses the cache again.
    caches->vram.rollFrameUsage();
    ASSERT_TRUE(caches->vram.getImageResource(L"still4.tmov"));
    EXPECT_TRUE(caches->vram.cache.contains({L"still4.tmov", 0}));
    // A pre-load decodes ahead without making a texture.
    caches->vram.preLoadImageResource(L"still5.tmov");
    caches->image.cache.worker().flush();
    EXPECT_EQ(reads.of(L"still5.tmov", 0), 1);
    EXPECT_FALSE(caches->vram.cache.contains({L"still5.tmov", 0}));
}

TEST_F(MediaCacheTest, AVramBudgetOfZeroUploadsFromTheImageCacheEveryTime)
{
    caches->vram.setCacheSize(0);
    auto a = caches->vram.getImageResource(L"still.tmov");
    auto s1 = caches->vram.getSharedImageResource(L"still.tmov");
    auto s2 = caches->vram.getSharedImageResource(L"still.tmov");
    ASSERT_TRUE(a && s1 && s2);
    EXPECT_NE(s1.get(), s2.get());
    EXPECT_EQ(caches->vram.cache.entryCount(), 0u);
    EXPECT_EQ(reads.of(L"still.tmov", 0), 1);
    expectFramePixels(*s2, 0, "uploaded");
}

// ---------------------------------------------------------------------------
// Audio cache

// The source as the reader delivers it, sample by global index; empty for a
// sample of the missing block of a "gap" file or after it.
struct SourceModel {
    bool mono = false;
    bool gap = false;
    bool has(int64_t i) const { return !gap || i < gapBlock * sourceRate; }
    float at(int64_t i, int c) const
    {
        if (i >= fileBlocks * sourceRate) return 0.0f;
        return c == 0 || mono ? static_cast<float>(i) : -static_cast<float>(i);
    }
};

// The output the Part's rules give, computed from the global position.
std::vector<std::vector<float>> expectedRead(const SourceModel& s, int64_t a, int64_t E, int64_t R, int64_t count,
                                             bool reverse)
{
    std::vector<std::vector<float>> out(2, std::vector<float>(count, 0.0f));
    int64_t produced = 0;
    for (int64_t j = 0; j < count; ++j) {
        bool ok = true;
        float v[2] = {0, 0};
        if (E == R) {
            const int64_t i = a / R + j;
            ok = s.has(i);
            for (int c = 0; c < 2; ++c) v[c] = s.at(i, c);
        } else if (E < R) {
            const int64_t num = a + E * j;
            const int64_t k = num / R;
            const double frac = static_cast<double>(num % R) / R;
            ok = s.has(k + 1) && s.has(a / R + 1);
            for (int c = 0; c < 2; ++c) v[c] = static_cast<float>(s.at(k, c) + (s.at(k + 1, c) - s.at(k, c)) * frac);
        } else {
            // The mean of the piecewise-constant source over the output's span.
            const int64_t from = a + E * j, to = a + E * (j + 1);
            for (int64_t cell = from / R; cell * R < to; ++cell) {
                const int64_t lo = std::max(from, cell * R), hi = std::min(to, (cell + 1) * R);
                ok = ok && s.has(cell);
                for (int c = 0; c < 2; ++c) v[c] += static_cast<float>(s.at(cell, c) * (hi - lo) / double(E));
            }
        }
        if (!ok) break;
        out[0][j] = v[0];
        out[1][j] = v[1];
        produced = j + 1;
    }
    if (reverse)
        for (auto& ch : out) std::reverse(ch.begin(), ch.begin() + produced);
    return out;
}

TEST_F(MediaCacheTest, ReadAudioFollowsThePositionCopyInterpolationBoxAverageReverseAndSilenceRules)
{
    struct Case {
        const char* what;
        const wchar_t* file;
        int64_t start;
        uint32_t rate;
        uint32_t count;
        double offset;
        double speed;
        int64_t a;  // the position the case starts at, in 1/R source samples
        int64_t E;
    };
    const Case cases[] = {
        {"equal rates across blocks", L"s.tmov", 150, 100, 120, 0.0, 1.0, 15000, 100},
        {"speed 0.5", L"s.tmov", 360, 100, 60, 0.0, 0.5, 18000, 50},
        {"speed 2.0", L"s.tmov", 40, 100, 80, 0.0, 2.0, 8000, 200},
        {"speed -1.0", L"s.tmov", 150, 100, 120, 0.0, -1.0, 15000, 100},
        {"speed 1.5 from a fraction", L"s.tmov", 7, 100, 90, 0.0013, 1.5, 1050 + 13, 150},
        {"speed 0.5 from a fraction", L"s.tmov", 4, 100, 50, 0.001, 0.5, 210, 50},
        {"output rate twice the source", L"s.tmov", 300, 200, 100, 0.0, 1.0, 30000, 100},
        {"output rate half the source", L"s.tmov", 100, 50, 60, 0.0, 1.0, 10000, 100},
        {"a time offset", L"s.tmov", 10, 100, 30, 0.25, 1.0, 1000 + 2500, 100},
        {"mono", L"mono.tmov", 190, 100, 30, 0.0, 1.0, 19000, 100},
        {"past the end", L"s.tmov", 700, 100, 40, 0.0, 1.0, 70000, 100},
        {"negative start", L"s.tmov", -50, 100, 40, 0.0, 1.0, 0, 100},
        {"negative start and offset", L"s.tmov", 10, 100, 40, -1.0, 1.0, 0, 100},
        {"a missing block, copy", L"gap.tmov", 150, 100, 100, 0.0, 1.0, 15000, 100},
        {"a missing block right after the first sample", L"gap.tmov", 398, 100, 20, 0.0, 0.5, 19900, 50},
        {"a missing block, box average", L"gap.tmov", 95, 100, 10, 0.0, 2.0, 19000, 200},
        {"a missing block, reversed", L"gap.tmov", 170, 100, 60, 0.0, -1.0, 17000, 100},
        {"a speed that rounds to nothing", L"s.tmov", 100, 100, 20, 0.0, 0.001, 0, 0},
    };
    for (const Case& c : cases) {
        const Cache::AudioCache::Position p =
            Cache::AudioCache::computePosition(sourceRate, {c.start, c.rate}, c.offset, c.speed);
        EXPECT_EQ(p.effectiveRate, c.E) << c.what;
        EXPECT_EQ((p.block * sourceRate + p.sample) * c.rate + p.fraction, c.a) << c.what;

        auto block = caches->audio.readAudio(c.file, 0, {c.start, c.rate}, c.count, c.offset, c.speed);
        ASSERT_TRUE(block) << c.what;
        ASSERT_EQ(block->channels, 2) << c.what;
        ASSERT_EQ(block->samples, static_cast<int>(c.count)) << c.what;
        EXPECT_EQ(block->channel0.size(), c.count * 4) << c.what;
        SourceModel model;
        model.mono = std::wstring(c.file) == L"mono.tmov";
        model.gap = std::wstring(c.file) == L"gap.tmov";
        std::vector<std::vector<float>> expected =
            c.E == 0 ? std::vector<std::vector<float>>(2, std::vector<float>(c.count, 0.0f))
                     : expectedRead(model, c.a, c.E, c.rate, c.count, c.speed < 0);
        for (int ch = 0; ch < 2; ++ch)
            for (uint32_t j = 0; j < c.count; ++j)
                ASSERT_NEAR(block->getChannel(ch)[j], expected[ch][j], 1e-3 * (1 + std::fabs(expected[ch][j])))
                    << c.what << " channel " << ch << " sample " << j;
    }
    EXPECT_FALSE(caches->audio.readAudio(L"missing.tmov", 0, {0, 100}, 10, 0.0, 1.0));
    EXPECT_EQ(errorOf([&] {
                  caches->audio.readAudio(L"s.tmov", 51, {0, 100}, 10, 0.0, 1.0);
              }).find("invalid track index"),
              0u);
    // Each block was decoded once for all those reads.
    EXPECT_EQ(caches->audio.cache.pendingCount(), 0u);
}

TEST_F(MediaCacheTest, PreLoadAudioLoadsEveryBlockOfTheReadAndSceneBlocksAreRenderedForIt)
{
    caches->audio.preLoadAudio(L"s.tmov", 0, {150, 100}, 160, 0.0, 1.0);
    caches->audio.cache.worker().flush();
    for (int32_t b : {1, 2, 3}) EXPECT_TRUE(caches->audio.cache.find({L"s.tmov", b})) << b;
    EXPECT_FALSE(caches->audio.cache.find({L"s.tmov", 4}));

    auto& scene = *edit->getProject().getScene(3);
    scene.audioRate = sourceRate;
    // Never pre-loaded: silence, and nothing left reserved.
    auto silent = caches->audio.readAudio(L"*3", 0, {0, 100}, 50, 0.0, 1.0);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->getChannel(0)[10], 0.0f);
    EXPECT_EQ(caches->audio.cache.pendingCount(), 0u);
    EXPECT_FALSE(caches->audio.readAudio(L"*9", 0, {0, 100}, 50, 0.0, 1.0));

    std::vector<std::pair<int32_t, int32_t>> asked;
    caches->audio.createSceneAudioBlock = [&](int32_t id, int32_t b, Cache::AudioCache::SceneAudioDone done) {
        asked.emplace_back(id, b);
        auto block = std::make_shared<Media::AudioBlockBuffer>();
        block->allocate(sourceRate, 2);
        for (int i = 0; i < sourceRate; ++i) block->getChannel(0)[i] = block->getChannel(1)[i] = 1000.0f * b + i;
        done(block);
    };
    caches->audio.preLoadAudio(L"*3", 0, {50, 100}, 100, 0.0, 1.0);
    caches->audio.preLoadAudio(L"*3", 0, {50, 100}, 100, 0.0, 1.0);
    EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{3, 0}, {3, 1}}));
    auto block = caches->audio.readAudio(L"*3", 0, {90, 100}, 20, 0.0, 1.0);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->getChannel(1)[0], 90.0f);
    EXPECT_EQ(block->getChannel(1)[15], 1005.0f);
}

// ---------------------------------------------------------------------------
// Mask images

TEST_F(MediaCacheTest, MaskImagesOfAFileACachedNameAFigureAndAScene)
{
    MaskOwner owner;
    Effect::EffectItemCheck fit(owner, L"シーンの長さを合わせる", false);
    Effect::EffectItemMaskSelect item(owner, L"mask", -1, &fit);
    auto object = scene().createObject(0, 10, 19);
    Render::ResourceCache temporary(1 << 20);
    Render::ObjectContext context;
    context.scene = &scene();
    context.object = object;
    context.frame = 15;
    context.cache = &temporary;
    auto mask = [&](int32_t w = 4, int32_t h = 2) {
        std::unique_ptr<Media::ResourceBuffer> image;
        item.getMaskImage(context, w, h, image);
        return image;
    };

    EXPECT_FALSE(mask());  // an empty path
    item.path = L"still.tmov";
    auto file = mask();
    ASSERT_TRUE(file);
    expectFramePixels(*file, 0, "file mask");
    EXPECT_EQ(caches->image.getImage(L"still.tmov")->width, 4u);
    EXPECT_EQ(reads.of(L"still.tmov", 0), 1);
    item.path = L"ahead.tmov";
    item.preLoad(context);
    caches->image.cache.worker().flush();
    EXPECT_EQ(reads.of(L"ahead.tmov", 0), 1);

    // "*" names a temporary image of the request, copied.
    std::shared_ptr<Media::ResourceBuffer> kept = caches->vram.getImageResource(L"still.tmov");
    temporary.insert("kept", kept);
    item.path = L"*kept";
    auto copy = mask();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->texture, kept->texture);
    expectFramePixels(*copy, 0, "cached-name mask");
    item.path = L"*other";
    EXPECT_FALSE(mask());

    item.path.clear();
    if (auto* resources = Resource::ResourceService::instance(); resources && resources->figureList.count() > 1) {
        item.figure = 1;  // the circle
        auto figure = mask(8, 6);
        ASSERT_TRUE(figure);
        EXPECT_EQ(figure->width, 8u);
        EXPECT_EQ(figure->height, 6u);
    }

    item.scene = 0;
    EXPECT_FALSE(mask());
    // Scene 4 lasts twice as long as the object: fitted, it plays at double speed.
    auto& masked = *edit->getProject().getScene(4);
    masked.lastFrame = 19;
    item.scene = 4;
    EXPECT_NEAR(item.getSceneTime(context), 5.0 / 30.0, 1e-9);
    fit.value = true;
    EXPECT_NEAR(item.getSceneTime(context), 10.0 / 30.0, 1e-9);
    std::vector<std::pair<int32_t, int32_t>> asked;
    caches->image.requestSceneImage = [&](int32_t id, int32_t frame, Cache::ImageCache::SceneImageDone done) {
        asked.emplace_back(id, frame);
        auto frameImage = Media::ImageBuffer::create(87, 4, 2);
        std::fill(frameImage->data.as<uint8_t>(), frameImage->data.as<uint8_t>() + frameImage->data.size(), 255);
        done(frameImage);
    };
    EXPECT_FALSE(mask());  // not rendered yet
    item.preLoad(context);
    EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{4, 10}}));
    auto sceneMask = mask();
    ASSERT_TRUE(sceneMask);
    expectNear(readImage(*sceneMask)[5], {1, 1, 1, 1}, 0.004f, "scene mask");
}

}  // namespace

// ---------------------------------------------------------------------------
// Models drawn through the context

namespace {

// A source that draws a model the way model objects do.
class ModelSource : public Effect::EffectBase {
public:
    explicit ModelSource(std::shared_ptr<Media::ModelBuffer> model) : EffectBase(L"model test", 1, 1), model(model) {}
    std::shared_ptr<EffectBase> create() override { return nullptr; }
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext& ctx) override
    {
        model->emitVertexLists(ctx);
        return nullptr;
    }
    std::shared_ptr<Media::ModelBuffer> model;
};

// Notes what each output call was given.
class GeometryOutput : public Effect::EffectBase {
public:
    GeometryOutput() : EffectBase(L"geometry test", 2, 1) {}
    std::shared_ptr<EffectBase> create() override { return nullptr; }
    void outputVideo(Render::ObjectContext& ctx, Media::ResourceBuffer& image) override
    {
        Call c;
        c.textured = dynamic_cast<Media::VertexListTrianglePosUvNorm*>(ctx.customGeometry.get()) != nullptr;
        c.coloured = dynamic_cast<Media::VertexListTrianglePosColorNorm*>(ctx.customGeometry.get()) != nullptr;
        c.imageWidth = image.texture ? image.width : 0;
        c.zoom = ctx.view.sx;
        c.alpha = ctx.view.alpha;
        c.sampler = ctx.view.samplerOverride != nullptr;
        if (auto* list = dynamic_cast<Media::VertexListTrianglePosColorNorm*>(ctx.customGeometry.get()))
            c.red = list->vertices.front().r;
        calls.push_back(c);
    }
    struct Call {
        bool textured = false, coloured = false, sampler = false;
        uint32_t imageWidth = 0;
        float zoom = 0, alpha = 0, red = 0;
    };
    std::vector<Call> calls;
};

}  // namespace

TEST_F(MediaCacheTest, AModelDrawsATexturedAndAColouredMeshThroughTheOutput)
{
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir.file("still.tmov"), "read by the test reader");
    TestSupport::writeFile(dir.file("m.mtl"), "newmtl a\nmap_Kd still.tmov\nnewmtl b\nKd 1 0 0\nd 0.5\n");
    TestSupport::writeFile(dir.file("m.obj"),
                           "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n"
                           "usemtl a\nf 1/1/1 2/1/1 3/1/1\nusemtl b\nf 1//1 2//1 3//1\n");
    const auto model = caches->model.cache.get({dir.wfile(L"m.obj"), 0}, caches->model.loader());
    ASSERT_TRUE(model);
    ASSERT_EQ(model->meshes.size(), 2u);
    EXPECT_EQ(model->meshes[0].texture, dir.wfile(L"still.tmov"));
    auto output = std::make_shared<GeometryOutput>();
    place(1, 0, 10, {std::make_shared<ModelSource>(model), output});
    renderFrame(0);
    ASSERT_EQ(output->calls.size(), 2u);
    EXPECT_TRUE(output->calls[0].textured);
    EXPECT_EQ(output->calls[0].imageWidth, 4u);
    EXPECT_TRUE(output->calls[0].sampler);
    EXPECT_EQ(output->calls[0].alpha, 1.0f);
    EXPECT_TRUE(output->calls[1].coloured);
    EXPECT_EQ(output->calls[1].imageWidth, 0u);
    EXPECT_EQ(output->calls[1].red, 1.0f);
    EXPECT_EQ(output->calls[1].alpha, 0.5f);
    EXPECT_EQ(output->calls[1].zoom, 1.0f);
    // The cached texture is still whole after the draws.
    const auto again = caches->vram.getSharedImageResource(dir.wfile(L"still.tmov"));
    ASSERT_TRUE(again && again->texture);
}
