#pragma once
// Text items: the multi-line text (its line breaks escaped in files) and the
// single-line string.
#include "effect/EffectItem.h"

namespace Effect {

class EffectItemText : public EffectItem {
public:
    EffectItemText(EffectBase& owner, std::wstring name, std::wstring text);

    // A source reduced by getChangedRange is spliced into the current text.
    void copyFrom(const EffectItem& other) override;
    bool isEqual(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(std::string_view text) override;
    // Under the key "text": UTF-16 units as four hex digits each, low byte first.
    void fromKmoString(std::string_view value, const std::wstring& key, const std::wstring& effectName,
                       bool integerForm) override;

    // Cuts this item (before) and the other (after) down to the part where
    // they differ, remembering the common prefix and suffix lengths.
    void getChangedRange(EffectItemText& after);

    std::wstring text;
    int32_t prefixLength = 0;
    int32_t suffixLength = 0;

protected:
    EffectItemText(const EffectItemText& other) = default;
};

class EffectItemString : public EffectItem {
public:
    EffectItemString(EffectBase& owner, std::wstring name, std::wstring text);

    void copyFrom(const EffectItem& other) override;
    bool isEqual(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(std::string_view text) override;

    std::wstring text;

protected:
    EffectItemString(const EffectItemString& other) = default;
};

}  // namespace Effect
