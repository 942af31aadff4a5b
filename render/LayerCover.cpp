#include "render/LayerCover.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/ScriptMovement.h"
#include "render/ObjectContext.h"
#include "render/ObjectSampling.h"
#include "render/OutputView.h"

namespace Render {

using Effect::EffectBase;

namespace {

bool scriptMoved(const EffectBase& effect)
{
    for (const Effect::EffectItem* item : effect.items)
        if (const auto* number = dynamic_cast<const Effect::EffectItemNumber*>(item))
            if (dynamic_cast<const Effect::ScriptMovement*>(number->movement)) return true;
    return false;
}

// Whether leaving the object undrawn changes nothing but the frame under it:
// no control, clip, camera light or script, and no effect that did not say so.
bool staysUnder(const Edit::Object& object)
{
    if (object.clipping) return false;
    for (const auto& e : object.effects)
        if (!e || e->kind == EffectBase::kindControl || (e->media & EffectBase::mediaCamera) ||
            !e->staysInItsObject() || scriptMoved(*e))
            return false;
    return true;
}

// The stack an opaque cover can have: a source and the standard drawing,
// any filter after them switched off.
bool coverStack(const Edit::Object& object)
{
    if (object.clipping || object.effects.size() < 2) return false;
    const EffectBase& source = *object.effects[0];
    const EffectBase& output = *object.effects[1];
    if (source.kind != EffectBase::kindInput || !EffectTest::isNamed(output, ControlName::standardDrawing))
        return false;
    for (size_t i = 2; i < object.effects.size(); ++i)
        if (!object.effects[i]->disable) return false;
    return true;
}

// Whether the object at the layer replaces every pixel of the frame by an
// opaque texel of its own: drawn unscaled at whole pixels, alpha 1, the
// normal mode, its quad over all of the frame, and no filter object above
// filtering it.
bool coversFrame(Edit::Scene& scene, ObjectContext& probe, int32_t layer, const ObjectRef& object)
{
    if (!coverStack(*object)) return false;
    EffectBase& source = *object->effects[0];
    if (scriptMoved(source) || scriptMoved(*object->effects[1])) return false;
    // As the targets of the object's task are collected.
    for (int32_t l = layer + 1; l <= scene.lastUsedLayer; ++l) {
        const ObjectRef& above = scene.getLayerObjectAt(l, probe.frame, EffectBase::mediaVideo);
        if (!above) continue;
        if (above->effects.front()->kind == EffectBase::kindFilter) return false;
        break;
    }
    probe.layer = layer;
    probe.setObject(object);
    uint32_t w = 0, h = 0;
    if (!source.peekOpaqueVideo(probe, w, h) || w == 0 || h == 0) return false;
    const OutputView view = probe.getOutputView();
    if (view.alpha != 1.0f || view.blend != 0 || view.hideBackFace || view.samplerOverride || view.camera || view.group)
        return false;
    // The draw's own transform and sampling class, on a target of the scene's size.
    const auto width = static_cast<uint32_t>(scene.width), height = static_cast<uint32_t>(scene.height);
    const Platform::Math::Matrix4 objectToClip = view.getWorldMatrix() * view.getScreenMatrix(width, height);
    return Effect::objectSampling(objectToClip, w, h, width, height) == Shaders::ObjectSampling::fetch &&
           Effect::coversTarget(objectToClip, w, h, width, height);
}

}  // namespace

CoveredLayers findCoveredLayers(Edit::Scene& scene, int32_t last, const ObjectContext& context)
{
    CoveredLayers covered;
    if (scene.width <= 0 || scene.height <= 0) return covered;
    // Most scenes have no candidate: nothing more is looked at then.
    int32_t highest = 0;
    for (int32_t i = last; i > 0 && highest == 0; --i) {
        const ObjectRef& object = scene.getLayerObjectAt(i, context.frame, EffectBase::mediaVideo);
        if (object && coverStack(*object)) highest = i;
    }
    if (highest == 0) return covered;
    ObjectContext probe = context;
    int32_t first = 0;
    for (int32_t i = 0; i <= highest; ++i) {
        const ObjectRef& object = scene.getLayerObjectAt(i, context.frame, EffectBase::mediaVideo);
        if (!object) continue;
        if (i > first && coversFrame(scene, probe, i, object)) covered = {first, i};
        if (staysUnder(*object)) continue;
        // A control or a clip changes the walk for the layers above it.
        if (object->clipping || object->effects.front()->kind == EffectBase::kindControl) break;
        // What draws before the layers left out is the same without them.
        first = i + 1;
    }
    return covered;
}

}  // namespace Render
