#include "filters/BuiltinFilters.h"

#include "effect/EffectService.h"
#include "filters/BasicEffects.h"
#include "filters/BlurFilters.h"
#include "filters/BokashiFilter.h"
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
    Resource::TransitionList::setHooks(std::move(hooks));
}

void withdrawHooks()
{
    Resource::TransitionHooks hooks = Resource::TransitionList::hooks();
    hooks.blur = nullptr;
    Resource::TransitionList::setHooks(std::move(hooks));
}

}  // namespace Filters
