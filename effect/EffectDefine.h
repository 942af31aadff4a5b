#pragma once
// Registry entries of one effect type and of one movement. An effect
// definition owns the prototype instance made at registration: new effects
// are made from it, and its item values are the user's defaults for new
// effects, kept in "%Default%\<name>.effect".
#include <cstdint>
#include <memory>
#include <string>

#include "effect/EffectMenuDefine.h"
#include "effect/MenuDefineBase.h"

namespace Effect {

class EffectBase;
class MovementBase;

class EffectDefine final : public EffectMenuDefine {
public:
    // Reads the menu settings and creates the resources all instances share.
    EffectDefine(std::shared_ptr<EffectBase> prototype, int32_t order);

    const std::wstring& getName() const override { return name_; }
    // Translated through the effect table while a language is active.
    std::wstring getDisplayName() const override;
    uint8_t getKind() const override;
    uint8_t getMediaFlags() override;
    uint8_t getTargetFlags() override;
    void addObject(int32_t layer, int32_t frame) override;
    void addEffect(const std::shared_ptr<Edit::Object>& object, EffectBase* reference, bool replace) override;
    // Instances of one definition share the very name text of the prototype.
    bool isDefineOf(const EffectBase& effect) const override;

    // A fresh instance sharing the prototype's resources.
    std::shared_ptr<EffectBase> createEffect() const;
    EffectBase& getPrototype() const { return *prototype_; }

    std::wstring getDefaultFilePath() const;
    // The prototype, with the default file applied the first time.
    EffectBase* getDefaultValueEffect();
    // Writes the effect's values as the defaults (through a temporary file);
    // throws when the file cannot be written. Effects of other definitions
    // are ignored.
    void saveDefaultValue(EffectBase& effect);
    // Deletes the default file and gives the prototype fresh values.
    void resetDefaultValue(const EffectBase& effect);

private:
    std::shared_ptr<EffectBase> prototype_;
    bool defaultsLoaded_ = false;
    std::wstring name_;
};

class MovementDefine final : public Menu::MenuDefineBase {
public:
    MovementDefine(std::shared_ptr<MovementBase> movement, int32_t order);

    const std::wstring& getName() const override { return name_; }
    std::wstring getDisplayName() const override;
    MovementBase& getMovement() const { return *movement_; }
    const std::shared_ptr<MovementBase>& getMovementPointer() const { return movement_; }

private:
    std::shared_ptr<MovementBase> movement_;
    std::wstring name_;
};

}  // namespace Effect
