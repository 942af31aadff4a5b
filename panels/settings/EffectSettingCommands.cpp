// The commands of a block's menu: the effect clipboard, the default values,
// aliases and folding. Each closing edit scope may rebuild the panel and
// delete the block, so nothing touches the block after its scope.
#include <algorithm>
#include <exception>

#include "core/ErrorDialog.h"
#include "core/Failure.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/EffectListChange.h"
#include "edit/EffectManager.h"
#include "edit/Object.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "panels/settings/EffectSetting.h"
#include "panels/settings/SettingComponent.h"

namespace Component {

namespace {

using EffectList = std::vector<std::shared_ptr<Effect::EffectBase>>;

Effect::EffectDefine& defineOf(const Effect::EffectBase& effect)
{
    Effect::EffectService* service = Effect::EffectService::instance();
    if (!service) throw System::makeMessageException("Effect::EffectService::findEffect", "not found effect.");
    return service->findEffect(effect.name);
}

// A new effect of the same definition with the same values.
std::shared_ptr<Effect::EffectBase> copyOf(const Effect::EffectBase& effect)
{
    std::shared_ptr<Effect::EffectBase> copy = defineOf(effect).createEffect();
    copy->setItemData(effect);
    return copy;
}

// Runs the command; what it throws becomes the error box.
template <class F>
bool guarded(F f)
{
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        System::ErrorDialog::showError(System::String::fromAnsi(e.what()));
        return false;
    }
}

bool mediaSuits(uint8_t x, uint8_t m)
{
    return x == m || m == 0 || ((x == 1 || x == 2) && m == 3) || (x == 3 && m != 4);
}

void openEffectListStep(Edit::UpdateSection& scope, Edit::EditService& edit,
                        const std::shared_ptr<Edit::Object>& object)
{
    scope.beginObjectEdit(object);
    if (Undo::UndoService* undo = edit.getUndoService()) undo->pushObjectEffect(object);
}

}  // namespace

bool EffectSetting::isFirstBlock() const
{
    return !setting || setting->blocks.empty() || setting->blocks.front().get() == this;
}

void EffectSetting::copyEffect()
{
    if (!setting || !setting->object || effect->kind != Effect::EffectBase::kindFilter) return;
    System::Log::info("Component::EffectSetting::copyEffect", "copy effect");
    EffectList copies;
    if (!guarded([&] { copies.push_back(copyOf(*effect)); })) return;
    setting->effectClipboard = std::move(copies);
}

void EffectSetting::copyAfterEffect()
{
    if (!setting || !setting->object || effect->kind != Effect::EffectBase::kindFilter) return;
    System::Log::info("Component::EffectSetting::copyAfterEffect", "copy after effect");
    EffectList after;
    bool from = false;
    for (const auto& block : setting->blocks) {
        from = from || block.get() == this;
        if (from) after.push_back(block->effect);
    }
    setting->effectClipboard = std::move(after);
}

void EffectSetting::cutEffect()
{
    if (!setting || !setting->object || isFirstBlock()) return;
    System::Log::info("Component::EffectSetting::cutEffect", "cut effect");
    Edit::EditService* edit = setting->editService();
    if (!edit) return;
    // A copy: undoing the cut puts the effect itself back, which later edits change.
    EffectList copies;
    if (!guarded([&] { copies.push_back(copyOf(*effect)); })) return;
    setting->effectClipboard = std::move(copies);
    const std::shared_ptr<Edit::Object> object = setting->object;
    const std::shared_ptr<Effect::EffectBase> removed = effect;
    Edit::UpdateSection scope(*edit);
    openEffectListStep(scope, *edit, object);
    Edit::EffectListChange change(scope, *object);
    object->removeEffect(removed.get());
}

void EffectSetting::cutAfterEffect()
{
    if (!setting || !setting->object || isFirstBlock()) return;
    System::Log::info("Component::EffectSetting::cutAfterEffect", "cut after effect");
    Edit::EditService* edit = setting->editService();
    if (!edit) return;
    EffectList removed, copies;
    bool from = false;
    for (const auto& block : setting->blocks) {
        from = from || block.get() == this;
        if (from) removed.push_back(block->effect);
    }
    if (!guarded([&] {
            for (const auto& e : removed) copies.push_back(copyOf(*e));
        }))
        return;
    setting->effectClipboard = std::move(copies);
    const std::shared_ptr<Edit::Object> object = setting->object;
    Edit::UpdateSection scope(*edit);
    openEffectListStep(scope, *edit, object);
    Edit::EffectListChange change(scope, *object);
    for (const auto& e : removed) object->removeEffect(e.get());
}

