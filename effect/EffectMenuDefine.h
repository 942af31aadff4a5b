#pragma once
// A menu entry that puts effects on objects: an effect definition or a saved
// alias. The menus filter these by kind, media and target.
#include <cstdint>
#include <memory>

#include "effect/MenuDefineBase.h"

namespace Edit {
class Object;
}

namespace Effect {

class EffectBase;

class EffectMenuDefine : public Menu::MenuDefineBase {
public:
    using MenuDefineBase::MenuDefineBase;

    // 1 source, 2 output, 3 filter, 4 control; 100 object alias, 101 effect alias.
    virtual uint8_t getKind() const = 0;
    virtual uint8_t getMediaFlags() = 0;
    virtual uint8_t getTargetFlags() = 0;
    virtual void addObject(int32_t layer, int32_t frame) = 0;
    virtual void addEffect(const std::shared_ptr<Edit::Object>& object, EffectBase* reference, bool replace) = 0;
    virtual bool isDefineOf(const EffectBase& effect) const;

protected:
    ~EffectMenuDefine() = default;
};

// A saved object or effect alias ("%Alias%\<name>.object" or ".effect").
class AliasDefine final : public EffectMenuDefine {
public:
    static constexpr uint8_t kindObjectAlias = 100;
    static constexpr uint8_t kindEffectAlias = 101;

    AliasDefine(std::wstring name, std::wstring extension, uint8_t kind, int32_t order);

    const std::wstring& getName() const override { return name_; }
    uint8_t getKind() const override { return kind_; }
    // Read from the alias's first effect on first use; 0 while that fails.
    uint8_t getMediaFlags() override;
    uint8_t getTargetFlags() override;
    void addObject(int32_t layer, int32_t frame) override;
    void addEffect(const std::shared_ptr<Edit::Object>& object, EffectBase* reference, bool replace) override;

    const std::wstring& getExtension() const { return extension_; }
    std::wstring getFilePath() const;

private:
    void loadFlags();

    std::wstring name_;
    std::wstring extension_;
    uint8_t kind_;
    uint8_t media_ = 0;
    uint8_t target_ = 0;
};

}  // namespace Effect
