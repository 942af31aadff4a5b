#pragma once
// A file path parameter; the path is kept with its path variable expanded.
#include "effect/EffectItem.h"

namespace Effect {

class EffectItemFile : public EffectItem {
public:
    // filter: the open-dialog filter list, owned by whoever offers it.
    EffectItemFile(EffectBase& owner, std::wstring name, std::wstring path, const std::wstring* filter);

    void copyFrom(const EffectItem& other) override;
    bool isEqual(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(std::string_view text) override;
    const std::wstring* getFilePath() const override;
    void setFilePath(const std::wstring& path) override;

    const std::wstring* filter;
    std::wstring path;
    // What the editor shows for no file (untranslated), or none.
    const wchar_t* emptyText = nullptr;

protected:
    EffectItemFile(const EffectItemFile& other) = default;
};

}  // namespace Effect
