#pragma once
// The effects the render tests and benchmarks compose with: a source that
// hands out a prepared image, an output that draws over its own rectangle,
// filters, group and time controls and audio parts. Every effect can log its
// calls into a shared journal, so tests see the order of the walk's work.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/EffectBase.h"
#include "effect/EffectItemInteger.h"
#include "media/ResourceBuffer.h"
#include "render/ControlState.h"
#include "render/ObjectContext.h"

namespace RenderTest {

// The calls of the effects, as "name:operation@frame" lines.
class Journal {
public:
    void add(std::string line);
    std::vector<std::string> lines();
    void clear();

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class TestEffect : public Effect::EffectBase {
public:
    TestEffect(const wchar_t* name, uint8_t kind, uint8_t media, std::string tag, Journal* journal)
        : EffectBase(name, kind, media), tag(std::move(tag)), journal(journal)
    {
    }
    std::shared_ptr<EffectBase> create() override { return nullptr; }
    void note(const char* operation, const Render::ObjectContextBase& ctx);

    std::string tag;
    Journal* journal;
};

// Hands out a copy of an image filled with one premultiplied colour.
class ImageSource : public TestEffect {
public:
    ImageSource(std::string tag, Journal* journal, uint32_t width, uint32_t height, const float (&colour)[4]);
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext& ctx) override;
    void preLoadVideo(Render::ObjectContext& ctx) override;

    uint32_t width, height;
    float colour[4];
    std::unique_ptr<Media::ResourceBuffer> prepared;
    // Runs inside inputVideo (a wait on another thread, a check of the context).
    std::function<void(Render::ObjectContext&)> during;
};

// Draws the image centred on the projected object origin, unscaled, over
// its own rectangle: blend 0 through the faded copy with the premultiplied
// over state, any other mode through the blend composition over a copy of
// the frame's rectangle.
class RectOutput : public TestEffect {
public:
    RectOutput(std::string tag, Journal* journal) : TestEffect(L"基本出力", kindOutput, mediaVideo, tag, journal) {}
    void outputVideo(Render::ObjectContext& ctx, Media::ResourceBuffer& image) override;
    void getOutputView(Render::ObjectContext& ctx, Render::OutputView& view) override;
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override;

    float x = 0, y = 0, alpha = 1;
    int32_t blend = 0;
    std::shared_ptr<Platform::Gpu::Buffer> constants;
    std::vector<int> anchorSizes;
};

// Fills the image with a colour (or returns nothing when asked to).
class FillFilter : public TestEffect {
public:
    FillFilter(std::string tag, Journal* journal, const float (&colour)[4], bool returnsNothing = false);
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> input) override;
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override;
    void preLoadVideo(Render::ObjectContext& ctx) override;

    float colour[4];
    bool returnsNothing;
    // Whether the context carried anchors at each filterVideo call.
    std::vector<bool> sawAnchors;
    // Runs a copy of the image through the filters after this one.
    bool filtersACopy = false;
};

class RangeControl : public TestEffect {
public:
    RangeControl(const wchar_t* name, std::string tag, Journal* journal, int32_t range, uint8_t media = mediaVideo)
        : TestEffect(name, kindControl, media, std::move(tag), journal), range(*this, L"range", range, 0, 100)
    {
    }
    Effect::EffectItem& getLayerRange() override { return range; }
    void controlVideo(Render::ObjectContext& ctx) override;
    void controlAudio(Render::AudioObjectContext& ctx) override;
    void preLoadVideo(Render::ObjectContext& ctx) override;
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override;

    Effect::EffectItemInteger range;
};

// Moves its layers by an offset in frame pixels.
class GroupControl : public RangeControl, public Render::GroupVideoControlState {
public:
    GroupControl(std::string tag, Journal* journal, int32_t range, float dx = 0, float dy = 0)
        : RangeControl(Render::ControlName::group, std::move(tag), journal, range), dx(dx), dy(dy)
    {
    }
    void controlVideo(Render::ObjectContext& ctx) override;
    float dx, dy;
};

class AudioGroupControl : public RangeControl, public Render::GroupControlState {
public:
    AudioGroupControl(std::string tag, Journal* journal, int32_t range)
        : RangeControl(Render::ControlName::groupAudio, std::move(tag), journal, range, mediaAudio)
    {
    }
};

// Shifts the frame of its layers.
class TimeControl : public RangeControl {
public:
    TimeControl(std::string tag, Journal* journal, int32_t range, int32_t shift, uint8_t media = mediaVideo)
        : RangeControl(Render::ControlName::timeControl, std::move(tag), journal, range, media), shift(shift)
    {
    }
    void preLoadVideo(Render::ObjectContext& ctx) override;
    void preLoadAudio(Render::AudioObjectContext& ctx) override;
    int32_t shift;
};

// A constant block of the frame's samples, and an output that adds it to the mix.
class ConstantAudioSource : public TestEffect {
public:
    ConstantAudioSource(std::string tag, Journal* journal, float value)
        : TestEffect(L"音声", kindInput, mediaAudio, std::move(tag), journal), value(value)
    {
    }
    std::unique_ptr<Media::AudioBlockBuffer> inputAudio(Render::AudioObjectContext& ctx) override;
    float value;
};

class MixOutput : public TestEffect {
public:
    MixOutput(std::string tag, Journal* journal) : TestEffect(L"音声出力", kindOutput, mediaAudio, tag, journal) {}
    void outputAudio(Render::AudioObjectContext& ctx, Media::AudioBlockBuffer& block) override;
};

class GainFilter : public TestEffect {
public:
    GainFilter(std::string tag, Journal* journal, float gain)
        : TestEffect(L"音量", kindFilter, mediaAudio, std::move(tag), journal), gain(gain)
    {
    }
    std::unique_ptr<Media::AudioBlockBuffer> filterAudio(Render::AudioObjectContext& ctx,
                                                         std::unique_ptr<Media::AudioBlockBuffer> input) override;
    float gain;
};

}  // namespace RenderTest
