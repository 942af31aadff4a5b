// "音声波形表示": waveform and spectrum pictures of known blocks checked
// pixel by pixel, the presets, a scene's own sound, and a wait for that
// sound ended by stopping the workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "effect/EffectItemButton.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "objects/WaveImageInput.h"
#include "tests/render/RenderFixture.h"

namespace {

using RenderTest::Px;

template <class Item>
Item& item(Effect::EffectBase& effect, const wchar_t* name)
{
    return *dynamic_cast<Item*>(dynamic_cast<Effect::BuiltinEffect&>(effect).findItem(name));
}

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<float> alpha;
    float at(uint32_t x, uint32_t y) const { return alpha.at(static_cast<size_t>(y) * width + x); }
    // The rows of a column that are drawn.
    std::vector<uint32_t> column(uint32_t x) const
    {
        std::vector<uint32_t> rows;
        for (uint32_t y = 0; y < height; ++y)
            if (at(x, y) > 0.5f) rows.push_back(y);
        return rows;
    }
};

Media::AudioBlockBuffer block(int samples, const std::function<float(int)>& value)
{
    Media::AudioBlockBuffer b;
    b.allocate(samples, 2);
    for (int i = 0; i < samples; ++i) b.getChannel(0)[i] = b.getChannel(1)[i] = value(i);
    return b;
}

class WaveImage : public RenderTest::RenderFixture {
protected:
    WaveImage() { wave = std::make_shared<Effect::WaveImageInputEffect>(); }

    void set(const wchar_t* name, double value) { item<Effect::EffectItemNumber>(*wave, name).setValue(value, 0); }
    void setInt(const wchar_t* name, int32_t value) { item<Effect::EffectItemInteger>(*wave, name).value = value; }
    void setCheck(const wchar_t* name, bool value) { item<Effect::EffectItemCheck>(*wave, name).value = value; }

    Picture draw(const Media::AudioBlockBuffer& samples)
    {
        Render::ObjectContext ctx;
        ctx.scene = &scene();
        ctx.setObject(std::make_shared<Edit::Object>(0, 0, 100));
        Picture p;
        Platform::Gpu::GpuLock lock;
        auto image = wave->drawBlock(ctx, samples);
        if (!image) return p;
        p.width = image->width;
        p.height = image->height;
        std::vector<uint16_t> halves(size_t{p.width} * p.height * 4);
        Media::CpuAccessBuffer::readBack(image->texture, halves.data(), p.width * 8);
        for (size_t i = 3; i < halves.size(); i += 4) p.alpha.push_back(Half::toFloat(halves[i]));
        image.reset();
        return p;
    }

    std::shared_ptr<Effect::WaveImageInputEffect> wave;
};

TEST_F(WaveImage, SilenceIsAFlatMiddleLineAndTheVolumeScalesTheLevel)
{
    set(L"横幅", 20);
    set(L"高さ", 10);
    const Picture silent = draw(block(1600, [](int) { return 0.0f; }));
    ASSERT_EQ(silent.width, 20u);
    ASSERT_EQ(silent.height, 10u);
    for (uint32_t x : {0u, 9u, 19u}) EXPECT_EQ(silent.column(x), (std::vector<uint32_t>{5, 6})) << x;

    // The mono samples are the channels' sum: 0.25 in each is 0.5, at 100 %
    // level trunc(16 x 0.625) = 10, at 200 % trunc(16 x 0.75) = 12; at
    // 1000 % it lies below the picture and is cut off.
    set(L"高さ", 16);
    struct Case {
        double volume;
        std::vector<uint32_t> rows;
    };
    for (const Case& c : {Case{100, {10, 11}}, Case{200, {12, 13}}, Case{1000, {}}}) {
        set(L"音量", c.volume);
        EXPECT_EQ(draw(block(1600, [](int) { return 0.25f; })).column(7), c.rows) << c.volume;
    }
}

TEST_F(WaveImage, MoreColumnsThanSamplesDrawOneColumnPerSample)
{
    // A ramp from -1 to 1 over 1600 samples (the sum of the channels): 4000
    // columns asked, 1600 drawn, two pixels each, so near the right edge the
    // line is at the last samples' level, about trunc(16 x 0.75) = 12; a
    // column past the samples would lie at the middle, rows 8 and 9.
    set(L"横幅", 3200);
    set(L"高さ", 16);
    setInt(L"横解像度", 4000);
    const Picture p = draw(block(1600, [](int i) { return (i / 1599.0f * 2 - 1) / 2; }));
    ASSERT_EQ(p.width, 3200u);
    const auto nearEnd = p.column(3197);
    ASSERT_FALSE(nearEnd.empty());
    EXPECT_EQ(nearEnd.back(), 13u);
    EXPECT_GE(nearEnd.front(), 10u);
    EXPECT_EQ(p.column(0).front(), 4u);
}

