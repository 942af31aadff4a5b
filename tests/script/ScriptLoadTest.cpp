// The script functions that load, process and listen, on both engines:
// obj.load with each loader, setfont, obj.effect and obj.getaudio of files,
// over the drawing fixture with a scene, media caches and a reader of test
// clips of our own.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "edit/Scene.h"
#include "effect/EffectItem.h"
#include "effect/EffectService.h"
#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "plugin/InputPlugin.h"
#include "plugin/InputService.h"
#include "plugin/ScratchBuffers.h"
#include "render/CacheService.h"
#include "tests/script/ScriptDrawFixture.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ScriptTest;
using namespace std::string_literals;

// Clips of 2 s at 10 fps and 48 kHz: frame k is 4 x 2 pixels of (k, 0, 0);
// sample n of channel 0 is n / 2^20, of channel 1 its negation. "mono" in
// the name makes one channel.
class ClipFile : public Plugin::InputFile {
public:
    explicit ClipFile(const std::wstring& path)
    {
        flags = HasVideo | HasAudio;
        width = 4;
        height = 2;
        rate = 10;
        scale = 1;
        frameCount = 20;
        samplingRate = 48000;
        audioSampleCount = 2 * 48000;
        sampleFormat = 3;
        bitsPerSample = 32;
        channels = path.find(L"mono") != std::wstring::npos ? 1 : 2;
    }
    std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame) override
    {
        auto image = Media::ImageBuffer::create(87, width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = image->row(y) + x * 4;
                p[0] = 0, p[1] = 0, p[2] = static_cast<uint8_t>(frame * 10), p[3] = 255;
            }
        return image;
    }
    std::shared_ptr<Media::AudioBlockBuffer> readAudio(int32_t block) override
    {
        auto out = std::make_shared<Media::AudioBlockBuffer>();
        out->allocate(samplingRate, channels);
        for (int i = 0; i < samplingRate; ++i) {
            const float v = static_cast<float>(int64_t{block} * samplingRate + i) / 1048576.0f;
            out->getChannel(0)[i] = v;
            if (channels > 1) out->getChannel(1)[i] = -v / 2;
        }
        return out;
    }
};

class ClipReader : public Plugin::InputPlugin {
public:
    ClipReader() : InputPlugin(L"ClipReader", L"Clip (*.clip)\0*.clip\0"s, L"", ReadsVideo | ReadsAudio) {}
    std::shared_ptr<Plugin::InputFile> open(const std::wstring& path, int32_t) override
    {
        if (!std::filesystem::exists(path)) return nullptr;
        return std::make_shared<ClipFile>(path);
    }
};

class ScriptLoadTest : public DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        System::acquireInstance<Plugin::ScratchBuffers>();
        input = &System::acquireInstance<Plugin::InputService>(mainSettings);
        Plugin::registerBuiltinReaders(*input);
        input->registerReader<ClipReader>("class Test::ClipReader");
        input->updateExtTypeList();
        caches = std::make_unique<Cache::CacheService>(mainSettings, input);
        scene.videoRate = 30;
        scene.videoScale = 1;
        scene.audioRate = 48000;
        scene.width = frameWidth;
        scene.height = frameHeight;
        context.scene = &scene;
        folder = std::filesystem::temp_directory_path() / ("toriva-script-load-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        {
            Platform::Gpu::GpuLock lock;
            caches.reset();
        }
        System::releaseInstance<Plugin::InputService>();
        System::releaseInstance<Plugin::ScratchBuffers>();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        DrawFixture::TearDown();
    }
    std::string file(const std::string& name, const std::string& bytes = "clip")
    {
        const std::string path = (folder / name).string();
        TestSupport::writeFile(path, bytes);
        return path;
    }

    Plugin::InputService* input = nullptr;
    std::unique_ptr<Cache::CacheService> caches;
    Edit::Scene scene{1, 0};
    std::filesystem::path folder;
};

