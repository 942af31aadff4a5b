#include "media/resource/RenderTargetDirect3D.h"

#include "core/Failure.h"
#include "media/Direct2DService.h"
#include "media/ResourceBuffer.h"

namespace Media {

using namespace Platform::Draw;

namespace {

// The thread's target bitmap between draws, re-pointed at the next image
// rather than made anew.
thread_local std::shared_ptr<Bitmap> spareBitmap;

}  // namespace

RenderTargetDirect3D::RenderTargetDirect3D(ResourceBuffer& image) : d2dContext(image.Direct3D.d2dContext)
{
    const char* place = "Media::RenderTargetDirect3D::RenderTargetDirect3D";
    if (!d2dContext)
        throw System::makeHResultException("d2dContext->CreateBitmapFromDxgiSurface", place, D2DERR_NOT_INITIALIZED);
    BitmapProperties properties;
    properties.pixelFormat = {image.format, AlphaMode::premultiplied};
    properties.options = BitmapOptions::target | BitmapOptions::cannotDraw;
    Platform::Gpu::GpuLock lock;
    bitmap = std::move(spareBitmap);
    const HRESULT hr = d2dContext->createBitmapFromDxgiSurface(image.getSurface(), properties, bitmap);
    if (failed(hr)) throw System::makeHResultException("d2dContext->CreateBitmapFromDxgiSurface", place, hr);
    d2dContext->setAntialiasMode(AntialiasMode::perPrimitive);
    d2dContext->setTextAntialiasMode(TextAntialiasMode::clearType);
}

RenderTargetDirect3D::~RenderTargetDirect3D()
{
    releaseBitmap();
}

void RenderTargetDirect3D::releaseBitmap()
{
    if (bitmap && bitmap.use_count() == 1) {
        bitmap->releaseImage();
        spareBitmap = std::move(bitmap);
    }
    bitmap.reset();
}

void RenderTargetDirect3D::drawGeometry(const std::shared_ptr<const Geometry>& geometry, const Brush* fill, float x,
                                        float y, const Brush* stroke, float strokeWidth, const StrokeStyle* style)
{
    if (!geometry)
        throw System::makeHResultException("Direct2DService::Get().factory->CreateTransformedGeometry",
                                           "Media::RenderTargetDirect3D::drawGeometry", E_INVALIDARG);
    // Drawn at once: the moved shape lives on the stack (a glyph at a time,
    // no allocation per glyph).
    const TransformedGeometry shape(geometry, Matrix::translation(x, y));
    if (stroke && strokeWidth > 0) d2dContext->drawGeometry(shape, *stroke, strokeWidth, style);
    if (fill) d2dContext->fillGeometry(shape, *fill);
}

RenderTargetDirect3D::Scope::Scope(RenderTargetDirect3D& target)
    : target_(target), lock_(Direct2DService::Get().factory->multithread())
{
    lock_.enter();
    target_.d2dContext->setTarget(target_.bitmap);
    target_.d2dContext->beginDraw();
}

RenderTargetDirect3D::Scope::~Scope()
{
    target_.d2dContext->endDraw();  // drawing has no failure to report here
    target_.d2dContext->setTarget(nullptr);
    lock_.leave();
    target_.releaseBitmap();
}

}  // namespace Media
