#pragma once
// The mask source of a filter: a figure, a scene of the project, or an image
// file ("*" followed by a name: a temporary image of the render request).
#include <functional>
#include <memory>

#include "effect/EffectItemSelect.h"

namespace Media {
class ResourceBuffer;
}
namespace Render {
class ObjectContext;
}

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

    // What the media caches install (this layer cannot see them). Neutral:
    // no image, nothing pre-loaded, time 0.
    struct MaskHooks {
        std::function<void(const EffectItemMaskSelect& item, Render::ObjectContext& context, int32_t width,
                           int32_t height, std::unique_ptr<Media::ResourceBuffer>& image)>
            getMaskImage;
        std::function<void(const EffectItemMaskSelect& item, Render::ObjectContext& context)> preLoad;
        std::function<double(const EffectItemMaskSelect& item, Render::ObjectContext& context)> getSceneTime;
    };
    static void setMaskHooks(MaskHooks hooks);

    // A new image of the mask at that size into an empty pointer, which
    // stays empty when there is none (render workers). An out-parameter
    // because this layer cannot free a GPU image.
    void getMaskImage(Render::ObjectContext& context, int32_t width, int32_t height,
                      std::unique_ptr<Media::ResourceBuffer>& image) const;
    // Asks the caches ahead for the file or the scene frame the mask needs.
    void preLoad(Render::ObjectContext& context) const;
    // Seconds into the mask's scene at the context's frame.
    double getSceneTime(Render::ObjectContext& context) const;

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
