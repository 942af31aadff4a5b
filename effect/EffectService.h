#pragma once
// The registry of everything a user puts on an object or picks for a number:
// effect definitions by name, movement definitions by name and the saved
// aliases, with the movement presets and the palettes. Filled once when it
// is constructed, on the UI thread; afterwards the maps never change, so
// render workers look names up without a lock.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Failure.h"
#include "core/Log.h"
#include "effect/EffectDefine.h"
#include "effect/EffectMenuDefine.h"
#include "effect/ErrorBox.h"
#include "effect/MovementParams.h"
#include "effect/PaletteManager.h"
#include "effect/RegistryKey.h"

namespace System {
class IniFile;
}

namespace Effect {

class EffectBase;
class MovementBase;

// The type name a registration failure names: T::typeName, or a
// specialisation for classes that do not carry one.
template <class T>
const char* registryTypeName()
{
    return T::typeName;
}

// The built-in movements carry no type name of their own.
class NoMove;
class MovieRange;
class LinearMove;
class LinearSpeed;
class InterpolationMove;
class InterpolationSpeed;
class RandomMove;
class TeleportationMove;
class SpeedMove;
template <>
const char* registryTypeName<NoMove>();
template <>
const char* registryTypeName<MovieRange>();
template <>
const char* registryTypeName<LinearMove>();
template <>
const char* registryTypeName<LinearSpeed>();
template <>
const char* registryTypeName<InterpolationMove>();
template <>
const char* registryTypeName<InterpolationSpeed>();
template <>
const char* registryTypeName<RandomMove>();
template <>
const char* registryTypeName<TeleportationMove>();
template <>
const char* registryTypeName<SpeedMove>();

class EffectService {
public:
    // Registers the built-in movements and effects, the aliases, the
    // movement presets and the palettes, and becomes the process's effect
    // service. The effect configuration ("effect.conf") maps legacy effect
    // names; without it no name is mapped.
    explicit EffectService(const System::IniFile* effectConfig = nullptr);
    ~EffectService();
    EffectService(const EffectService&) = delete;
    EffectService& operator=(const EffectService&) = delete;

    // The service while it exists, else null.
    static EffectService* instance();

    // Throw "not found effect." / "not found movement." for unknown names.
    EffectDefine& findEffect(const wchar_t* name) const;
    MovementDefine& findMovement(const wchar_t* name) const;
    // Empty when no definition has the name.
    std::shared_ptr<EffectBase> createEffect(const wchar_t* name) const;
    EffectDefine& findLegacyEffect(const wchar_t* name) const;
    std::wstring convertLegacyEffectName(const wchar_t* name) const;
    // The output a new object with this source gets.
    EffectDefine& getOutputEffect(EffectDefine& source) const;

    // The prototype of a built-in class, for effects that reuse its work.
    template <class T>
    T* getDefaultEffect() const;

    // Menu filters: 0 passes all; kind 200 is the object menu, 201 the
    // filter menu. Sorted by order value.
    std::vector<EffectMenuDefine*> getEffectMenuList(uint8_t kind, uint8_t media, uint8_t target) const;
    std::vector<std::wstring> getCategoryList() const;
    using MovementListCallback = std::function<void(std::vector<MovementDefine*>& list)>;
    std::vector<MovementDefine*> getMovementList(const MovementListCallback& callback = {}) const;

    bool isInputFile(const std::wstring& path) const;
    // The built-in source for a dropped file, or null.
    const wchar_t* getInputEffectName(const std::wstring& path) const;

    // Aliases: the list is rebuilt whole after an alias was saved.
    void registerAlias(const std::wstring& extension, uint8_t kind);
    void clearAliases();
    // The alias of that name and extension ("object" or "effect") takes the label.
    void setAliasCategory(const std::wstring& name, const std::wstring& extension, const std::wstring& label);
    const std::vector<std::unique_ptr<AliasDefine>>& getAliasList() const { return aliases_; }

    MovementParamsManager& getMovementParamsManager() { return movementParams_; }
    PaletteManager& getPaletteManager() { return palettes_; }

