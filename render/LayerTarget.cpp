#include "render/LayerTarget.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "edit/Layer.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemLayerObject.h"
#include "render/ObjectContext.h"
#include "render/OutputView.h"

namespace Effect {

namespace {

bool isTargetSource(const Edit::Object& object)
{
    if (object.effects.size() < 2) return false;
    const EffectBase& first = *object.effects.front();
    return first.kind == EffectBase::kindInput && !first.disable &&
           (first.media == EffectBase::mediaVideo || first.media == (EffectBase::mediaVideo | EffectBase::mediaAudio));
}

int32_t toSteps(float v, const EffectItemNumber& number)
{
    const double x = static_cast<double>(v) * number.scale;
    if (!std::isfinite(x)) return 0;
    return static_cast<int32_t>(std::llround(std::clamp(x, -2147483648.0, 2147483647.0)));
}

}  // namespace

void getTargetPosition(EffectItemLayerObject& item, float (&out)[3], const Render::ObjectContext& ctx)
{
    std::lock_guard lock(item.working);
    EffectItemNumber* axes[3] = {&item.x, &item.y, &item.z};
    for (EffectItemNumber* n : axes) EffectItemNumber::copyMovementSetup(item, *n);
    Render::ObjectContext work = ctx;
    work.view = Render::OutputView{};
    work.view.target = ctx.view.target;
    work.targets.reset();
    const Edit::Scene* scene = ctx.scene;
    for (size_t i = 0; i < item.values.size(); ++i) {
        for (EffectItemNumber* n : axes) n->values[i] = 0;
        const auto layer = static_cast<int64_t>(item.values[i] / item.scale) - 1;
        if (!scene || layer < 0 || layer > scene->lastUsedLayer) continue;
        const Edit::LayerEntry& entry = scene->getLayer(static_cast<int32_t>(layer));
        if (entry.layer->hide) continue;
        const std::shared_ptr<Edit::Object>& target = entry.getObjectAt(ctx.frame);
        if (!target || !isTargetSource(*target)) continue;
        if (work.object != target) {
            work.layer = static_cast<int32_t>(layer);
            work.setObject(target);
        }
        Render::OutputView view = work.view;
        target->effects[1]->getOutputView(work, view);
        item.x.values[i] = toSteps(view.x, item.x);
        item.y.values[i] = toSteps(view.y, item.y);
        item.z.values[i] = toSteps(view.z, item.z);
    }
    const ValueContext v = ctx.valueContext();
    for (int a = 0; a < 3; ++a) out[a] = static_cast<float>(axes[a]->getValue(v));
}

}  // namespace Effect
