#pragma once
// "時間制御(オブジェクト)": while its object lasts, the layers it governs are
// rendered at a remapped frame: a position curve over the object's length,
// repeated, and held in steps of several frames.
#include <memory>

#include "effect/BuiltinEffects.h"

namespace Effect {

class EffectItemInteger;
class EffectItemNumber;

class TimeControlEffect final : public ItemOnly::TimeControl {
public:
    TimeControlEffect();
    // Both remap the walk's own context, whose current object is this one.
    void preLoadVideo(Render::ObjectContext& ctx) override;
    void preLoadAudio(Render::AudioObjectContext& ctx) override;
    // "位置" from 0 to 100 over the object: a new control plays its layers unchanged.
    void initializeValue() override;
    std::shared_ptr<EffectBase> create() override;

    // The frame the governed layers are drawn at, holding frames in steps of hold.
    double remap(const Render::ObjectContextBase& ctx, int32_t hold) const;

private:
    EffectItemNumber* position_;
    EffectItemInteger *repeat_, *hold_;
};

}  // namespace Effect
