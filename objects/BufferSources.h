#pragma once
// The sources that take their picture or sound from the render in progress:
// "フレームバッファ" (the frame composed so far), "オーディオバッファ" (the
// sound mixed so far in the block) and "直前オブジェクト" (the final picture
// of the object drawn just before).
#include <memory>

#include "effect/BuiltinEffects.h"

namespace Effect {

class EffectItemCheck;

class FrameLoadEffect final : public ItemOnly::FrameLoad {
public:
    FrameLoadEffect();
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext& ctx) override;
    std::shared_ptr<EffectBase> create() override;

private:
    EffectItemCheck* keepAlpha_;
    EffectItemCheck* clear_;
};

class AudioBufferLoadEffect final : public ItemOnly::AudioBufferLoad {
public:
    AudioBufferLoadEffect();
    std::unique_ptr<Media::AudioBlockBuffer> inputAudio(Render::AudioObjectContext& ctx) override;
    std::shared_ptr<EffectBase> create() override;

private:
    EffectItemCheck* clear_;
};

class BeforeObjectLoadEffect final : public ItemOnly::BeforeObjectLoad {
public:
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext& ctx) override;
    std::shared_ptr<EffectBase> create() override;
};

}  // namespace Effect
