#pragma once
// Drawing into a GPU image through the Direct3D service's shared 2D context:
// the target bitmap over the image, and the scope that holds the GPU lock,
// then the drawing lock, from setting the target until it is cleared again.
//
//     image->clear(transparent);
//     Media::RenderTargetDirect3D target(*image);
//     {
//         Media::RenderTargetDirect3D::Scope scope(target);
//         target.d2dContext->fillGeometry(...);
//     }  // uploaded; no target; both locks free, also when drawing throws
#include <memory>

#include "platform/draw/DeviceContext.h"
#include "platform/draw/Factory.h"
#include "platform/gpu/GpuLock.h"

namespace Media {

class ResourceBuffer;

class RenderTargetDirect3D {
public:
    // Throws "d2dContext->CreateBitmapFromDxgiSurface" when the image cannot
    // be a target.
    explicit RenderTargetDirect3D(ResourceBuffer& image);
    ~RenderTargetDirect3D();
    RenderTargetDirect3D(const RenderTargetDirect3D&) = delete;
    RenderTargetDirect3D& operator=(const RenderTargetDirect3D&) = delete;

    // The geometry moved by (x, y): stroked when there is a stroke brush and
    // a width above 0, then filled over the stroke when there is a fill brush.
    void drawGeometry(const std::shared_ptr<const Platform::Draw::Geometry>& geometry,
                      const Platform::Draw::Brush* fill, float x, float y, const Platform::Draw::Brush* stroke,
                      float strokeWidth, const Platform::Draw::StrokeStyle* style);

    class Scope {
    public:
        explicit Scope(RenderTargetDirect3D& target);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Platform::Gpu::GpuLock gpuLock_;
        RenderTargetDirect3D& target_;
        Platform::Draw::Multithread& lock_;
    };

    std::shared_ptr<Platform::Draw::Bitmap> bitmap;
    std::shared_ptr<Platform::Draw::DeviceContext> d2dContext;

private:
    // Kept for the thread's next target when nobody else holds it.
    void releaseBitmap();
};

}  // namespace Media
