#include "edit/EffectListChange.h"

#include "edit/LayerEntry.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"

namespace Edit {

EffectListChange::EffectListChange(UpdateSection& section, const Object& object)
    : section_(section), object_(object), acted_(object.actsOnLayersBelow)
{
}

EffectListChange::~EffectListChange()
{
    if (!acted_ && !object_.actsOnLayersBelow) return;
    if (section_.scene)
        if (LayerEntry* entry = section_.scene->findLayer(object_.layer)) entry->needsRangeRebuild = true;
    section_.updateLayers = true;
}

}  // namespace Edit