void EffectSetting::pasteEffect()
{
    if (!setting || !setting->object || setting->effectClipboard.empty()) return;
    System::Log::info("Component::EffectSetting::pasteEffect", "paste effect");
    Edit::EditService* edit = setting->editService();
    const std::shared_ptr<Edit::Object> object = setting->object;
    if (!edit || object->effects.empty()) return;
    const uint8_t target = object->effects.front()->target;
    // Every definition and value first: a failure changes nothing.
    struct Paste {
        Effect::EffectDefine* define;
        std::shared_ptr<Effect::EffectBase> values;
    };
    std::vector<Paste> pastes;
    const EffectList clipboard = setting->effectClipboard;
    if (!guarded([&] {
            for (const auto& entry : clipboard) {
                if (entry->kind != Effect::EffectBase::kindFilter || !mediaSuits(target, entry->media)) continue;
                Effect::EffectDefine& define = defineOf(*entry);
                pastes.push_back({&define, copyOf(*entry)});
            }
        }))
        return;
    const std::shared_ptr<Effect::EffectBase> behind = effect;
    Edit::UpdateSection scope(*edit);
    openEffectListStep(scope, *edit, object);
    Edit::EffectListChange change(scope, *object);
    // Backwards, each behind this block's effect: clipboard order in the end.
    for (auto it = pastes.rbegin(); it != pastes.rend(); ++it) {
        const int32_t at = Edit::EffectManager::setEffectByDefine(*object, *it->define);
        const std::shared_ptr<Effect::EffectBase> added = object->effects[static_cast<size_t>(at)];
        added->setItemData(*it->values);
        Edit::EffectManager::setSectionCount(*added, object->midPointCount() + 1);
        object->moveEffectBehind(added.get(), behind.get());
    }
    Edit::EffectManager::updateOutputEffect(*object);
}

void EffectSetting::setDefaultSetting()
{
    if (!setting || !setting->object) return;
    System::Log::infoW("Component::EffectSetting::setDefaultSetting", L"initialize effect [%s]",
                       std::wstring(effect->name));
    Edit::EditService* edit = setting->editService();
    if (!edit) return;
    std::vector<std::pair<std::shared_ptr<Effect::EffectBase>, Effect::EffectBase*>> resets;
    if (!guarded([&] {
            for (const auto& e : {effect, pairedEffect})
                if (e) resets.emplace_back(e, defineOf(*e).getDefaultValueEffect());
        }))
        return;
    const std::shared_ptr<Edit::Object> object = setting->object;
    Edit::UpdateSection scope(*edit);
    scope.beginObjectEdit(object);
    Undo::UndoService* undo = edit->getUndoService();
    for (const auto& [e, defaults] : resets) {
        if (undo) undo->pushEffectUpdate(e);
        if (defaults) e->setItemData(*defaults);
        Edit::EffectManager::setSectionCount(*e, object->midPointCount() + 1);
    }
}

void EffectSetting::saveDefaultSetting()
{
    guarded([this] {
        for (const auto& e : {effect, pairedEffect})
            if (e) defineOf(*e).saveDefaultValue(*e);
    });
}

void EffectSetting::resetDefaultSetting()
{
    guarded([this] {
        for (const auto& e : {effect, pairedEffect})
            if (e) defineOf(*e).resetDefaultValue(*e);
    });
}

void EffectSetting::saveAlias()
{
    if (!setting || !setting->object || !setting->editService()) return;
    Edit::EditService& edit = *setting->editService();
    if (isFirstBlock())
        Edit::EditCommand::saveObjectAliasFromEffects(edit, setting->object);
    else
        Edit::EditCommand::saveEffectAlias(edit, *effect);
}

void EffectSetting::toggleCollapseAll()
{
    if (!setting || !setting->object) return;
    auto& effects = setting->object->effects;
    const bool fold = std::any_of(effects.begin(), effects.end(), [](const auto& e) { return !e->hide; });
    for (const auto& e : effects) e->hide = fold;
    for (const auto& block : setting->blocks) block->createEditors();
    setting->layoutBlocks();
    setting->resize();
    setting->paint();
}

}  // namespace Component
