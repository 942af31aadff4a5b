#pragma once
// "基本効果": four filters that only move, scale, fade or turn the object in
// its output view, "領域拡張" that adds margins, and "反転" that flips and
// inverts the picture.
#include <cstdint>
#include <memory>

#include "effect/BuiltinEffects.h"
#include "filters/FilterCommon.h"
#include "media/Direct3DService.h"
#include "media/Shader.h"
#include "render/AnchorEffect.h"
#include "render/SharedResourceEffect.h"

namespace Effect {

class EffectItemNumber;
class EffectItemCheck;

// Position, with a handle in the preview that drags the object and one per
// key point while X, Y or Z moves.
class BasicMove : public BuiltinEffect, public MoveXYZAnchorEffect {
public:
    TORIVA_FILTER_CLASS(BasicMove)
    BasicMove();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;

    void addAnchors(Render::ObjectContext& ctx, const EffectRef& self, int32_t width, int32_t height) override;
    void dragAnchor(Anchor::AnchorEvent& event) override;
    void setCurrentAnchor(Render::ObjectContext& ctx, const EffectRef& self, int32_t index, int32_t flags) override;
    void setSectionAnchor(Render::ObjectContext& ctx, const EffectRef& self, int32_t key, int32_t flags) override;
    Vector4 getAnchorPosition(Render::ObjectContext& ctx, double time) override;

private:
    // A large point at the view's position plus (x, y, z), keeping the drag's matrix and point.
    Anchor::AnchorItem& addHandle(Render::ObjectContext& ctx, const EffectRef& self, int32_t index,
                                  const float (&at)[3], int32_t flags);

    EffectItemNumber &x_, &y_, &z_;
};

class BasicScale : public BuiltinEffect {
public:
    TORIVA_FILTER_CLASS(BasicScale)
    BasicScale();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &zoom_, &x_, &y_, &z_;
};

class BasicAlpha : public BuiltinEffect {
public:
    TORIVA_FILTER_CLASS(BasicAlpha)
    BasicAlpha();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber& alpha_;
};

class BasicAngle : public BuiltinEffect {
public:
    TORIVA_FILTER_CLASS(BasicAngle)
    BasicAngle();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &x_, &y_, &z_;
};

class BasicExpand : public BuiltinEffect {
public:
    TORIVA_FILTER_CLASS(BasicExpand)
    BasicExpand();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &top_, &bottom_, &left_, &right_;
    EffectItemCheck& fill_;
};

struct BasicInvertResource {
    BasicInvertResource();
    Media::PixelShader flip;
    Media::PixelShader color;
    Media::PixelShader transparency;
};

class BasicInvert : public SharedResourceEffect<BasicInvertResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(BasicInvert)

    BasicInvert();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemCheck &vertical_, &horizontal_, &luminance_, &hue_, &transparency_;
};

}  // namespace Effect
