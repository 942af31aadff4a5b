#pragma once
// A choice from a list that also accepts a file path instead (index -1), and
// the figure select built on the figure list of the drawing resources.
#include "effect/EffectItemSelect.h"

namespace Effect {

class EffectItemComboFile : public EffectItem {
public:
    using SharedList = EffectItemSelect::SharedList;

    EffectItemComboFile(EffectBase& owner, std::wstring name, uint8_t type, std::shared_ptr<const SharedList> list,
                        const std::wstring* filter, int32_t index, std::wstring path);

    void copyFrom(const EffectItem& other) override;
    bool isEqual(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    // The selected label, or the path when the path is used.
    std::string toString() const override;
    // A label selects it; otherwise a text with a "." is a path.
    void fromString(std::string_view text) override;
    void fromKmoString(std::string_view value, const std::wstring& key, const std::wstring& effectName,
                       bool integerForm) override;
    const std::wstring* getFilePath() const override;
    // A non-empty path is taken (expanded) and selected.
    void setFilePath(const std::wstring& path) override;

    // The selected label, or the file name of the path.
    std::wstring getDisplayName() const;

    std::shared_ptr<const SharedList> list;
    const std::wstring* filter;
    int32_t index;  // -1: the path is used
    std::wstring path;

protected:
    EffectItemComboFile(const EffectItemComboFile& other) = default;
};

class EffectItemFigureSelect : public EffectItemComboFile {
public:
    // The figure of that name, or figure 1 when none is given. A name that is
    // not listed throws "invalid unordered_map<K, T> key".
    EffectItemFigureSelect(EffectBase& owner, std::wstring name, const wchar_t* figureName = nullptr,
                           uint8_t type = typeFigureSelect, const std::wstring* filter = nullptr);

    // The figure names of the drawing resources, values = figure indexes; the
    // resource service installs it at start-up.
    static void setFigureList(std::shared_ptr<const SharedList> list);
    static std::shared_ptr<const SharedList> getFigureList();
};

}  // namespace Effect
