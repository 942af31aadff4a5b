#pragma once
// The figures offered by name: the built-in shapes, then every SVG file of
// the figure folder, each drawn into a new GPU image at any size, filled or
// as an outline.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/EffectItemSelect.h"
#include "media/resource/PathData.h"

namespace Media {
class ResourceBuffer;
}

namespace Resource {

class FigureList {
public:
    enum Kind { pathShape = 0, background = 1, rectangle = 2, circle = 3 };

    // The scene's video size, which the background figure always takes.
    struct SceneSize {
        int32_t width = 0, height = 0;
    };

    struct Figure {
        std::wstring name;
        const PathData* pathData = nullptr;  // null for an SVG file
        std::wstring path;
        int32_t kind = pathShape;

        // format 0: the service pixel format. No image for a zero size.
        std::unique_ptr<Media::ResourceBuffer> draw(SceneSize scene, uint32_t width, uint32_t height,
                                                    const float color[4], float lineWidth, bool roundCorners,
                                                    int32_t format) const;
    };

    // The built-in figures, then the sorted files of the pattern's folder.
    void load(PathDataList& shapes, const std::wstring& pattern = L"%Figure%\\*.svg");

    std::unique_ptr<Media::ResourceBuffer> createImage(int32_t index, SceneSize scene, uint32_t width, uint32_t height,
                                                       const float color[4], float lineWidth, bool roundCorners) const;
    // A filled shape whose alpha is 1 inside, in the mask format.
    std::unique_ptr<Media::ResourceBuffer> createMaskImage(int32_t index, SceneSize scene, uint32_t width,
                                                           uint32_t height) const;
    int32_t count() const { return static_cast<int32_t>(entries.size()); }

    std::vector<Figure> entries;
    std::shared_ptr<Effect::EffectItemSelect::SharedList> names =
        std::make_shared<Effect::EffectItemSelect::SharedList>();
};

}  // namespace Resource