TEST_P(ScriptLoadTest, TextIsDrawnWithTheFontState)
{
    // The largest alpha of the image and the colour there.
    const std::string strongest =
        "local best, c = 0, 0 for y = 0, obj.h - 1 do for x = 0, obj.w - 1 do local col, a = obj.getpixel(x, y) "
        "if a > best then best, c = a, col end end end ";
    expectCases({
        // Neither a file nor a figure: drawn as text; obj shows the new size.
        {"(function() obj.load('hello') return obj.w > 0, obj.h > 0, obj.ox end)()", "true,true,0"},
        {"(function() setfont('', 20) obj.load('text', 'AB') local w, h = obj.w, obj.h setfont('', 40) "
         "obj.load('text', 'AB') return obj.w > w, obj.h > h end)()",
         "true,true"},
        // Decoration types beyond the list take its last entry, which has an edge.
        {"(function() setfont('', 40, 99) obj.load('text', 'A') local a, b = obj.w, obj.h obj.setfont('', 40, 6) "
         "obj.load('text', 'A') local c, d = obj.w, obj.h setfont('', 40, 0) obj.load('text', 'A') "
         "return a == c, b == d, a > obj.w end)()",
         "true,true,true"},
        {("(function() setfont('', 40, 0, 0xFF0000) obj.load('text', 'H') " + strongest + "return best > 0.9, c end)()")
             .c_str(),
         "true,16711680"},
        // The view is reset before a load and obj set again after it.
        {"(function() obj.ox = 5 obj.zoom = 2 obj.alpha = 0.5 obj.load('plane', 3, 2) "
         "return obj.ox, obj.zoom, obj.alpha, obj.w, obj.h end)()",
         "0,1,1,3,2"},
    });
    // An empty text draws nothing and keeps the image.
    EXPECT_EQ(run("obj.load('text', '') out = join(obj.w, obj.h)", solid(2, 2, red)), "2,2");
}

TEST_P(ScriptLoadTest, SetfontSetsTheGivenFieldsForTheRunOnly)
{
    const Plugin::ScriptFontState& font = Plugin::runState().font;
    run("setfont('Noto Sans')");
    EXPECT_EQ(font.name, L"Noto Sans");
    EXPECT_EQ(font.size, 40.0f);
    EXPECT_EQ(font.type, 0);
    EXPECT_EQ(font.color1, 0xFFFFFFFFu);
    EXPECT_EQ(font.color2, 0xFF000000u);
    run("obj.setfont('A', 20.5, 3, 0x102030, 0x405060)");
    EXPECT_EQ(font.name, L"A");
    EXPECT_EQ(font.size, 20.5f);
    EXPECT_EQ(font.type, 3);
    EXPECT_EQ(font.color1, 0xFF102030u);
    EXPECT_EQ(font.color2, 0xFF405060u);
    run("setfont()");
    EXPECT_EQ(font.name, L"");
    EXPECT_EQ(font.size, 40.0f);
    EXPECT_EQ(font.color1, 0xFFFFFFFFu);
}

