#pragma once
// The colour panel's hue ring around the saturation-value square of the
// current hue. The picture is remade only when the hue, the size or the base
// angle changes; a drag on the ring sets the hue, one on the square
// saturation and value, each drag one undo step.
#include <cstdint>
#include <memory>

#include "media/ImageBuffer.h"
#include "panels/settings/ColorCircleImage.h"
#include "window/WindowControl.h"

namespace Component {

class EffectColorSettingComponent;

class EffectColorCircleControl : public Window::WindowControlRenderTarget {
public:
    EffectColorCircleControl(Window::WindowControlHost& host, EffectColorSettingComponent& window);
    ~EffectColorCircleControl() override;

    void mouseMove(int x, int y) override;
    void mouseDrag(int dx, int dy) override;
    void cancelDrag() override;
    void leftDown(int x, int y) override;
    void leftUp(int x, int y) override;
    void mouseLeave() override;
    void pressCancel() override;
    void paint() override;
    void resize() override;

    // Remakes the picture when its hue, size or base angle is stale.
    void updateImage();
    void endDrag();
    void applyPosition(int x, int y);
    // The next paint remakes the picture.
    void invalidateImage() { cachedHue_ = -1.0f; }

    EffectColorSettingComponent& window;
    ColorCircleGeometry geometry;
    Media::ImageBuffer image{28};
    int32_t dragMode = 0;
    int32_t zone = 0;
    // Pictures made so far (each one D x D pixels of ring and square).
    int64_t remakes = 0;

private:
    float cachedHue_ = -1.0f;
    int32_t cachedAngle_ = 0;
    std::shared_ptr<Platform::Draw::Bitmap> bitmap_;
    int32_t lastX_ = 0, lastY_ = 0;
};

}  // namespace Component
