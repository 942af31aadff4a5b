#pragma once
// The drawing target of a top-level window: its one persistent opaque image,
// the nesting counter its panels and controls share, and the theme: 78
// brushes from the style file's colours and 22 interface images, each made
// on first use. The frame's drawn rectangle is handed to the window at the
// end of every outermost section.
#include <array>
#include <memory>

#include "core/IniFile.h"
#include "media/ImageBuffer.h"
#include "media/resource/ComResource.h"
#include "media/resource/RenderTarget.h"
#include "platform/ui/MessageQueue.h"

namespace Media {

class RenderTargetWindow : public RenderTarget {
public:
    static constexpr int brushCount = 78;
    static constexpr int imageCount = 22;

    // style: the style file whose section "Color" the brushes read (the
    // settings service's when null).
    explicit RenderTargetWindow(const System::IniFile* style = nullptr);
    ~RenderTargetWindow() override;

    // The window's image at its client size, shown by the window.
    void createRenderTarget(Platform::Ui::Hwnd hwnd);
    // A new image at the new size; false when the size did not change.
    bool resize(int32_t width, int32_t height);

    // Made on first use; a missing or malformed colour key throws then.
    const std::shared_ptr<Platform::Draw::Brush>& brush(int index);
    const std::shared_ptr<Platform::Draw::Bitmap>& image(int index);
    // The resource id of each image, in list order.
    static const std::array<int, imageCount>& imageIds();

    Platform::Ui::Hwnd getWindow() const { return hwnd_; }
    const std::shared_ptr<Platform::Draw::Bitmap>& getImage() const { return bitmap_; }
    // Outermost drawing sections ended so far (each one BeginDraw/EndDraw).
    int64_t framesEnded() const { return framesEnded_; }

protected:
    void drawEnded() override;

private:
    void makeImage(int32_t width, int32_t height);

    int32_t nestingCount_ = 0;
    int64_t framesEnded_ = 0;
    Platform::Ui::Hwnd hwnd_ = 0;
    const System::IniFile* style_;
    std::shared_ptr<Platform::Draw::Bitmap> bitmap_;
    std::array<ComResource<Platform::Draw::Brush>, brushCount> brushes_;
    std::array<ComResource<Platform::Draw::Bitmap>, imageCount> images_;
};

}  // namespace Media