TEST_F(WaveImage, SpectraOfSilenceAndTheMirroredPresetWithItsGaps)
{
    set(L"横幅", 40);
    set(L"高さ", 11);
    setCheck(L"スペクトラム表示", true);
    const auto silence = block(1600, [](int) { return 0.0f; });
    const Picture plain = draw(silence);
    ASSERT_EQ(plain.width, 40u);
    for (float a : plain.alpha) ASSERT_EQ(a, 0.0f);

    // "Type5": 40 bars, 40 rows, mirrored, 80 % gaps between the bars only.
    auto object = place(0, 0, 10, {wave});
    scene().focusObject = object;
    EXPECT_TRUE(wave->choosePreset(4));
    EXPECT_EQ(item<Effect::EffectItemInteger>(*wave, L"横解像度").value, 40);
    EXPECT_EQ(item<Effect::EffectItemInteger>(*wave, L"縦解像度").value, 40);
    EXPECT_EQ(item<Effect::EffectItemInteger>(*wave, L"横スペース").value, 80);
    EXPECT_EQ(item<Effect::EffectItemInteger>(*wave, L"縦スペース").value, 0);
    EXPECT_TRUE(item<Effect::EffectItemCheck>(*wave, L"ミラー表示").value);
    set(L"横幅", 400);
    set(L"高さ", 41);
    const Picture mirrored = draw(silence);
    ASSERT_EQ(mirrored.width, 400u);
    // Only the middle row, and of each 10-pixel bar its middle 2 pixels.
    for (uint32_t y = 0; y < 41; ++y)
        for (uint32_t x = 0; x < 20; ++x)
            EXPECT_EQ(mirrored.at(x, y) > 0.5f, y == 20 && (x % 10 == 4 || x % 10 == 5)) << x << "," << y;

    undo->undo();
    EXPECT_EQ(item<Effect::EffectItemInteger>(*wave, L"横解像度").value, 0);
    EXPECT_FALSE(item<Effect::EffectItemCheck>(*wave, L"ミラー表示").value);

    // The preset button offers the five labels and takes the one chosen.
    std::vector<std::wstring> offered;
    Effect::WaveImageInputEffect::setPresetMenuHook([&](const std::vector<std::wstring>& labels) {
        offered = labels;
        return 2;
    });
    item<Effect::EffectItemButton>(*wave, L"波形のプリセット").callback();
    Effect::WaveImageInputEffect::setPresetMenuHook({});
    EXPECT_EQ(offered, (std::vector<std::wstring>{L"Type1", L"Type2", L"Type3", L"Type4", L"Type5"}));
    EXPECT_EQ(item<Effect::EffectItemInteger>(*wave, L"横解像度").value, 32);
    EXPECT_EQ(item<Effect::EffectItemInteger>(*wave, L"縦スペース").value, 25);
    scene().focusObject.reset();
    EXPECT_FALSE(wave->choosePreset(1));
}

TEST_F(WaveImage, WithoutAFileItDrawsTheScenesOwnSound)
{
    scene().width = 16;
    scene().height = 16;
    place(0, 0, 10,
          {std::make_shared<RenderTest::ConstantAudioSource>("tone", &journal, 0.5f),
           std::make_shared<RenderTest::MixOutput>("tone", &journal)});
    set(L"横幅", 10);
    set(L"高さ", 10);
    place(1, 0, 10, {wave, std::make_shared<RenderTest::RectOutput>("wave", &journal)});
    const auto r = renderFrame(4);
    // The picture spans frame rows 3 to 12; 0.5 in both channels sums to 1,
    // level trunc(10 x 0.75) = 7: frame rows 10 and 11.
    for (int y = 3; y < 13; ++y) EXPECT_NEAR(at(r, 8, y)[3], y == 10 || y == 11 ? 1.0f : 0.0f, 2e-3f) << y;
}

TEST_F(WaveImage, StoppingTheWorkersEndsAWaitForSceneSound)
{
    place(1, 0, 10, {wave, std::make_shared<RenderTest::RectOutput>("wave", &journal)});
    const float red[4] = {1, 0, 0, 1};
    sprite(2, 0, 10, red, 2, 2, 0, 0, 0, 1, {}, "after");
    // The audio worker is kept busy, so the scene sound stays queued.
    Sync::Event release, busy;
    render->audio.postRequestTask(Render::RenderTaskType::Other, [&] {
        busy.set();
        release.wait();
    });
    busy.wait();
    std::promise<bool> drawn;
    video().requestRenderingFrame(
        Render::RenderTaskType::Other, 2,
        [&](int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) { drawn.set_value(target.texture != nullptr); });
    // The walk has asked for the sound once it pre-loads the next layer.
    const auto asked = [&] {
        const auto lines = journal.lines();
        return std::find(lines.begin(), lines.end(), "after:preload@2") != lines.end();
    };
    while (!asked()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread stopper([&] { render->stopWorkers(); });
    release.set();
    auto done = drawn.get_future();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    stopper.join();
}

}  // namespace