TEST_P(ScriptLoadTest, PlanesFramesAndTheTemporaryBuffer)
{
    expectCases({
        {"(function() obj.load('plane', 0, 5) return obj.w, obj.h, obj.getpixel(0, 0) end)()", "0,0"},
        {"(function() obj.load('plane', 3, 2, 0x00FF00) return obj.w, obj.h, obj.getpixel(2, 1, 'rgb') end)()",
         "3,2,0,255,0,255"},
        {"(function() obj.load('plane', 3, 2) return obj.getpixel(1, 1, 'rgb') end)()", "0,0,0,0"},
        {"(function() obj.load('plane', 0/0, 2, 0/0) return obj.w end)()", "0"},
        {"(function() obj.load('plane', 2, 1, 1/0) return obj.getpixel(0, 0, 'rgb') end)()", "0,0,0,255"},
        // The frame holds what the script copies into it.
        {"(function() obj.load('plane', 16, 8, 0x336699) obj.copybuffer('framebuffer', 'obj') "
         "obj.load('framebuffer') local w, h = obj.w, obj.h obj.load('framebuffer', 2, 1, 4, 3) "
         "return w, h, obj.w, obj.h, obj.getpixel(3, 2, 'rgb') end)()",
         "16,8,4,3,51,102,153,255"},
        {"(function() obj.load('framebuffer', 14, 6, 4, 4) return obj.w, obj.h end)()", "2,2"},
        {"obj.load('tempbuffer')", "error: tempbuffer not exist"},
    });
    // A rectangle beyond the frame logs and keeps the image.
    EXPECT_EQ(run("obj.load('framebuffer', 20, 0, 4, 4) out = join(obj.w, obj.h)", solid(2, 2, red)), "2,2");
    EXPECT_EQ(scriptLines("invalid framebuffer range"), 1u);

    // The temporary buffer: a rectangle of it, cut to what it holds.
    EXPECT_EQ(run("obj.copybuffer('tmp', 'obj') obj.load('plane', 1, 1) obj.load('tempbuffer', 2, 0, 5, 5) "
                  "out = join(obj.w, obj.h, obj.getpixel(1, 1, 'rgb'))",
                  solid(4, 2, red, blue)),
              "2,2,0,0,255,255");
    EXPECT_EQ(run("obj.load('tempbuffer') out = join(obj.w, obj.h, obj.getpixel(0, 0, 'rgb'))"), "4,2,255,0,0,255");
    EXPECT_EQ(run("obj.load('tempbuffer', 0, 0, 0, 1) out = join(obj.w, obj.h)", solid(2, 2, red)), "2,2");
    EXPECT_EQ(scriptLines("invalid tempbuffer range"), 1u);
}

