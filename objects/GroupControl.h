#pragma once
// The group controls: "グループ制御" moves, turns and scales the video
// objects of the layers below it as one body with a perspective centred on
// the group, "グループ制御(音声)" scales the sound of those layers; both
// nest, and the filters after them in their own object apply to every member.
#include <memory>

#include "effect/BuiltinEffects.h"
#include "render/AnchorEffect.h"
#include "render/ControlState.h"

namespace Effect {

class EffectItemNumber;

class GroupControlEffect final : public ItemOnly::GroupControl,
                                 public MoveEffect,
                                 public Render::GroupVideoControlState {
public:
    GroupControlEffect();
    void controlVideo(Render::ObjectContext& ctx) override;
    void getOutputView(Render::ObjectContext& ctx, Render::OutputView& view) override;
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;
    std::shared_ptr<EffectBase> create() override;

private:
    EffectItemNumber *x_, *y_, *z_, *rotationX_, *rotationY_, *rotationZ_, *zoom_;
};

class GroupAudioControlEffect final : public ItemOnly::GroupAudioControl, public Render::GroupAudioControlState {
public:
    GroupAudioControlEffect();
    void controlAudio(Render::AudioObjectContext& ctx) override;
    std::shared_ptr<EffectBase> create() override;

private:
    EffectItemNumber *volume_, *pan_;
};

}  // namespace Effect
