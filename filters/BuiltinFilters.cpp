#include "filters/BuiltinFilters.h"

#include "effect/EffectService.h"
#include "filters/AudioFilters.h"
#include "filters/BasicEffects.h"
#include "filters/BlurFilters.h"
#include "filters/BokashiFilter.h"
#include "filters/ClipFilters.h"
#include "filters/ColorFilters.h"
#include "filters/DecorationFilters.h"
#include "filters/DeformFilters.h"
#include "filters/DisplacementFilter.h"
#include "filters/KeyFilters.h"
#include "filters/LayoutFilters.h"
#include "filters/LightFilters.h"
#include "filters/ProcessFilters.h"
#include "filters/TransitionFilters.h"
#include "media/ResourceBuffer.h"
#include "media/resource/TransitionList.h"

namespace Filters {

namespace {

template <class T>
void add(Effect::BuiltinConstructorTable& table)
{
    table.emplace(T::typeName, [] { return std::make_shared<T>(); });
}

}  // namespace

Effect::BuiltinConstructorTable builtinConstructors()
{
    Effect::BuiltinConstructorTable table;
    add<Effect::BokashiFilter>(table);
    add<Effect::BokehFilter>(table);
    add<Effect::BlurFilter>(table);
    add<Effect::BlurDirectionFilter>(table);
    add<Effect::BorderBlurFilter>(table);
    add<Effect::BasicMove>(table);
    add<Effect::BasicScale>(table);
    add<Effect::BasicAlpha>(table);
    add<Effect::BasicAngle>(table);
    add<Effect::BasicExpand>(table);
    add<Effect::BasicInvert>(table);
    add<Effect::AudioVolume>(table);
    add<Effect::AudioFadeFilter>(table);
    add<Effect::AudioMonoFilter>(table);
    add<Effect::RasterFilter>(table);
    add<Effect::RippleFilter>(table);
    add<Effect::PolarFilter>(table);
    add<Effect::ResizeFilter>(table);
    add<Effect::DisplacementFilter>(table);
    add<Effect::ImageLoop>(table);
    add<Effect::ObjectDivide>(table);
    add<Effect::FadeFilter>(table);
    add<Effect::WipeFilter>(table);
    add<Effect::QuakeFilter>(table);
    add<Effect::TempDraw>(table);
    add<Effect::ClipFilter>(table);
    add<Effect::LineClipFilter>(table);
    add<Effect::AngleClipFilter>(table);
    add<Effect::MaskFilter>(table);
    add<Effect::ChromaKeyFilter>(table);
    add<Effect::ColorKeyFilter>(table);
    add<Effect::LuminanceKeyFilter>(table);
    add<Effect::EdgeFilter>(table);
    add<Effect::ColorFilter>(table);
    add<Effect::ColorChangeFilter>(table);
    add<Effect::ExpandedColorFilter>(table);
    add<Effect::GradationFilter>(table);
    add<Effect::MonochromeFilter>(table);
    add<Effect::BloomFilter>(table);
    add<Effect::FlashFilter>(table);
    add<Effect::DiffusionFilter>(table);
    add<Effect::LightFilter>(table);
    add<Effect::GlowFilter>(table);
    add<Effect::ColorShiftFilter>(table);
    add<Effect::DropShadowFilter>(table);
    add<Effect::BorderFilter>(table);
    add<Effect::BevelFilter>(table);
    add<Effect::FrameLineFilter>(table);
    add<Effect::NoiseReductionFilter>(table);
    add<Effect::MosaicFilter>(table);
    add<Effect::NoiseFilter>(table);
    add<Effect::ShapeFilter>(table);
    add<Effect::DeinterlaceFilter>(table);
    return table;
}

void installHooks()
{
    Resource::TransitionHooks hooks = Resource::TransitionList::hooks();
    hooks.blur = [](std::unique_ptr<Media::ResourceBuffer> image, int32_t radius, float aspect, int32_t mode) {
        auto* service = Effect::EffectService::instance();
        if (!service) return image;
        return service->getDefaultEffect<Effect::BokashiFilter>()->blur(std::move(image), radius, aspect, mode);
    };
    // The wipes' straight edges and clock hand: width 0 is the half plane.
    hooks.lineClip = [](Media::ResourceBuffer& image, float angle, float bandWidth, float x, float y, int32_t blur) {
        Filters::defaultEffect<Effect::LineClipFilter>().clip(image, angle, roundPixels(bandWidth), x, y, blur);
    };
    hooks.fanClip = [](Media::ResourceBuffer& image, float start, float sweep, float x, float y, int32_t blur,
                       bool centred) {
        Filters::defaultEffect<Effect::AngleClipFilter>().clip(image, start, sweep, x, y, blur, centred);
    };
    Resource::TransitionList::setHooks(std::move(hooks));
}

void withdrawHooks()
{
    Resource::TransitionHooks hooks = Resource::TransitionList::hooks();
    hooks.blur = nullptr;
    hooks.lineClip = nullptr;
    hooks.fanClip = nullptr;
    Resource::TransitionList::setHooks(std::move(hooks));
}

}  // namespace Filters
