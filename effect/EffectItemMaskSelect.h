#pragma once
// The mask source of a filter: a figure, a scene of the project, or an image
// file ("*" followed by a name: a temporary image of the render request).
#include "effect/EffectItemSelect.h"

namespace Effect {

class EffectItemCheck;

class EffectItemMaskSelect : public EffectItem {
public:
    using SharedList = EffectItemSelect::SharedList;

    // Starts with the figure of that index (-1 none) from the figure list.
    EffectItemMaskSelect(EffectBase& owner, std::wstring name, int32_t figure = -1,
                         EffectItemCheck* fitSceneLength = nullptr);

    void copyFrom(const EffectItem& other) override;
    bool isEqual(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    // The path, the figure's label, or the scene's name.
    std::string toString() const override;
    // A figure label, else a scene name, else a text with "." or a leading "*".
    void fromString(std::string_view text) override;
    // An image file path, else null.
    const std::wstring* getFilePath() const override;
    void setFilePath(const std::wstring& path) override;

    // Selects a scene as the mask (the first figure when there is no such scene).
    void setScene(int32_t id);

    std::shared_ptr<const SharedList> figures;
    int32_t figure;
    int32_t scene = -1;
    std::wstring path;
    // The effect's check "シーンの長さを合わせる", or none.
    EffectItemCheck* fitSceneLength;

protected:
    EffectItemMaskSelect(const EffectItemMaskSelect& other) = default;
};

}  // namespace Effect
