#include <exception>

#include "core/Failure.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "effect/EffectDefine.h"
#include "effect/EffectMenuDefine.h"
#include "effect/EffectService.h"
#include "effect/RegistryHooks.h"

namespace Effect {

AliasDefine::AliasDefine(std::wstring name, std::wstring extension, uint8_t kind, int32_t order)
    : EffectMenuDefine("Effect", extension + L"." + name, order, L"", true),
      name_(std::move(name)),
      extension_(std::move(extension)),
      kind_(kind)
{
}

std::wstring AliasDefine::getFilePath() const
{
    return L"%Alias%\\" + name_ + L"." + extension_;
}

void AliasDefine::loadFlags()
{
    if (media_ != 0) return;
    // Tried again on every query until it succeeds: the alias file or the
    // effect it names may appear later.
    try {
        System::IniFile file;
        file.loadFile(System::FileName::expanded(getFilePath()));
        if (!file.hasSection("Effect.0")) return;
        const auto section = file.getIndexedSection("Effect", 0);
        const std::wstring effectName = section.getValue("effect.name").toString();
        EffectService* service = EffectService::instance();
        if (!service) return;
        EffectDefine& define = service->findEffect(effectName.c_str());
        media_ = define.getMediaFlags();
        target_ = define.getTargetFlags();
    } catch (const std::exception&) {
        media_ = 0;
        target_ = 0;
    }
}

uint8_t AliasDefine::getMediaFlags()
{
    loadFlags();
    return media_;
}

uint8_t AliasDefine::getTargetFlags()
{
    loadFlags();
    return target_;
}

void AliasDefine::addObject(int32_t layer, int32_t frame)
{
    const auto& load = RegistryHooks::menuCommands().loadObjectAlias;
    if (!load) throw System::makeMessageException("Effect::AliasDefine::addObject", "not implement.");
    load(getFilePath(), layer, frame);
}

void AliasDefine::addEffect(const std::shared_ptr<Edit::Object>& object, EffectBase* reference, bool replace)
{
    const auto& load = RegistryHooks::menuCommands().loadEffectAlias;
    if (!load) throw System::makeMessageException("Effect::AliasDefine::addEffect", "not implement.");
    load(object, getFilePath(), reference, replace);
}

}  // namespace Effect
