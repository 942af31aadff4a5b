// Files dropped on the object area become objects at the snapped frame under
// the pointer, one layer after another; object alias files load as the
// objects they describe.
#include <cstdlib>

#include "core/FileName.h"
#include "core/StringUtil.h"
#include "edit/EditBox.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/EditSettings.h"
#include "edit/LayerEntry.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "panels/timeline/EditComponent.h"
#include "panels/timeline/EditLayerObjectControl.h"
#include "window/ToolTips.h"

namespace Component {

namespace {

constexpr const wchar_t* aliasExtension = L"object";

std::wstring lowerExtension(const std::wstring& path)
{
    std::wstring e = System::FileName::getExtension(path);
    for (wchar_t& c : e)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return e;
}

bool acceptable(const std::wstring& path)
{
    if (lowerExtension(path) == aliasExtension) return true;
    const Effect::EffectService* effects = Effect::EffectService::instance();
    return effects && effects->isInputFile(path);
}

}  // namespace

int32_t EditLayerObjectControl::dropFrame(int32_t x) const
{
    int32_t f = frameAt(x);
    const int32_t t = 80000 / owner->zoomValue() + 1;
    int32_t best = t;
    findSnapFrame(f, best);
    if (std::abs(best) < t) f += best;
    return f;
}

bool EditLayerObjectControl::dragOver(int x, int, Window::DropData& data)
{
    // A drag of what is not a local file brings an empty list.
    if (data.files.empty() || !acceptable(data.files.front())) return false;
    drawDropMarker(dropFrame(x));
    Window::ToolTips::showAtCursor(L"レイヤーに追加", 0);
    return true;
}

bool EditLayerObjectControl::drop(int x, int y, Window::DropData& data)
{
    removeOverlay();
    if (Window::ToolTips::shown() && Window::ToolTips::timeOut() == 0) Window::ToolTips::dismiss();
    if (data.files.empty()) return false;
    Edit::Scene& s = scene();
    if (editService->getSettings().adjustSceneByDropFile && data.files.size() == 1 && s.lastUsedLayer < 1 &&
        s.lastFrame < 1 && s.getLayer(0).objects.empty())
        editService->updateSceneSetting(data.files.front());
    const int32_t frame = dropFrame(x);
    int32_t layer = layerAt(y);
    if (layer < 0) layer = 0;
    const Effect::EffectService* effects = Effect::EffectService::instance();
    for (const std::wstring& path : data.files) {
        if (lowerExtension(path) == aliasExtension) {
            Edit::EditCommand::loadObjectAlias(*editService, path, layer++, frame);
            continue;
        }
        const wchar_t* name = effects ? effects->getInputEffectName(path) : nullptr;
        if (!name) {
            Edit::postErrorBox(L"このファイルには対応していません");
            return false;
        }
        Edit::EditCommand::createObject(*editService, name, layer++, frame,
                                        [&path](Edit::Object* object, Edit::UpdateSection& section) {
                                            if (section.scene) section.scene->updateLayers();
                                            if (object->effects.empty()) return;
                                            const std::shared_ptr<Effect::EffectBase>& source = object->effects[0];
                                            if (source->kind != Effect::EffectBase::kindInput) return;
                                            Effect::EffectBase::NotifyParam param;
                                            param.code = 2;
                                            param.scope = &section;
                                            param.effect = source;
                                            param.path = path;
                                            for (const auto& o : section.scene->getLayer(object->layer).objects)
                                                if (o.get() == object) param.object = o;
                                            source->command(param);
                                        });
        if (owner->settings.separateVideoAudio && Edit::EditCommand::canSeparateAudioObject(*editService))
            Edit::EditCommand::separateAudioObject(*editService);
    }
    return true;
}

void EditLayerObjectControl::dragLeave()
{
    removeOverlay();
    if (Window::ToolTips::shown() && Window::ToolTips::timeOut() == 0) Window::ToolTips::dismiss();
}

}  // namespace Component
