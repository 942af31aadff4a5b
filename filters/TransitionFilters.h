#pragma once
// Filters that act on the object as a whole: a fade and a wipe in and out on
// the object's time, a shake of its position, and the off-screen drawing
// that places the object in a frame-sized image for the filters after it.
#include <cstdint>
#include <memory>

#include "effect/BuiltinEffects.h"
#include "filters/FilterCommon.h"
#include "media/Direct3DService.h"
#include "media/resource/ResourceMixins.h"
#include "render/OutputShaderEffect.h"

namespace Effect {

class EffectItemNumber;
class EffectItemCheck;
class EffectItemSelect;

class FadeFilter : public BuiltinEffect {
public:
    TORIVA_FILTER_CLASS(FadeFilter)
    FadeFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &in_, &out_;
};

class WipeFilter : public BuiltinEffect,
                   public Resource::ShaderResource,
                   public Resource::TransitionResource,
                   public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(WipeFilter)
    WipeFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

    // How far the wipe has come (1: done) and whether the inverse mask
    // shows, from the seconds since the start and to the end.
    struct Progress {
        float value = 1;
        bool inverse = false;
    };
    static Progress progress(double fadeIn, double fadeOut, double sinceStart, double toEnd, bool inverseIn,
                             bool inverseOut);

private:
    EffectItemNumber &in_, &out_, &blur_;
    EffectItemSelect& kind_;
    EffectItemCheck &keepAspect_, &inverseIn_, &inverseOut_;
};

class QuakeFilter : public BuiltinEffect {
public:
    TORIVA_FILTER_CLASS(QuakeFilter)
    QuakeFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &x_, &y_, &z_, &period_;
    EffectItemCheck &random_, &complex_;
};

class TempDraw : public BuiltinEffect, public OutputShaderEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(TempDraw)
    TempDraw();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
};

}  // namespace Effect
