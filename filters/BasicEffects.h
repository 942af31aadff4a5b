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

namespace Effect {

class EffectItemNumber;
class EffectItemCheck;

// Position: the handles in the preview come with the anchor bases.
class BasicMove : public BuiltinEffect {
public:
    TORIVA_FILTER_CLASS(BasicMove)
    BasicMove();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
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

class BasicInvert : public BuiltinEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(BasicInvert)
    struct CommonResource {
        CommonResource();
        Media::PixelShader flip;
        Media::PixelShader color;
        Media::PixelShader transparency;
    };

    BasicInvert();
    void createCommonResource() override;
    void shareResource(EffectBase& other) override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
    const std::shared_ptr<CommonResource>& getCommonResource() const { return common_; }

private:
    EffectItemCheck &vertical_, &horizontal_, &luminance_, &hue_, &transparency_;
    std::shared_ptr<CommonResource> common_;
};

}  // namespace Effect
