#include "objects/BufferSources.h"

#include "core/Failure.h"
#include "core/StringConvert.h"
#include "effect/EffectItemCheck.h"
#include "media/AudioBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/resource/RenderBuffer.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"
#include "render/RenderWorker.h"

namespace Effect {

namespace {

EffectItemCheck* checkOf(const BuiltinEffect& effect, const wchar_t* name)
{
    auto* item = dynamic_cast<EffectItemCheck*>(effect.findItem(name));
    if (!item)
        throw System::makeNoteException("Effect::BufferSources", "item not found.", System::String::toAnsi(name));
    return item;
}

}  // namespace

FrameLoadEffect::FrameLoadEffect()
    : keepAlpha_(checkOf(*this, L"アルファチャンネルを維持")), clear_(checkOf(*this, L"フレームバッファをクリア"))
{
}

std::unique_ptr<Media::ResourceBuffer> FrameLoadEffect::inputVideo(Render::ObjectContext& ctx)
{
    Media::RenderBuffer* frame = ctx.view.target;
    if (!frame || !frame->texture || frame->width == 0 || frame->height == 0) return nullptr;
    Platform::Gpu::GpuLock lock;
    std::unique_ptr<Media::ResourceBuffer> copy = frame->toResourceBuffer(keepAlpha_->value);
    if (clear_->value) {
        if (!frame->renderTargetView) frame->createRenderTargetView();
        static const float transparent[4] = {0, 0, 0, 0};
        frame->Direct3D.context->clearRenderTargetView(frame->renderTargetView, transparent);
    }
    return copy;
}

std::shared_ptr<EffectBase> FrameLoadEffect::create()
{
    return std::make_shared<FrameLoadEffect>();
}

// ---------------------------------------------------------------------------

AudioBufferLoadEffect::AudioBufferLoadEffect() : clear_(checkOf(*this, L"オーディオバッファをクリア")) {}

std::unique_ptr<Media::AudioBlockBuffer> AudioBufferLoadEffect::inputAudio(Render::AudioObjectContext& ctx)
{
    if (!ctx.output || ctx.output->samples <= 0) return nullptr;
    std::unique_ptr<Media::AudioBlockBuffer> copy = ctx.output->clone();
    if (clear_->value) ctx.output->clear();
    return copy;
}

std::shared_ptr<EffectBase> AudioBufferLoadEffect::create()
{
    return std::make_shared<AudioBufferLoadEffect>();
}

// ---------------------------------------------------------------------------

std::unique_ptr<Media::ResourceBuffer> BeforeObjectLoadEffect::inputVideo(Render::ObjectContext& ctx)
{
    // Only a frame render keeps the slot in its meaning: objects of the same request, in order.
    if (!ctx.cache || !ctx.worker) return nullptr;
    return ctx.worker->takeLastObjectImage();
}

std::shared_ptr<EffectBase> BeforeObjectLoadEffect::create()
{
    return std::make_shared<BeforeObjectLoadEffect>();
}

}  // namespace Effect
