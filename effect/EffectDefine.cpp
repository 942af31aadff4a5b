#include "effect/EffectDefine.h"

#include <exception>

#include "core/Failure.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "effect/EffectBase.h"
#include "effect/EffectHooks.h"
#include "effect/MovementBase.h"
#include "effect/RegistryHooks.h"
#include "platform/os/Files.h"

namespace Effect {

bool EffectMenuDefine::isDefineOf(const EffectBase&) const
{
    return false;
}

EffectDefine::EffectDefine(std::shared_ptr<EffectBase> prototype, int32_t order)
    : EffectMenuDefine("Effect", prototype->name, order, prototype->category, true),
      prototype_(std::move(prototype)),
      name_(prototype_->name)
{
    prototype_->createCommonResource();
}

std::wstring EffectDefine::getDisplayName() const
{
    return Hooks::translateEffect(name_);
}
uint8_t EffectDefine::getKind() const
{
    return prototype_->kind;
}
uint8_t EffectDefine::getMediaFlags()
{
    return prototype_->media;
}
uint8_t EffectDefine::getTargetFlags()
{
    return prototype_->target;
}

void EffectDefine::addObject(int32_t layer, int32_t frame)
{
    const auto& create = RegistryHooks::menuCommands().createObject;
    if (!create) throw System::makeMessageException("Effect::EffectDefine::addObject", "not implement.");
    create(name_, layer, frame);
}

void EffectDefine::addEffect(const std::shared_ptr<Edit::Object>& object, EffectBase* reference, bool replace)
{
    const auto& set = RegistryHooks::menuCommands().setEffect;
    if (!set) throw System::makeMessageException("Effect::EffectDefine::addEffect", "not implement.");
    set(object, name_, reference, replace);
}

bool EffectDefine::isDefineOf(const EffectBase& effect) const
{
    return effect.name == prototype_->name;
}

std::shared_ptr<EffectBase> EffectDefine::createEffect() const
{
    std::shared_ptr<EffectBase> effect = prototype_->create();
    effect->shareResource(*prototype_);
    return effect;
}

std::wstring EffectDefine::getDefaultFilePath() const
{
    return System::FileName::expanded(L"%Default%\\" + name_ + L".effect");
}

EffectBase* EffectDefine::getDefaultValueEffect()
{
    if (defaultsLoaded_) return prototype_.get();
    defaultsLoaded_ = true;
    const std::wstring path = getDefaultFilePath();
    if (Platform::Os::fileExists(System::FileName::toNative(path))) {
        // A damaged default file must not keep new objects of this effect
        // from being made: what it could not give stays at the fresh values.
        try {
            System::IniFile file;
            file.loadFile(path);
            if (file.hasSection("Effect.0")) prototype_->loadIniSectionParameter(file.getIndexedSection("Effect", 0));
        } catch (const std::exception& e) {
            System::Log::warnW("Effect::EffectDefine::getDefaultValueEffect", L"default file invalid. [%s]\n%s", path,
                               System::String::fromAnsi(e.what()));
        }
    }
    return prototype_.get();
}

void EffectDefine::saveDefaultValue(EffectBase& effect)
{
    if (!isDefineOf(effect)) return;
    defaultsLoaded_ = false;
    // The writer goes through a temporary file, so a failed save keeps the
    // previous defaults.
    System::IniFile::Save save(getDefaultFilePath());
    save.writeSection("Effect.0");
    effect.saveIniSectionParameter(save);
    save.close();
}

void EffectDefine::resetDefaultValue(const EffectBase& effect)
{
    if (!isDefineOf(effect)) return;
    Platform::Os::deleteFile(System::FileName::toNative(getDefaultFilePath()));
    std::shared_ptr<EffectBase> fresh = prototype_->create();
    fresh->initializeValue();
    prototype_->setItemData(*fresh);
}

MovementDefine::MovementDefine(std::shared_ptr<MovementBase> movement, int32_t order)
    : MenuDefineBase("Movement", movement->name, order, L"", true),
      movement_(std::move(movement)),
      name_(movement_->name)
{
}

std::wstring MovementDefine::getDisplayName() const
{
    return Hooks::translateEffect(name_);
}

}  // namespace Effect
