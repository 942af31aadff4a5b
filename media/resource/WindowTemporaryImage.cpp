#include "media/resource/WindowTemporaryImage.h"

#include "core/Failure.h"

namespace Media {

using namespace Platform::Draw;

WindowTemporaryImage::WindowTemporaryImage() : bitmap("Media::ComResource<struct ID2D1Bitmap>::createResource") {}

void WindowTemporaryImage::pushImage(RenderTarget& window, int32_t x_, int32_t width_, int32_t height_)
{
    const char* place = "Media::WindowTemporaryImage::pushImage";
    origin = &window.origin;
    renderTarget = &window;
    DeviceContext& target = *window.target;
    if (width_ < 0 || height_ < 0)
        throw System::makeHResultException("render->target->CreateBitmap", place, E_INVALIDARG);
    if (!bitmap.get() || width_ != width || height_ != height) {
        BitmapProperties properties;
        properties.pixelFormat = target.getPixelFormat();
        target.getDpi(properties.dpiX, properties.dpiY);
        std::shared_ptr<Bitmap> made;
        const HRESULT hr = target.createBitmap({static_cast<uint32_t>(width_), static_cast<uint32_t>(height_)}, nullptr,
                                               0, properties, made);
        if (failed(hr)) throw System::makeHResultException("render->target->CreateBitmap", place, hr);
        bitmap.reset(std::move(made));
    }
    x = x_;
    y = 0;
    width = width_;
    height = height_;
    // A strip left of the target or above it keeps only the part inside.
    const int64_t left = static_cast<int64_t>(origin->x) + x, top = origin->y;
    const int64_t right = left + width, bottom = top + height;
    PointU at{static_cast<uint32_t>(left < 0 ? -left : 0), static_cast<uint32_t>(top < 0 ? -top : 0)};
    if (right <= 0 || bottom <= 0) return;
    const RectU rect{static_cast<uint32_t>(std::max<int64_t>(left, 0)),
                     static_cast<uint32_t>(std::max<int64_t>(top, 0)),
                     static_cast<uint32_t>(std::min<int64_t>(right, UINT32_MAX)),
                     static_cast<uint32_t>(std::min<int64_t>(bottom, UINT32_MAX))};
    const HRESULT hr = bitmap.get()->copyFromRenderTarget(&at, target, &rect);
    if (failed(hr)) throw System::makeHResultException("image->CopyFromRenderTarget", place, hr);
}

void WindowTemporaryImage::popImage()
{
    // The holder has no generator: before any push this throws before the
    // unset window is touched.
    const std::shared_ptr<Bitmap>& saved = bitmap.createResource();
    const Rect destination{static_cast<float>(origin->x + x), static_cast<float>(origin->y + y),
                           static_cast<float>(origin->x + x + width), static_cast<float>(origin->y + y + height)};
    renderTarget->beginDraw();
    try {
        renderTarget->target->drawBitmap(*saved, &destination, 1.0f, InterpolationMode::nearestNeighbor);
    } catch (...) {
        renderTarget->endDraw();
        throw;
    }
    renderTarget->endDraw();
}

}  // namespace Media