    // One registration step. T names itself with a static typeName for
    // failure texts. Returns the new instance, or empty when the name was
    // taken or the construction failed (both shown in an error box).
    template <class T, class... Args>
    std::shared_ptr<EffectBase> registerEffect(Args&&... args);
    template <class T, class... Args>
    std::shared_ptr<MovementBase> registerMovement(Args&&... args);

    bool isInitialized() const { return initialized_; }

    // Script files: the installation folder's five, then the script folder
    // and each of its sub-folders (one level). At start-up every entry is
    // registered; later runs (the reload) only refresh the texts of entries
    // made from the same file.
    void registerScriptFiles();
    // The folder of the installation's script files ("%AppInstall%"; tests
    // point it elsewhere before the service is made).
    static void setInstallScriptFolder(std::wstring folder);
    void registerScriptFolder(const std::wstring* folder);
    void registerScriptEffect(const char* className, const std::wstring& path, const std::wstring* folder, bool builtin,
                              bool legacy, const std::wstring* language);
    void registerScriptMovement(const std::wstring& path, const std::wstring* folder, bool builtin, bool legacy,
                                const std::wstring* language);
    // One effect per loaded filter plug-in (RegistryHooks' provider), after
    // the scripts; its category the table's label or the kind's default
    // unless the menu settings keep one.
    void registerFilterPlugin();
    // Rows of {information (or name), kind label} of the user's scripts.
    std::vector<std::vector<std::wstring>> getScriptMenuList() const;

private:
    std::shared_ptr<EffectBase> insertEffect(std::shared_ptr<EffectBase> effect, int32_t order);
    std::shared_ptr<MovementBase> insertMovement(std::shared_ptr<MovementBase> movement, int32_t order);
    void registerBuiltinMovements();
    void registerBuiltinEffects();
    // A built-in class through the installed constructor of its name, else
    // its item-only form.
    template <class T>
    void registerBuiltinEffect();
    std::shared_ptr<EffectBase> registerConstructed(const char* typeName,
                                                    const std::function<std::shared_ptr<EffectBase>()>& make);
    static void showRegisterFailure(const wchar_t* format, const std::wstring& subject, const char* reason);

    MovementParamsManager movementParams_;
    PaletteManager palettes_;
    const System::IniFile* effectConfig_;
    bool initialized_ = false;
    int32_t nextOrder_ = 0;
    std::unordered_map<std::wstring, std::unique_ptr<EffectDefine>, RegistryKeyHash> effects_;
    std::unordered_map<std::wstring, std::unique_ptr<MovementDefine>, RegistryKeyHash> movements_;
    std::vector<std::unique_ptr<AliasDefine>> aliases_;
};

template <class T>
T* EffectService::getDefaultEffect() const
{
    const auto it = effects_.find(T::effectName());
    T* prototype = it == effects_.end() ? nullptr : dynamic_cast<T*>(&it->second->getPrototype());
    if (!prototype)
        throw System::makeNoteException("Effect::EffectService::getDefaultEffect", "default effect not found",
                                        T::typeName);
    return prototype;
}

template <class T, class... Args>
std::shared_ptr<EffectBase> EffectService::registerEffect(Args&&... args)
{
    try {
        std::shared_ptr<EffectBase> effect = std::make_shared<T>(std::forward<Args>(args)...);
        return insertEffect(std::move(effect), nextOrder_++);
    } catch (const std::exception& e) {
        showRegisterFailure(L"Failed to register effect. [%s]\n\n%s", System::String::utf8ToWide(registryTypeName<T>()),
                            e.what());
        return {};
    }
}

template <class T, class... Args>
std::shared_ptr<MovementBase> EffectService::registerMovement(Args&&... args)
{
    try {
        std::shared_ptr<MovementBase> movement = std::make_shared<T>(std::forward<Args>(args)...);
        return insertMovement(std::move(movement), nextOrder_++);
    } catch (const std::exception& e) {
        showRegisterFailure(L"Failed to register movement. [%s]\n\n%s",
                            System::String::utf8ToWide(registryTypeName<T>()), e.what());
        return {};
    }
}

}  // namespace Effect
