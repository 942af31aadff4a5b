#include "objects/Outputs.h"

#include <immintrin.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "core/Failure.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectItemSelect.h"
#include "media/AudioBuffer.h"
#include "media/SampleConvert.h"
#include "render/ObjectContext.h"
#include "render/OutputView.h"

namespace Effect {

namespace {

template <class Item>
Item* itemOf(const BuiltinEffect& effect, const wchar_t* name)
{
    auto* item = dynamic_cast<Item*>(effect.findItem(name));
    if (!item) throw System::makeNoteException("Effect::BasicOutput", "item not found.", System::String::toAnsi(name));
    return item;
}

double valueOf(const EffectItemNumber* item, const Render::ObjectContextBase& ctx)
{
    return item->getValue(ctx.valueContext());
}

float roundAway(double v)
{
    return static_cast<float>(std::round(v));
}

bool whole(float v)
{
    return v == std::trunc(v);
}

// A select value other than 0 replaces the incoming mode (one a script set).
void applyBlend(const EffectItemSelect* item, Render::OutputView& view)
{
    if (item->value != 0) view.blend = OutputShaderEffect::clampBlend(item->value);
}

#define TORIVA_FMA __attribute__((target("avx2,fma")))

TORIVA_FMA int mixGroups(float* output, const float* source, float gain, int count)
{
    const __m256 g = _mm256_set1_ps(gain);
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(output + i, _mm256_fmadd_ps(g, _mm256_loadu_ps(source + i), _mm256_loadu_ps(output + i)));
    return i;
}

bool hasFma()
{
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return supported;
}

}  // namespace

// ---------------------------------------------------------------------------

void OutputAudioEffect::mixChannel(float* output, const float* source, float gain, int count)
{
    if (!output || !source || count <= 0) return;
    int i = hasFma() ? mixGroups(output, source, gain, count) : 0;
    for (; i < count; ++i) output[i] = std::fma(gain, source[i], output[i]);
}

void OutputAudioEffect::mixAudio(Render::AudioObjectContext& ctx, Media::AudioBlockBuffer& output,
                                 const Media::AudioBlockBuffer& source)
{
    float gainLeft = ctx.gainLeft, gainRight = ctx.gainRight;
    if (const Render::GroupAudioControlState* group = ctx.groupState()) {
        gainLeft *= group->gainLeft;
        gainRight *= group->gainRight;
    }
    const int n = std::min(output.samples, source.samples);
    if (n <= 0 || output.channels <= 0 || source.channels <= 0) return;
    mixChannel(output.getChannel(0), source.getChannel(0), gainLeft, n);
    mixChannel(output.getChannel(1), source.getChannel(1), gainRight, n);
}

// ---------------------------------------------------------------------------

BasicOutput::BasicOutput(BuiltinEffect& self)
    : MoveEffect(self),
      x_(itemOf<EffectItemNumber>(self, L"X")),
      y_(itemOf<EffectItemNumber>(self, L"Y")),
      z_(itemOf<EffectItemNumber>(self, L"Z")),
      centreX_(itemOf<EffectItemNumber>(self, L"中心X")),
      centreY_(itemOf<EffectItemNumber>(self, L"中心Y")),
      centreZ_(itemOf<EffectItemNumber>(self, L"中心Z")),
      rotationX_(itemOf<EffectItemNumber>(self, L"X軸回転")),
      rotationY_(itemOf<EffectItemNumber>(self, L"Y軸回転")),
      rotationZ_(itemOf<EffectItemNumber>(self, L"Z軸回転")),
      zoom_(itemOf<EffectItemNumber>(self, L"拡大率")),
      aspect_(itemOf<EffectItemNumber>(self, L"縦横比")),
      transparency_(itemOf<EffectItemNumber>(self, L"透明度")),
      blend_(itemOf<EffectItemSelect>(self, L"合成モード"))
{
    anchorGroup = itemOf<EffectItemNumberGroup>(self, L"Group");
    zoomItem = zoom_;
}

void BasicOutput::outputPlaced(Render::ObjectContext& ctx, Media::ResourceBuffer& image)
{
    Media::RenderBuffer* frame = ctx.view.target;
    if (!frame) return;
    if (ctx.directOutput)
        drawDirect(ctx, *frame, image);
    else
        drawObject(ctx, *frame, image);
}

void BasicOutput::viewPlaced(Render::ObjectContext& ctx, Render::OutputView& view) const
{
    if (!ctx.positionDone) {
        view.x += static_cast<float>(valueOf(x_, ctx));
        view.y += static_cast<float>(valueOf(y_, ctx));
        view.z += static_cast<float>(valueOf(z_, ctx));
    }
    if (!ctx.transformDone) {
        view.rx += static_cast<float>(valueOf(rotationX_, ctx));
        view.ry += static_cast<float>(valueOf(rotationY_, ctx));
        view.rz += static_cast<float>(valueOf(rotationZ_, ctx));
        view.cx += static_cast<float>(valueOf(centreX_, ctx));
        view.cy += static_cast<float>(valueOf(centreY_, ctx));
        view.cz += static_cast<float>(valueOf(centreZ_, ctx));
        const double f = valueOf(zoom_, ctx) * 0.01;
        if (f != 1.0) {
            view.sx = static_cast<float>(view.sx * f);
            view.sy = static_cast<float>(view.sy * f);
            view.sz = static_cast<float>(view.sz * f);
        }
        const double a = valueOf(aspect_, ctx);
        if (a > 0) view.sx = static_cast<float>(view.sx * (100.0 - a) * 0.01);
        if (a < 0) view.sy = static_cast<float>(view.sy * (a + 100.0) * 0.01);
    }
    view.alpha = static_cast<float>(view.alpha * (1.0 - valueOf(transparency_, ctx) * 0.01));
    applyBlend(blend_, view);
}

VideoOutputEffect::VideoOutputEffect() : BasicOutput(static_cast<BuiltinEffect&>(*this)) {}

void VideoOutputEffect::collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height)
{
    MoveEffect::collectAnchor(ctx, width, height);
}

