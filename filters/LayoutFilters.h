#pragma once
// "配置": the image tiled in a grid with a scrolling offset, as one image or
// as separate copies, and the image cut into a grid of pieces. Copies and
// pieces are objects of their own: each goes through the filters after this
// one and is drawn at once through a copy of the context.
#include <cstdint>
#include <memory>

#include "effect/BuiltinEffects.h"
#include "filters/FilterCommon.h"
#include "media/Direct3DService.h"
#include "media/resource/VertexList.h"
#include "render/OutputShaderEffect.h"

namespace Effect {

class EffectItemNumber;
class EffectItemCheck;

class ImageLoop : public BuiltinEffect, public OutputShaderEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(ImageLoop)
    ImageLoop();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    // The source repeated over the target: texture coordinates uL ... uR
    // across and vT ... vB down, wrapping.
    void tile(Media::ResourceBuffer& target, Media::ResourceBuffer& source, float uL, float uR, float vT, float vB);

    EffectItemNumber &columns_, &rows_, &offsetX_, &offsetY_;
    EffectItemCheck& individual_;
    Media::VertexListQuadPosUv quad_;
};

class ObjectDivide : public BuiltinEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(ObjectDivide)
    ObjectDivide();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &columns_, &rows_;
};

}  // namespace Effect
