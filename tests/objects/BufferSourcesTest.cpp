// The sources that take what the render has made so far: a copy of the
// frame, of the sound mixed in the block, and the previous object's final
// picture.
#include <gtest/gtest.h>

#include "effect/EffectItemCheck.h"
#include "objects/BufferSources.h"
#include "tests/render/RenderFixture.h"

namespace {

using RenderTest::Px;

template <class Item>
Item& item(Effect::EffectBase& effect, const wchar_t* name)
{
    return *dynamic_cast<Item*>(dynamic_cast<Effect::BuiltinEffect&>(effect).findItem(name));
}

const float red[4] = {1, 0, 0, 1};
const float green[4] = {0, 1, 0, 1};
const float halfBlue[4] = {0, 0, 0.5f, 0.5f};

class BufferSources : public RenderTest::RenderFixture {
protected:
    std::shared_ptr<RenderTest::RectOutput> output(float x)
    {
        auto out = std::make_shared<RenderTest::RectOutput>("out", &journal);
        out->x = x;
        return out;
    }

    std::vector<float> renderAudio(int32_t frame)
    {
        std::vector<float> left;
        Sync::Event done;
        render->audio.requestRenderingAudio(
            Render::RenderTaskType::Other, frame, [&](int32_t, Media::AudioBuffer& buffer) {
                if (buffer.samples > 0) left.assign(buffer.getChannel(0), buffer.getChannel(0) + buffer.samples);
                done.set();
            });
        done.wait();
        render->audio.waitForRequests();
        return left;
    }
};

TEST_F(BufferSources, TheFrameBufferIsCopiedMovedAndOptionallyClearedOrMadeOpaque)
{
    // Layers 0 and 1 cover x 0..1 (half transparent) and 2..5; the copy is drawn 8 pixels to the right.
    struct Case {
        bool keepAlpha, clear;
        Px before, moved, left, transparent;  // at x 3, 11, 0 and 15 (a copy of the empty x 7)
    };
    const Px none{0, 0, 0, 0}, r{1, 0, 0, 1}, black{0, 0, 0, 1}, blue{0, 0, 0.5f, 0.5f};
    for (const Case& c : {Case{true, true, none, r, none, none}, Case{true, false, r, r, blue, none},
                          Case{false, true, none, r, none, black}}) {
        const std::string what = std::string(c.keepAlpha ? "keep" : "opaque") + (c.clear ? " clear" : "");
        sprite(0, 0, 10, halfBlue, 2, 8, -7);
        sprite(1, 0, 10, red, 4, 2, -4);
        auto frame = std::make_shared<Effect::FrameLoadEffect>();
        item<Effect::EffectItemCheck>(*frame, L"アルファチャンネルを維持").value = c.keepAlpha;
        item<Effect::EffectItemCheck>(*frame, L"フレームバッファをクリア").value = c.clear;
        place(2, 0, 10, {frame, output(8)});
        const auto result = renderFrame(5);
        expectNear(at(result, 3, 3), c.before, 2e-3f, what + ": where layer 1 was");
        expectNear(at(result, 11, 3), c.moved, 2e-3f, what + ": layer 1 moved");
        expectNear(at(result, 0, 3), c.left, 2e-3f, what + ": left of the copy");
        expectNear(at(result, 15, 0), c.transparent, 2e-3f, what + ": a transparent part of the copy");
        for (const auto& entry : scene().layers)
            for (const auto& o : entry->objects) scene().detachObject(*o);
        scene().updateLayers();
    }
}

TEST_F(BufferSources, TheAudioBufferTakesTheMixBeforeItThroughItsFilters)
{
    for (bool clear : {true, false}) {
        place(0, 0, 10,
              {std::make_shared<RenderTest::ConstantAudioSource>("a", &journal, 0.25f),
               std::make_shared<RenderTest::MixOutput>("a", &journal)});
        place(1, 0, 10,
              {std::make_shared<RenderTest::ConstantAudioSource>("b", &journal, 0.5f),
               std::make_shared<RenderTest::MixOutput>("b", &journal)});
        auto buffer = std::make_shared<Effect::AudioBufferLoadEffect>();
        item<Effect::EffectItemCheck>(*buffer, L"オーディオバッファをクリア").value = clear;
        place(2, 0, 10,
              {buffer, std::make_shared<RenderTest::MixOutput>("c", &journal),
               std::make_shared<RenderTest::GainFilter>("gain", &journal, 2.0f)});
        const std::vector<float> left = renderAudio(3);
        ASSERT_FALSE(left.empty());
        EXPECT_FLOAT_EQ(left.front(), clear ? 1.5f : 2.25f);
        EXPECT_FLOAT_EQ(left.back(), clear ? 1.5f : 2.25f);
        for (const auto& entry : scene().layers)
            for (const auto& o : entry->objects) scene().detachObject(*o);
        scene().updateLayers();
    }
}

TEST_F(BufferSources, ThePreviousObjectIsTheFinalPictureBeforeAndIsUsedOnce)
{
    // Layer 0's picture is filled green by its filter: that final picture is
    // what follows, shown again by each previous-object source in turn.
    auto fill = std::make_shared<RenderTest::FillFilter>("fill", &journal, green);
    sprite(0, 0, 4, red, 2, 2, -6, 0, 0, 1, {fill});
    place(1, 0, 10, {std::make_shared<Effect::BeforeObjectLoadEffect>(), output(-2)});
    place(2, 0, 10, {std::make_shared<Effect::BeforeObjectLoadEffect>(), output(4)});
    const auto first = renderFrame(2);
    expectNear(at(first, 2, 3), {0, 1, 0, 1}, 2e-3f, "layer 0 itself");
    expectNear(at(first, 6, 3), {0, 1, 0, 1}, 2e-3f, "after layer 0");
    expectNear(at(first, 12, 3), {0, 1, 0, 1}, 2e-3f, "after the previous-object source");

    // Without layer 0 the first such source has nothing before it in its
    // frame: the last picture of the render before is not taken over.
    const auto later = renderFrame(7);
    for (int x : {2, 6, 12}) expectNear(at(later, x, 3), {0, 0, 0, 0}, 2e-3f, "nothing at " + std::to_string(x));
}

}  // namespace
