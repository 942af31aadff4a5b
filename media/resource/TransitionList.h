#pragma once
// The wipes: seven built in (five grow a figure, one sweeps like a clock
// hand, two slide a straight edge), then one per picture of the transition
// folder that reveals the picture's dark parts first. Each gives a mask
// image whose alpha says how far a pixel is revealed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect/EffectItemSelect.h"
#include "media/resource/PathData.h"

namespace Media {
class ResourceBuffer;
}

namespace Resource {

// What the layers above install: the decoded picture of a file as a GPU
// image in the service pixel format (the image cache), and the fan clip,
// line clip and blur of the built-in filters.
struct TransitionHooks {
    std::function<std::unique_ptr<Media::ResourceBuffer>(const std::wstring& path)> loadPicture;
    std::function<void(Media::ResourceBuffer& image, float startAngle, float sweep, float offsetX, float offsetY,
                       int32_t blur, bool centred)>
        fanClip;
    std::function<void(Media::ResourceBuffer& image, float angle, float bandWidth, float offsetX, float offsetY,
                       int32_t blur)>
        lineClip;
    // Takes the image and gives the blurred one.
    std::function<std::unique_ptr<Media::ResourceBuffer>(std::unique_ptr<Media::ResourceBuffer> image, int32_t radius,
                                                         float aspect, int32_t mode)>
        blur;
};

class TransitionList {
public:
    enum Kind { figure = 0, clock = 1, horizontal = 2, vertical = 3 };

    struct Transition {
        std::wstring name;
        const PathData* pathData = nullptr;  // null for a picture wipe
        float scale = 1;
        std::wstring path;
        int32_t kind = figure;

        // No image for a zero size, or a picture that does not load.
        std::unique_ptr<Media::ResourceBuffer> createMaskImage(uint32_t width, uint32_t height, float progress,
                                                               int32_t blur, bool keepAspect) const;
    };

    // The built-in wipes, then the sorted files of the pattern's folder.
    void load(PathDataList& shapes, const std::wstring& pattern = L"%Transition%\\*.png");
    int32_t count() const { return static_cast<int32_t>(entries.size()); }
    const Transition& operator[](int32_t index) const { return entries[index]; }

    static void setHooks(TransitionHooks hooks);
    static const TransitionHooks& hooks();

    std::vector<Transition> entries;
    std::shared_ptr<Effect::EffectItemSelect::SharedList> names =
        std::make_shared<Effect::EffectItemSelect::SharedList>();
};

}  // namespace Resource