TEST_P(ScriptLoadTest, FiguresByNameOrFile)
{
    const std::string svg = file("shape.svg",
                                 "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                                 "<rect width='10' height='10' fill='#000'/></svg>");
    const std::string broken = file("broken.svg", "not a drawing");
    expectCases({
        {"(function() obj.load('figure', '四角形', 0xFF0000, 20) return obj.w, obj.h, obj.getpixel(10, 10, 'rgb') "
         "end)()",
         "20,20,255,0,0,255"},
        // Inferred from the name, white at 100 by default.
        {"(function() obj.load('円') return obj.w, obj.h, obj.getpixel(50, 50, 'rgb') end)()",
         "100,100,255,255,255,255"},
        {"(function() obj.load('figure', '円', 0xFF0000, 0) return obj.w end)()", "0"},
        {("(function() obj.load('" + svg + "', 0x0000FF, 12) return obj.w, obj.getpixel(6, 6, 'rgb') end)()").c_str(),
         "12,0,0,255,255"},
        {("obj.load('" + broken + "')").c_str(), "error: not supported figure file"},
        {"obj.load('figure', 'no such figure')", "error: figure not exist"},
    });
}

TEST_P(ScriptLoadTest, MoviesAndImagesThroughTheCaches)
{
    const std::string clip = file("movie.clip");
    Fixtures::Picture picture{2, 1, {10, 20, 30, 255, 200, 100, 50, 255}};
    const std::string image = file("still.bmp", Fixtures::bmp(picture, 32));
    // Frame 14 of the clip, at 1.4 s; the object's own time (frame 0) by default.
    expectCases({
        {("(function() local n = obj.load('movie', '" + clip + "', 1.4) return n, obj.w, obj.h, " +
          "obj.getpixel(0, 0, 'rgb') end)()")
             .c_str(),
         "2,4,2,140,0,0,255"},
        {("(function() local n = obj.load('" + clip + "') return n, obj.getpixel(0, 0, 'rgb') end)()").c_str(),
         "2,0,0,0,255"},
        {("(function() local n = obj.load('movie', '" + (folder / "missing.clip").string() +
          "') return n, obj.w end)()")
             .c_str(),
         "0,0"},
        {("(function() obj.load('" + image + "') return obj.w, obj.h, obj.getpixel(1, 0, 'rgb') end)()").c_str(),
         "2,1,200,100,50,255"},
        {"(function() obj.load('image', '') return obj.w end)()", "0"},
        // A load of the image the object shows: written to meanwhile, it is
        // the file's again; the values of obj are set again either way.
        {("(function() obj.load('image', '" + image +
          "') obj.putpixel(1, 0, 0xFF0000, 1) obj.ox = 5 obj.load('image', '" + image +
          "') local a = obj.getpixel(1, 0, 'rgb') obj.w = 9 obj.load('image', '" + image +
          "') return obj.ox, obj.w, a, obj.getpixel(0, 0, 'rgb') end)()")
             .c_str(),
         "0,2,200,10,20,30,255"},
    });
}

TEST_P(ScriptLoadTest, EffectsRunFollowingFiltersOrANamedOne)
{
    // Clipping one row off the top: a filter after the script.
    auto clipping = effects->createEffect(L"クリッピング");
    ASSERT_NE(clipping, nullptr);
    for (Effect::EffectItem* item : clipping->items)
        if (item->name == L"上") item->fromString("1");
    object->effects.push_back(clipping);
    EXPECT_EQ(run("obj.effect() out = join(obj.w, obj.h)", solid(4, 3, red)), "4,2");
    object->effects.pop_back();

    // A named filter: its parameters by name, an unknown one skipped.
    EXPECT_EQ(run("obj.effect('クリッピング', '左', 1, 'nope', 3, '下', 1) out = join(obj.w, obj.h)", solid(4, 3, red)),
              "3,2");
    EXPECT_EQ(scriptLines("invalid filter effect param. effect=クリッピング param=nope"), 1u);
    for (const char* name : {"no such effect", "標準描画"}) {
        EXPECT_EQ(run("obj.effect('"s + name + "', 'X', 1) out = join(obj.w, obj.h)", solid(4, 3, red)), "4,3");
        EXPECT_EQ(scriptLines("invalid filter effect. effect="s + name), 1u) << name;
    }
    // Without an image nothing happens.
    EXPECT_EQ(run("obj.effect('no such effect') out = 'done'"), "done");
    EXPECT_TRUE(logged.empty());
}

TEST_P(ScriptLoadTest, AudioOfAFileForTheFrame)
{
    const std::string stereo = file("sound.clip");
    const std::string mono = file("sound-mono.clip");
    // Frame 3 of a 30 fps scene: samples 4800 to 6399 of the object.
    context.frame = 3;
    context.time = 3;
    expectCases({
        {("obj.getaudio(nil, '" + stereo + "', 'pcm', 0)").c_str(), ""},
        {("(function() local n, rate, t = obj.getaudio(nil, '" + stereo + "', 'pcm', 100) " +
          "return n, rate, #t, t[1], t[100] end)()")
             .c_str(),
         "100,48000,100,75,76.546875"},
        {("(function() local n = obj.getaudio(nil, '" + stereo + "', 'pcm') return n end)()").c_str(), "1600"},
        // Into the script's table; ".l" keeps the left channel.
        {("(function() local t = {} local n, rate = obj.getaudio(t, '" + stereo + "', 'pcm.l', 2) " +
          "return n, rate, t[1], t[2] end)()")
             .c_str(),
         "2,48000,150,150.03125"},
        {("(function() local t = {} obj.getaudio(t, '" + stereo + "', 'pcm.r', 1) return t[1] end)()").c_str(), "-75"},
        // A one-channel file counts its channel twice; ".l" silences it.
        {("(function() local n, r, t = obj.getaudio(nil, '" + mono + "', 'pcm', 1) return t[1] end)()").c_str(), "300"},
        {("(function() local n, r, t = obj.getaudio(nil, '" + mono + "', 'pcm.l', 3) return n, t[1], t[3] end)()")
             .c_str(),
         "3,0,0"},
        {("(function() local n, r, t = obj.getaudio(nil, '" + mono + "', 'spectrum', 8) return n end)()").c_str(), "8"},
        {("(function() local n, r, t = obj.getaudio(nil, '" + mono + "', 'fourier') return n end)()").c_str(), "1024"},
        {("obj.getaudio(nil, '" + (folder / "missing.clip").string() + "', 'pcm')").c_str(), ""},
    });
}

INSTANTIATE_TEST_SUITE_P(Engines, ScriptLoadTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