bool VideoOutputEffect::anchorEvent(Anchor::AnchorEvent& event)
{
    return MoveEffect::anchorEvent(event);
}

void VideoOutputEffect::outputVideo(Render::ObjectContext& ctx, Media::ResourceBuffer& image)
{
    outputPlaced(ctx, image);
}

void VideoOutputEffect::getOutputView(Render::ObjectContext& ctx, Render::OutputView& view)
{
    viewPlaced(ctx, view);
}

std::shared_ptr<EffectBase> VideoOutputEffect::create()
{
    return std::make_shared<VideoOutputEffect>();
}

MovieOutputEffect::MovieOutputEffect()
    : BasicOutput(static_cast<BuiltinEffect&>(*this)), volume_(itemOf<EffectItemNumber>(*this, L"音量"))
{
}

void MovieOutputEffect::collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height)
{
    MoveEffect::collectAnchor(ctx, width, height);
}

bool MovieOutputEffect::anchorEvent(Anchor::AnchorEvent& event)
{
    return MoveEffect::anchorEvent(event);
}

void MovieOutputEffect::outputVideo(Render::ObjectContext& ctx, Media::ResourceBuffer& image)
{
    outputPlaced(ctx, image);
}

void MovieOutputEffect::getOutputView(Render::ObjectContext& ctx, Render::OutputView& view)
{
    viewPlaced(ctx, view);
}

void MovieOutputEffect::outputAudio(Render::AudioObjectContext& ctx, Media::AudioBlockBuffer& block)
{
    const auto v = static_cast<float>(valueOf(volume_, ctx) * 0.01);
    ctx.gainLeft *= v;
    ctx.gainRight *= v;
    if (ctx.output) mixAudio(ctx, *ctx.output, block);
}

std::shared_ptr<EffectBase> MovieOutputEffect::create()
{
    return std::make_shared<MovieOutputEffect>();
}

// ---------------------------------------------------------------------------

SimpleOutputEffect::SimpleOutputEffect()
    : x_(itemOf<EffectItemNumber>(*this, L"X")),
      y_(itemOf<EffectItemNumber>(*this, L"Y")),
      zoom_(itemOf<EffectItemNumber>(*this, L"拡大率")),
      transparency_(itemOf<EffectItemNumber>(*this, L"透明度")),
      blend_(itemOf<EffectItemSelect>(*this, L"合成モード"))
{
}

void SimpleOutputEffect::getOutputView(Render::ObjectContext& ctx, Render::OutputView& view)
{
    if (!ctx.positionDone) {
        view.x += roundAway(valueOf(x_, ctx));
        view.y += roundAway(valueOf(y_, ctx));
    }
    if (!ctx.transformDone) {
        const double f = valueOf(zoom_, ctx) * 0.01;
        if (f != 1.0) {
            view.sx = static_cast<float>(view.sx * f);
            view.sy = static_cast<float>(view.sy * f);
            view.sz = static_cast<float>(view.sz * f);
        }
    }
    view.alpha = static_cast<float>(view.alpha * (1.0 - valueOf(transparency_, ctx) * 0.01));
    applyBlend(blend_, view);
}

void SimpleOutputEffect::outputVideo(Render::ObjectContext& ctx, Media::ResourceBuffer& image)
{
    Media::RenderBuffer* frame = ctx.view.target;
    if (!frame) return;
    const Render::OutputView& v = ctx.view;
    const bool wholePixel = valueOf(zoom_, ctx) * 0.01 == 1.0 && v.sx == 1 && v.sy == 1 && v.sz == 1 && v.rx == 0 &&
                            v.ry == 0 && v.rz == 0 && whole(v.x) && whole(v.y) && whole(v.z) && whole(v.cx) &&
                            whole(v.cy) && whole(v.cz);
    if (wholePixel) {
        if (!ctx.positionDone) {
            ctx.view.x += roundAway(valueOf(x_, ctx));
            ctx.view.y += roundAway(valueOf(y_, ctx));
        }
        drawDirect(ctx, *frame, image);
        return;
    }
    // Flat, whatever camera or group governs the layer.
    ctx.view.camera.reset();
    ctx.view.group.reset();
    drawObject(ctx, *frame, image);
}

std::shared_ptr<EffectBase> SimpleOutputEffect::create()
{
    return std::make_shared<SimpleOutputEffect>();
}

// ---------------------------------------------------------------------------

AudioOutputEffect::AudioOutputEffect()
    : volume_(itemOf<EffectItemNumber>(*this, L"音量")), pan_(itemOf<EffectItemNumber>(*this, L"左右"))
{
}

void AudioOutputEffect::outputAudio(Render::AudioObjectContext& ctx, Media::AudioBlockBuffer& block)
{
    const auto v = static_cast<float>(valueOf(volume_, ctx) * 0.01);
    ctx.gainLeft *= v;
    ctx.gainRight *= v;
    const double p = valueOf(pan_, ctx) * 0.01;
    if (p > 0) ctx.gainLeft = static_cast<float>(ctx.gainLeft * (1.0 - p));
    if (p < 0) ctx.gainRight = static_cast<float>(ctx.gainRight * (1.0 + p));
    if (ctx.output) mixAudio(ctx, *ctx.output, block);
}

std::shared_ptr<EffectBase> AudioOutputEffect::create()
{
    return std::make_shared<AudioOutputEffect>();
}

}  // namespace Effect
