#pragma once
// The output effects: "標準描画" and "映像再生" with the full placement,
// "基本出力" with whole-pixel placement, and the audio outputs "音声再生"
// and the sound of "映像再生", which mix an object's block into the pass's.
#include <memory>

#include "effect/BuiltinEffects.h"
#include "render/AnchorEffect.h"
#include "render/OutputShaderEffect.h"

namespace Effect {

class EffectItemNumber;
class EffectItemSelect;

// Adds a block into the audio pass's output with the context's gains.
class OutputAudioEffect {
public:
    // A mono source feeds both output channels; a mono output takes the sum
    // of both gains' shares. Only the shorter block's length is mixed.
    static void mixAudio(Render::AudioObjectContext& ctx, Media::AudioBlockBuffer& output,
                         const Media::AudioBlockBuffer& source);
    // output[i] += gain * source[i] for i < count, in 8-float groups.
    static void mixChannel(float* output, const float* source, float gain, int count);
};

// The placement items of "標準描画" and "映像再生", read from the effect
// that mixes this in, and the anchors that place the object in the preview.
class BasicOutput : public OutputShaderEffect, public MoveEffect {
public:
    explicit BasicOutput(BuiltinEffect& self);

protected:
    void outputPlaced(Render::ObjectContext& ctx, Media::ResourceBuffer& image);
    void viewPlaced(Render::ObjectContext& ctx, Render::OutputView& view) const;

private:
    EffectItemNumber *x_, *y_, *z_, *centreX_, *centreY_, *centreZ_, *rotationX_, *rotationY_, *rotationZ_, *zoom_,
        *aspect_, *transparency_;
    EffectItemSelect* blend_;
};

class VideoOutputEffect final : public ItemOnly::VideoOutput, public BasicOutput {
public:
    VideoOutputEffect();
    void outputVideo(Render::ObjectContext& ctx, Media::ResourceBuffer& image) override;
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;
    void getOutputView(Render::ObjectContext& ctx, Render::OutputView& view) override;
    std::shared_ptr<EffectBase> create() override;
};

class MovieOutputEffect final : public ItemOnly::MovieOutput, public BasicOutput, public OutputAudioEffect {
public:
    MovieOutputEffect();
    void outputVideo(Render::ObjectContext& ctx, Media::ResourceBuffer& image) override;
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;
    void getOutputView(Render::ObjectContext& ctx, Render::OutputView& view) override;
    void outputAudio(Render::AudioObjectContext& ctx, Media::AudioBlockBuffer& block) override;
    std::shared_ptr<EffectBase> create() override;

private:
    EffectItemNumber* volume_;
};

// The whole-pixel copy output: it has no anchors of its own.
class SimpleOutputEffect final : public ItemOnly::SimpleOutput, public OutputShaderEffect {
public:
    SimpleOutputEffect();
    void outputVideo(Render::ObjectContext& ctx, Media::ResourceBuffer& image) override;
    void getOutputView(Render::ObjectContext& ctx, Render::OutputView& view) override;
    std::shared_ptr<EffectBase> create() override;

private:
    EffectItemNumber *x_, *y_, *zoom_, *transparency_;
    EffectItemSelect* blend_;
};

class AudioOutputEffect final : public ItemOnly::AudioOutput, public OutputAudioEffect {
public:
    AudioOutputEffect();
    void outputAudio(Render::AudioObjectContext& ctx, Media::AudioBlockBuffer& block) override;
    std::shared_ptr<EffectBase> create() override;

private:
    EffectItemNumber *volume_, *pan_;
};

}  // namespace Effect
