#pragma once
// Time on the object as the animated filters measure it: seconds from the
// fractional frame, in double precision.
#include "edit/Object.h"
#include "edit/Scene.h"
#include "render/ObjectContext.h"

namespace Filters {

// One frame's duration in seconds; 0 without a scene to time it.
inline double frameSeconds(const Render::ObjectContextBase& ctx)
{
    if (!ctx.scene || ctx.scene->videoRate <= 0) return 0.0;
    return static_cast<double>(ctx.scene->videoScale) / ctx.scene->videoRate;
}

// Seconds since the object's start, less a delay in frames.
inline double objectSeconds(const Render::ObjectContextBase& ctx, double delayFrames = 0.0)
{
    if (!ctx.object) return 0.0;
    return (ctx.time - ctx.object->start - delayFrames) * frameSeconds(ctx);
}

// Seconds from the context's frame to the object's end.
inline double secondsToEnd(const Render::ObjectContextBase& ctx)
{
    if (!ctx.object) return 0.0;
    const double d = frameSeconds(ctx);
    return (ctx.object->end - ctx.object->start) * d - (ctx.time - ctx.object->start) * d;
}

}  // namespace Filters
