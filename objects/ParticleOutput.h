#pragma once
// "パーティクル出力": the object's image drawn as a stream of particles
// emitted from its (moving) position. Nothing is kept between frames: each
// particle follows from its emission index, the layer and the start frame
// through a hash generator, so any frame renders alone and the same every
// time. All particles go into one vertex list and one draw.
#include <cstdint>
#include <memory>

#include "effect/BuiltinEffects.h"
#include "platform/math/Matrix.h"
#include "render/AnchorEffect.h"
#include "render/OutputShaderEffect.h"

namespace Media {
class VertexList;
class VertexListQuadPosUv;
}  // namespace Media

namespace Effect {

class EffectItemCheck;
class EffectItemNumber;
class EffectItemSelect;

class ParticleOutputEffect final : public ItemOnly::ParticleOutput, public OutputShaderEffect, public MoveEffect {
public:
    static constexpr int32_t particleLimit = 10000;

    ParticleOutputEffect();
    void outputVideo(Render::ObjectContext& ctx, Media::ResourceBuffer& image) override;
    void getOutputView(Render::ObjectContext& ctx, Render::OutputView& view) override;
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;
    std::shared_ptr<EffectBase> create() override;

    // The generator: the first state of particle i of an object on a layer
    // starting at a frame, the state after a state, and a state's value in [0, 1].
    static uint64_t initialState(int32_t layer, int32_t start, int64_t index);
    static uint64_t nextState(uint64_t state);
    static float randomValue(uint64_t state);

    // Rotation by an angle in radians about a unit axis (row vectors).
    static Platform::Math::Matrix4 rotationAbout(const float (&axis)[3], float angle);

private:
    struct Frame;
    // Appends particle i of age a (seconds), emitted at frame te, to the context's geometry.
    void buildParticle(Render::ObjectContext& ctx, const Frame& f, int64_t i, double a, double te);

    EffectItemNumber *x_, *y_, *z_, *frequency_, *speed_, *acceleration_, *direction_, *spread_, *transparency_,
        *transparencySpeed_, *zoom_, *zoomSpeed_, *rotation_, *rotationSpeed_, *gravity_, *lifetime_;
    EffectItemCheck *randomPoint_, *directionByMove_, *rotationByMove_, *random3D_;
    EffectItemSelect* blend_;
    // Reused from frame to frame once no draw holds them.
    std::shared_ptr<Media::VertexListQuadPosUv> quad_;
    std::shared_ptr<Media::VertexListQuadPosUv> particles_;
};

}  // namespace Effect
