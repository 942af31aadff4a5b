#include "platform/draw/DeviceContext.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/draw/BitmapStorage.h"
#include "platform/draw/Factory.h"
#include "platform/draw/SvgDocument.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GpuLock.h"
#include "platform/gpu/Half.h"
#include "platform/text/FontFace.h"
#include "platform/text/TextLayout.h"

namespace Platform::Draw {

namespace {

namespace Format = Gpu::Format;

constexpr size_t poolLimit = 4;

bool gpuFormat(int32_t format)
{
    return format == Format::R16G16B16A16_FLOAT || format == Format::R8G8B8A8_UNORM || format == Format::A8_UNORM ||
           format == Format::B8G8R8A8_UNORM;
}

// Rows of 4-byte pixels. Narrow strips (a cursor line is 3 pixels wide) are
// copied pixel by pixel: a library call per row would cost more than the row.
void copyRows(uint8_t* out, size_t outPitch, const uint8_t* in, size_t inPitch, uint32_t pixels, uint32_t rows)
{
    if (pixels <= 16) {
        for (uint32_t y = 0; y < rows; ++y, out += outPitch, in += inPitch) {
            auto* o = reinterpret_cast<uint32_t*>(out);
            const auto* i = reinterpret_cast<const uint32_t*>(in);
            for (uint32_t x = 0; x < pixels; ++x) o[x] = i[x];
        }
        return;
    }
    for (uint32_t y = 0; y < rows; ++y, out += outPitch, in += inPitch)
        std::memcpy(out, in, static_cast<size_t>(pixels) * 4);
}

// A memory bitmap's rows from rows of 8-bit RGBA (swapped to Cairo's BGRA)
// or BGRA (copied) at the pitch.
void takeRows(uint8_t* out, size_t stride, const void* data, uint32_t pitch, uint32_t width, uint32_t height,
              int32_t format)
{
    for (uint32_t y = 0; y < height; ++y, out += stride) {
        const uint8_t* in = static_cast<const uint8_t*>(data) + static_cast<size_t>(y) * pitch;
        if (format == Format::B8G8R8A8_UNORM) {
            std::memcpy(out, in, static_cast<size_t>(width) * 4);
            continue;
        }
        uint8_t* o = out;
        for (uint32_t x = 0; x < width; ++x, in += 4, o += 4) {
            o[0] = in[2];
            o[1] = in[1];
            o[2] = in[0];
            o[3] = in[3];
        }
    }
}

const std::array<uint16_t, 256>& halfOfByte()
{
    static const std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = Gpu::floatToHalf(static_cast<float>(i) / 255.0f);
        return t;
    }();
    return table;
}

}  // namespace

// ----------------------------------------------------------------- bitmap

Bitmap::~Bitmap()
{
    if (surface_) cairo_surface_destroy(surface_);
    if (storage_) BitmapStorage::shared().give(storage_, storageBytes_);
}

HRESULT Bitmap::copyFromRenderTarget(const PointU* point, DeviceContext& context, const RectU* rect)
{
    const std::shared_ptr<Bitmap>& source = context.getTarget();
    if (kind_ != Kind::memory || !source || !source->surface_) return D2DERR_WRONG_STATE;
    if (cairo_image_surface_get_format(source->surface_) != cairo_image_surface_get_format(surface_))
        return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
    const RectU whole{0, 0, source->size_.width, source->size_.height};
    RectU r = rect ? *rect : whole;
    const PointU at = point ? *point : PointU{};
    if (r.right <= r.left || r.bottom <= r.top) return S_OK;
    // Only the part inside the target, placed as it lies in the rectangle.
    uint32_t left = std::min(r.left, whole.right), top = std::min(r.top, whole.bottom);
    uint32_t right = std::min(r.right, whole.right), bottom = std::min(r.bottom, whole.bottom);
    const uint64_t dx = static_cast<uint64_t>(at.x) + (left - r.left), dy = static_cast<uint64_t>(at.y) + (top - r.top);
    if (dx >= size_.width || dy >= size_.height) return S_OK;
    right = static_cast<uint32_t>(std::min<uint64_t>(right, left + (size_.width - dx)));
    bottom = static_cast<uint32_t>(std::min<uint64_t>(bottom, top + (size_.height - dy)));
    if (right <= left || bottom <= top) return S_OK;
    cairo_surface_flush(source->surface_);
    const uint8_t* in = cairo_image_surface_get_data(source->surface_);
    const size_t inPitch = static_cast<size_t>(cairo_image_surface_get_stride(source->surface_));
    uint8_t* out = cairo_image_surface_get_data(surface_);
    const size_t outPitch = static_cast<size_t>(cairo_image_surface_get_stride(surface_));
    copyRows(out + dy * outPitch + dx * 4, outPitch, in + top * inPitch + static_cast<size_t>(left) * 4, inPitch,
             right - left, bottom - top);
    cairo_surface_mark_dirty(surface_);
    return S_OK;
}

HRESULT Bitmap::copyFromMemory(const void* data, uint32_t pitch)
{
    if (kind_ != Kind::memory || !surface_ || !data) return D2DERR_WRONG_STATE;
    if (pitch < size_.width * 4) return E_INVALIDARG;
    cairo_surface_flush(surface_);
    takeRows(cairo_image_surface_get_data(surface_), static_cast<size_t>(cairo_image_surface_get_stride(surface_)),
             data, pitch, size_.width, size_.height, format_.format);
    cairo_surface_mark_dirty(surface_);
    return S_OK;
}

const uint8_t* Bitmap::data() const
{
    if (!surface_) return nullptr;
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

uint32_t Bitmap::pitch() const
{
    return surface_ ? static_cast<uint32_t>(cairo_image_surface_get_stride(surface_)) : 0;
}

RectU Bitmap::takeDrawnArea()
{
    const RectU area = drawn_;
    drawn_ = {};
    return area;
}

// ----------------------------------------------------------------- device

HRESULT Device::createDeviceContext(std::shared_ptr<DeviceContext>& context)
{
    context.reset(new DeviceContext(factory_, gpu_));
    return S_OK;
}

DeviceContext::DeviceContext(std::shared_ptr<Factory> factory, std::shared_ptr<Gpu::Device> gpu)
    : factory_(std::move(factory)), gpu_(std::move(gpu))
{
}

DeviceContext::~DeviceContext()
{
    if (cr_) cairo_destroy(cr_);
    for (auto& entry : pool_) cairo_surface_destroy(entry->surface);
}

// ---------------------------------------------------------------- creation

HRESULT DeviceContext::createBitmapFromDxgiSurface(const std::shared_ptr<Gpu::Texture2D>& surface,
                                                   const BitmapProperties& properties, std::shared_ptr<Bitmap>& bitmap)
{
    std::shared_ptr<Bitmap> kept = std::move(bitmap);
    if (!surface || !gpu_) return E_INVALIDARG;
    const Gpu::Texture2DDesc& desc = surface->desc();
    if (!gpuFormat(desc.format)) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
    if (properties.pixelFormat.format != Format::unknown && properties.pixelFormat.format != desc.format)
        return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
    const AlphaMode alpha = properties.pixelFormat.alphaMode;
    if (alpha != AlphaMode::premultiplied && alpha != AlphaMode::unknown) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
    if (!(properties.options & BitmapOptions::target) || desc.usage == Gpu::Usage::staging) return E_INVALIDARG;
    if (desc.width == 0 || desc.height == 0) return E_INVALIDARG;
    if (desc.width > maxBitmapSide || desc.height > maxBitmapSide) return D2DERR_MAX_TEXTURE_SIZE_EXCEEDED;
    std::shared_ptr<Bitmap> made;
    if (kept && kept.use_count() == 1 && kept->kind_ == Bitmap::Kind::gpuImage) {
        made = std::move(kept);
        made->drawn_ = {};
    } else {
        made.reset(new Bitmap);
    }
    made->kind_ = Bitmap::Kind::gpuImage;
    made->size_ = {desc.width, desc.height};
    made->format_ = {desc.format, AlphaMode::premultiplied};
    made->dpiX_ = properties.dpiX;
    made->dpiY_ = properties.dpiY;
    made->options_ = properties.options;
    made->texture_ = surface;
    bitmap = std::move(made);
    return S_OK;
}

HRESULT DeviceContext::createWindowBitmap(SizeU size, std::shared_ptr<Bitmap>& bitmap)
{
    bitmap.reset();
    if (size.width == 0 || size.height == 0) return E_INVALIDARG;
    if (size.width > maxBitmapSide || size.height > maxBitmapSide) return D2DERR_MAX_TEXTURE_SIZE_EXCEEDED;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(size.width), static_cast<int>(size.height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return E_OUTOFMEMORY;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::shared_ptr<Bitmap> made(new Bitmap);
    made->kind_ = Bitmap::Kind::window;
    made->size_ = size;
    made->format_ = {Format::B8G8R8A8_UNORM, AlphaMode::ignore};
    made->options_ = BitmapOptions::target;
    made->surface_ = surface;
    bitmap = std::move(made);
    return S_OK;
}

HRESULT DeviceContext::createBitmap(SizeU size, const void* data, uint32_t pitch, const BitmapProperties& properties,
                                    std::shared_ptr<Bitmap>& bitmap)
{
    bitmap.reset();
    if (size.width > maxBitmapSide || size.height > maxBitmapSide) return D2DERR_MAX_TEXTURE_SIZE_EXCEEDED;
    const PixelFormat own = getPixelFormat();
    const int32_t format =
        properties.pixelFormat.format == Format::unknown ? own.format : properties.pixelFormat.format;
    const AlphaMode alpha =
        properties.pixelFormat.alphaMode == AlphaMode::unknown ? own.alphaMode : properties.pixelFormat.alphaMode;
    if (format != Format::R8G8B8A8_UNORM && format != Format::B8G8R8A8_UNORM) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
    if (alpha != AlphaMode::premultiplied && alpha != AlphaMode::ignore) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
    if (properties.options & BitmapOptions::target) return E_INVALIDARG;
    if (data && pitch < size.width * 4) return E_INVALIDARG;
    const cairo_format_t cairoFormat = alpha == AlphaMode::ignore ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    const int stride = cairo_format_stride_for_width(cairoFormat, static_cast<int>(size.width));
    const size_t bytes = static_cast<size_t>(stride) * size.height;
    uint8_t* storage = BitmapStorage::shared().take(bytes);
    if (!storage) return E_OUTOFMEMORY;
    if (data) takeRows(storage, static_cast<size_t>(stride), data, pitch, size.width, size.height, format);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(storage, cairoFormat, static_cast<int>(size.width),
                                                                   static_cast<int>(size.height), stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        BitmapStorage::shared().give(storage, bytes);
        return E_OUTOFMEMORY;
    }
    std::shared_ptr<Bitmap> made(new Bitmap);
    made->kind_ = Bitmap::Kind::memory;
    made->size_ = size;
    made->format_ = {format, alpha};
    made->dpiX_ = properties.dpiX;
    made->dpiY_ = properties.dpiY;
    made->options_ = properties.options;
    made->surface_ = surface;
    made->storage_ = storage;
    made->storageBytes_ = bytes;
    bitmap = std::move(made);
    return S_OK;
}

PixelFormat DeviceContext::getPixelFormat() const
{
    if (target_) return target_->format_;
    return {Format::B8G8R8A8_UNORM, AlphaMode::premultiplied};
}

void DeviceContext::getDpi(float& dpiX, float& dpiY) const
{
    dpiX = target_ ? target_->dpiX_ : 96;
    dpiY = target_ ? target_->dpiY_ : 96;
}

HRESULT DeviceContext::createSolidColorBrush(const Color& color, std::shared_ptr<SolidColorBrush>& brush)
{
    brush = std::make_shared<SolidColorBrush>(color);
    return S_OK;
}

HRESULT DeviceContext::createGradientStopCollection(const GradientStop* stops, uint32_t count, Gamma gamma,
                                                    ExtendMode extend,
                                                    std::shared_ptr<GradientStopCollection>& collection)
{
    collection.reset();
    if (!stops || count == 0 || static_cast<uint32_t>(extend) > 2 || gamma != Gamma::gamma22) return E_INVALIDARG;
    collection =
        std::make_shared<GradientStopCollection>(std::vector<GradientStop>(stops, stops + count), gamma, extend);
    return S_OK;
}

HRESULT DeviceContext::createLinearGradientBrush(const LinearGradientBrushProperties& properties,
                                                 const std::shared_ptr<GradientStopCollection>& stops,
                                                 std::shared_ptr<LinearGradientBrush>& brush)
{
    brush.reset();
    if (!stops) return E_INVALIDARG;
    brush = std::make_shared<LinearGradientBrush>(properties, stops);
    return S_OK;
}

// ----------------------------------------------------------------- drawing

void DeviceContext::setTarget(const std::shared_ptr<Bitmap>& target)
{
    // Changing the target mid-drawing finishes what was drawn so far.
    if (drawSurface_) {
        upload();
        if (cr_) cairo_destroy(cr_);
        cr_ = nullptr;
        drawSurface_ = nullptr;
    }
    target_ = target;
    if (begun_) prepare();
}

DeviceContext::PooledSurface* DeviceContext::takeSurface(uint32_t width, uint32_t height, bool alphaOnly)
{
    ++useCounter_;
    for (auto& entry : pool_) {
        if (entry->width == width && entry->height == height && entry->alphaOnly == alphaOnly) {
            entry->lastUse = useCounter_;
            return entry.get();
        }
    }
    if (pool_.size() >= poolLimit) {
        auto oldest = std::min_element(pool_.begin(), pool_.end(),
                                       [](const auto& a, const auto& b) { return a->lastUse < b->lastUse; });
        cairo_surface_destroy((*oldest)->surface);
        pool_.erase(oldest);
    }
    auto entry = std::make_unique<PooledSurface>();
    entry->surface = cairo_image_surface_create(alphaOnly ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32,
                                                static_cast<int>(width), static_cast<int>(height));
    if (cairo_surface_status(entry->surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(entry->surface);
        return nullptr;
    }
    entry->width = width;
    entry->height = height;
    entry->alphaOnly = alphaOnly;
    entry->lastUse = useCounter_;
    pool_.push_back(std::move(entry));
    return pool_.back().get();
}

void DeviceContext::prepare()
{
    current_ = nullptr;
    dirtyLeft_ = dirtyTop_ = INFINITY;
    dirtyRight_ = dirtyBottom_ = -INFINITY;
    if (!target_) return;
    cairo_surface_t* surface = target_->surface_;
    if (target_->kind_ == Bitmap::Kind::gpuImage) {
        current_ =
            takeSurface(target_->size_.width, target_->size_.height, target_->format_.format == Format::A8_UNORM);
        if (!current_) {
            faulted_ = true;
            return;
        }
        surface = current_->surface;
    }
    drawSurface_ = surface;
}

bool DeviceContext::ensureCairo()
{
    if (!cr_) {
        if (!begun_ || !drawSurface_) return false;
        // Made on first use: putting a bitmap back needs no Cairo context.
        cr_ = cairo_create(drawSurface_);
    }
    // A clip pushed as a box only is given to Cairo once something is drawn in it.
    if (!clips_.empty() && !clips_.back().applied) {
        const ClipBox& c = clips_.back();
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
        cairo_new_path(cr_);
        cairo_rectangle(cr_, c.left, c.top, c.right - c.left, c.bottom - c.top);
        cairo_clip(cr_);
        cairo_new_path(cr_);
        clips_.back().applied = true;
    }
    return true;
}

void DeviceContext::beginDraw()
{
    if (begun_) {
        faulted_ = true;
        return;
    }
    begun_ = true;
    faulted_ = false;
    prepare();
}

void DeviceContext::upload()
{
    if (!drawSurface_) return;
    if (target_ && target_->kind_ == Bitmap::Kind::window) {
        cairo_surface_flush(target_->surface_);
        if (dirtyRight_ > dirtyLeft_ && dirtyBottom_ > dirtyTop_) {
            RectU& d = target_->drawn_;
            const RectU box{static_cast<uint32_t>(dirtyLeft_), static_cast<uint32_t>(dirtyTop_),
                            static_cast<uint32_t>(dirtyRight_), static_cast<uint32_t>(dirtyBottom_)};
            if (d.right <= d.left || d.bottom <= d.top)
                d = box;
            else
                d = {std::min(d.left, box.left), std::min(d.top, box.top), std::max(d.right, box.right),
                     std::max(d.bottom, box.bottom)};
        }
        return;
    }
    if (!current_ || !target_) return;
    cairo_surface_t* surface = current_->surface;
    cairo_surface_flush(surface);
    if (!(dirtyRight_ > dirtyLeft_ && dirtyBottom_ > dirtyTop_)) return;
    const uint32_t left = static_cast<uint32_t>(dirtyLeft_), top = static_cast<uint32_t>(dirtyTop_);
    const uint32_t right = static_cast<uint32_t>(dirtyRight_), bottom = static_cast<uint32_t>(dirtyBottom_);
    const uint32_t w = right - left, h = bottom - top;
    uint8_t* data = cairo_image_surface_get_data(surface);
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
    const int32_t format = target_->format_.format;
    const uint8_t* rows = nullptr;
    uint32_t pitch = 0;
    if (format == Format::A8_UNORM || format == Format::B8G8R8A8_UNORM) {
        rows = data + top * stride + left * (format == Format::A8_UNORM ? 1 : 4);
        pitch = static_cast<uint32_t>(stride);
    } else {
        const uint32_t bytes = format == Format::R16G16B16A16_FLOAT ? 8 : 4;
        const size_t need = static_cast<size_t>(current_->width) * current_->height * bytes;
        if (current_->staging.size() < need) current_->staging.resize(need);
        pitch = w * bytes;
        const auto& half = halfOfByte();
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* in = data + (top + y) * stride + left * 4;
            uint8_t* out = current_->staging.data() + static_cast<size_t>(y) * pitch;
            if (format == Format::R16G16B16A16_FLOAT) {
                // Cairo's pixels are ARGB words; transparent ones, most of a
                // figure's picture, become zero without the table.
                const auto* px = reinterpret_cast<const uint32_t*>(in);
                auto* o = reinterpret_cast<uint16_t*>(out);
                for (uint32_t x = 0; x < w; ++x, o += 4) {
                    const uint32_t v = px[x];
                    if (v == 0) {
                        std::memset(o, 0, 8);
                        continue;
                    }
                    o[0] = half[(v >> 16) & 0xff];
                    o[1] = half[(v >> 8) & 0xff];
                    o[2] = half[v & 0xff];
                    o[3] = half[v >> 24];
                }
            } else {
                for (uint32_t x = 0; x < w; ++x, in += 4, out += 4) {
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                    out[3] = in[3];
                }
            }
        }
        rows = current_->staging.data();
    }
    {
        Gpu::GpuLock lock;
        const Gpu::Box box{left, top, 0, right, bottom, 1};
        gpu_->immediateContext().updateSubresource(target_->texture_, &box, rows, pitch);
    }
    // Back to transparent for the next user.
    const size_t rowBytes = static_cast<size_t>(w) * (current_->alphaOnly ? 1 : 4);
    for (uint32_t y = top; y < bottom; ++y)
        std::memset(data + y * stride + left * (current_->alphaOnly ? 1 : 4), 0, rowBytes);
    cairo_surface_mark_dirty(surface);
}

HRESULT DeviceContext::endDraw()
{
    if (!begun_) return D2DERR_WRONG_STATE;
    begun_ = false;
    HRESULT hr = faulted_ || !target_ ? D2DERR_WRONG_STATE : S_OK;
    if (cr_ && cairo_status(cr_) != CAIRO_STATUS_SUCCESS) hr = E_FAIL;
    // A clip left pushed is the drawer's fault.
    if (!clips_.empty()) hr = D2DERR_WRONG_STATE;
    clips_.clear();
    upload();
    if (cr_) cairo_destroy(cr_);
    cr_ = nullptr;
    drawSurface_ = nullptr;
    current_ = nullptr;
    faulted_ = false;
    return hr;
}

void DeviceContext::drawGlyphBitmap(const Text::ColorBitmap& bitmap, float x, float y, float scale)
{
    cairo_t* cr = cairo();
    if (!cr) return;
    // The pixels are only read: Cairo's surface over them is dropped at once.
    cairo_surface_t* source =
        cairo_image_surface_create_for_data(const_cast<unsigned char*>(bitmap.pixels.data()), CAIRO_FORMAT_ARGB32,
                                            bitmap.width, bitmap.height, bitmap.width * 4);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_rectangle(cr, 0, 0, bitmap.width, bitmap.height);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(source);
    markDrawn(x, y, x + bitmap.width * scale, y + bitmap.height * scale);
}

void DeviceContext::markDrawn(double left, double top, double right, double bottom)
{
    if (!target_) return;
    if (!clips_.empty()) {
        const ClipBox& c = clips_.back();
        left = std::max(left, c.left);
        top = std::max(top, c.top);
        right = std::min(right, c.right);
        bottom = std::min(bottom, c.bottom);
    }
    left = std::max(0.0, std::floor(left));
    top = std::max(0.0, std::floor(top));
    right = std::min(static_cast<double>(target_->size_.width), std::ceil(right));
    bottom = std::min(static_cast<double>(target_->size_.height), std::ceil(bottom));
    if (!(right > left && bottom > top)) return;
    dirtyLeft_ = std::min(dirtyLeft_, left);
    dirtyTop_ = std::min(dirtyTop_, top);
    dirtyRight_ = std::max(dirtyRight_, right);
    dirtyBottom_ = std::max(dirtyBottom_, bottom);
}

// A box in user space through the transform, grown by a pixel for the
// antialiased edge.
void DeviceContext::markUser(double left, double top, double right, double bottom)
{
    const Matrix& m = transform_;
    double l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
    for (const auto& [x, y] : {std::pair{left, top}, {right, top}, {left, bottom}, {right, bottom}}) {
        const double dx = x * m.m11 + y * m.m21 + m.dx, dy = x * m.m12 + y * m.m22 + m.dy;
        l = std::min(l, dx);
        t = std::min(t, dy);
        r = std::max(r, dx);
        b = std::max(b, dy);
    }
    markDrawn(l - 1, t - 1, r + 1, b + 1);
}

namespace {

void setUp(cairo_t* cr, const Matrix& m, AntialiasMode mode)
{
    const cairo_matrix_t matrix{m.m11, m.m12, m.m21, m.m22, m.dx, m.dy};
    cairo_set_matrix(cr, &matrix);
    cairo_set_antialias(cr, mode == AntialiasMode::aliased ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_new_path(cr);
}

}  // namespace

void DeviceContext::clear(const Color* color)
{
    if (!ensureCairo()) {
        faulted_ = true;
        return;
    }
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    if (color)
        cairo_set_source_rgba(cr_, color->r, color->g, color->b, color->a);
    else
        cairo_set_source_rgba(cr_, 0, 0, 0, 0);
    cairo_paint(cr_);
    cairo_restore(cr_);
    markDrawn(0, 0, target_->size_.width, target_->size_.height);
}

void DeviceContext::pushAxisAlignedClip(const Rect& rect, AntialiasMode mode)
{
    if (!begun_ || !drawSurface_) {
        faulted_ = true;
        return;
    }
    // A whole-pixel box under a transform without rotation is only noted: the
    // controls that hold others push many a clip they never draw in.
    const Matrix& m = transform_;
    if (mode == AntialiasMode::aliased && m.m12 == 0 && m.m21 == 0) {
        const double x0 = rect.left * m.m11 + m.dx, x1 = rect.right * m.m11 + m.dx;
        const double y0 = rect.top * m.m22 + m.dy, y1 = rect.bottom * m.m22 + m.dy;
        ClipBox box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), false};
        if (box.left == std::floor(box.left) && box.top == std::floor(box.top) && box.right == std::floor(box.right) &&
            box.bottom == std::floor(box.bottom)) {
            if (!clips_.empty()) {
                const ClipBox& outer = clips_.back();
                box.left = std::max(box.left, outer.left);
                box.top = std::max(box.top, outer.top);
                box.right = std::max(box.left, std::min(box.right, outer.right));
                box.bottom = std::max(box.top, std::min(box.bottom, outer.bottom));
            }
            clips_.push_back(box);
            return;
        }
    }
    if (!ensureCairo()) {
        faulted_ = true;
        return;
    }
    cairo_save(cr_);
    setUp(cr_, transform_, mode);
    cairo_rectangle(cr_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_clip(cr_);
    ClipBox box{};
    box.applied = true;
    cairo_clip_extents(cr_, &box.left, &box.top, &box.right, &box.bottom);
    cairo_user_to_device(cr_, &box.left, &box.top);
    cairo_user_to_device(cr_, &box.right, &box.bottom);
    cairo_new_path(cr_);
    clips_.push_back(box);
}

void DeviceContext::popAxisAlignedClip()
{
    if (clips_.empty() || (!cr_ && clips_.back().applied)) {
        faulted_ = true;
        return;
    }
    const bool applied = clips_.back().applied;
    clips_.pop_back();
    if (applied) cairo_restore(cr_);
}

void DeviceContext::fillRectangle(const Rect& rect, const Brush& brush)
{
    if (!ensureCairo()) {
        faulted_ = true;
        return;
    }
    setUp(cr_, transform_, antialias_);
    cairo_rectangle(cr_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    brush.applyTo(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr_);
    markUser(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
             std::max(rect.top, rect.bottom));
}

void DeviceContext::drawRectangle(const Rect& rect, const Brush& brush, float width, const StrokeStyle* style)
{
    if (!ensureCairo()) {
        faulted_ = true;
        return;
    }
    setUp(cr_, transform_, antialias_);
    cairo_rectangle(cr_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    StrokeStyle::apply(cr_, style, width);
    brush.applyTo(cr_);
    cairo_stroke(cr_);
    const double reach = StrokeStyle::reach(style, width);
    markUser(std::min(rect.left, rect.right) - reach, std::min(rect.top, rect.bottom) - reach,
             std::max(rect.left, rect.right) + reach, std::max(rect.top, rect.bottom) + reach);
}

void DeviceContext::drawLine(Point p0, Point p1, const Brush& brush, float width, const StrokeStyle* style)
{
    if (!ensureCairo()) {
        faulted_ = true;
        return;
    }
    setUp(cr_, transform_, antialias_);
    cairo_move_to(cr_, p0.x, p0.y);
    cairo_line_to(cr_, p1.x, p1.y);
    StrokeStyle::apply(cr_, style, width);
    brush.applyTo(cr_);
    cairo_stroke(cr_);
    const double reach = StrokeStyle::reach(style, width);
    markUser(std::min(p0.x, p1.x) - reach, std::min(p0.y, p1.y) - reach, std::max(p0.x, p1.x) + reach,
             std::max(p0.y, p1.y) + reach);
}

namespace {
void ellipsePath(cairo_t* cr, Point c, float rx, float ry)
{
    cairo_save(cr);
    cairo_translate(cr, c.x, c.y);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_restore(cr);
}
}  // namespace

void DeviceContext::drawEllipse(Point c, float rx, float ry, const Brush& brush, float width, const StrokeStyle* style)
{
    if (!ensureCairo()) {
        faulted_ = true;
        return;
    }
    if (!(rx > 0) || !(ry > 0)) return;
    setUp(cr_, transform_, antialias_);
    ellipsePath(cr_, c, rx, ry);
    StrokeStyle::apply(cr_, style, width);
    brush.applyTo(cr_);
    cairo_stroke(cr_);
    const double reach = StrokeStyle::reach(style, width);
    markUser(c.x - rx - reach, c.y - ry - reach, c.x + rx + reach, c.y + ry + reach);
}

void DeviceContext::fillEllipse(Point c, float rx, float ry, const Brush& brush)
{
    if (!ensureCairo()) {
        faulted_ = true;
        return;
    }
    if (!(rx > 0) || !(ry > 0)) return;
    setUp(cr_, transform_, antialias_);
    ellipsePath(cr_, c, rx, ry);
    brush.applyTo(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr_);
    markUser(c.x - rx, c.y - ry, c.x + rx, c.y + ry);
}

void DeviceContext::drawPolygon(const Point* points, uint32_t count, const Brush& brush, float width,
                                const StrokeStyle* style)
{
    if (!ensureCairo()) {
        faulted_ = true;
        return;
    }
    if (count == 0) return;
    setUp(cr_, transform_, antialias_);
    double left = points[0].x, top = points[0].y, right = left, bottom = top;
    cairo_move_to(cr_, points[0].x, points[0].y);
    for (uint32_t i = 1; i < count; ++i) {
        cairo_line_to(cr_, points[i].x, points[i].y);
        left = std::min<double>(left, points[i].x);
        top = std::min<double>(top, points[i].y);
        right = std::max<double>(right, points[i].x);
        bottom = std::max<double>(bottom, points[i].y);
    }
    cairo_close_path(cr_);
    StrokeStyle::apply(cr_, style, width);
    brush.applyTo(cr_);
    cairo_stroke(cr_);
    const double reach = StrokeStyle::reach(style, width);
    markUser(left - reach, top - reach, right + reach, bottom + reach);
}

void DeviceContext::drawBeziers(Point start, const BezierSegment* segments, uint32_t count, const Brush& brush,
                                float width, const StrokeStyle* style)
{
    if (!ensureCairo()) {
        faulted_ = true;
        return;
    }
    if (count == 0) return;
    setUp(cr_, transform_, antialias_);
    cairo_move_to(cr_, start.x, start.y);
    // A cubic lies inside the hull of its four points.
    double left = start.x, top = start.y, right = left, bottom = top;
    for (uint32_t i = 0; i < count; ++i) {
        const BezierSegment& b = segments[i];
        cairo_curve_to(cr_, b.point1.x, b.point1.y, b.point2.x, b.point2.y, b.point3.x, b.point3.y);
        for (const Point& p : {b.point1, b.point2, b.point3}) {
            left = std::min<double>(left, p.x);
            top = std::min<double>(top, p.y);
            right = std::max<double>(right, p.x);
            bottom = std::max<double>(bottom, p.y);
        }
    }
    StrokeStyle::apply(cr_, style, width);
    brush.applyTo(cr_);
    cairo_stroke(cr_);
    const double reach = StrokeStyle::reach(style, width);
    markUser(left - reach, top - reach, right + reach, bottom + reach);
}

void DeviceContext::drawGeometry(const Geometry& geometry, const Brush& brush, float width, const StrokeStyle* style)
{
    if (!ensureCairo()) {
        faulted_ = true;
        return;
    }
    Rect box;
    if (!geometry.bounds(Matrix{}, box)) return;
    setUp(cr_, transform_, antialias_);
    geometry.appendTo(cr_, Matrix{}, false);
    StrokeStyle::apply(cr_, style, width);
    brush.applyTo(cr_);
    cairo_stroke(cr_);
    const double reach = StrokeStyle::reach(style, width);
    markUser(box.left - reach, box.top - reach, box.right + reach, box.bottom + reach);
}

void DeviceContext::fillGeometry(const Geometry& geometry, const Brush& brush, const Brush* opacityBrush)
{
    if (opacityBrush || !ensureCairo()) {
        faulted_ = true;
        return;
    }
    Rect box;
    if (!geometry.bounds(Matrix{}, box)) return;
    setUp(cr_, transform_, antialias_);
    geometry.appendTo(cr_, Matrix{}, true);
    cairo_set_fill_rule(cr_,
                        geometry.fillMode() == FillMode::winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    brush.applyTo(cr_);
    cairo_fill(cr_);
    markUser(box.left, box.top, box.right, box.bottom);
}

void DeviceContext::fillTriangle(const Point points[3], const Brush& brush)
{
    if (!ensureCairo()) {
        faulted_ = true;
        return;
    }
    setUp(cr_, transform_, antialias_);
    cairo_new_path(cr_);
    cairo_move_to(cr_, points[0].x, points[0].y);
    cairo_line_to(cr_, points[1].x, points[1].y);
    cairo_line_to(cr_, points[2].x, points[2].y);
    cairo_close_path(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    double l = 0, t = 0, r = 0, b = 0;
    cairo_fill_extents(cr_, &l, &t, &r, &b);
    brush.applyTo(cr_);
    cairo_fill(cr_);
    if (r > l && b > t) markUser(l, t, r, b);
}

void DeviceContext::drawTextLayout(Point origin, const Text::TextLayout& layout, const Brush& brush)
{
    if (!ensureCairo()) {
        faulted_ = true;
        return;
    }
    setUp(cr_, transform_, antialias_);
    // Made once for all contexts and threads (Cairo only reads them): a label
    // drawn allocates nothing.
    static cairo_font_options_t* const fontOptions[2] = {[] {
                                                             cairo_font_options_t* o = cairo_font_options_create();
                                                             cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
                                                             return o;
                                                         }(),
                                                         [] {
                                                             cairo_font_options_t* o = cairo_font_options_create();
                                                             cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_NONE);
                                                             return o;
                                                         }()};
    cairo_set_font_options(cr_, fontOptions[textAntialias_ == TextAntialiasMode::aliased ? 1 : 0]);
    brush.applyTo(cr_);
    layout.paint(cr_, origin.x, origin.y);
    double l, t, r, b;
    layout.inkBox(l, t, r, b);
    markUser(origin.x + l, origin.y + t, origin.x + r, origin.y + b);
}

void DeviceContext::drawBitmap(const Bitmap& bitmap, const Rect* destination, float opacity, InterpolationMode mode,
                               const Rect* source)
{
    if (!begun_ || !drawSurface_ || !bitmap.surface_) {
        faulted_ = true;
        return;
    }
    const Rect src =
        source ? *source : Rect{0, 0, static_cast<float>(bitmap.size_.width), static_cast<float>(bitmap.size_.height)};
    const Rect dst = destination ? *destination : Rect{0, 0, src.right - src.left, src.bottom - src.top};
    if (!(src.right > src.left && src.bottom > src.top && dst.right > dst.left && dst.bottom > dst.top)) return;
    if (!(opacity > 0)) return;
    cairo_surface_t* surface = drawSurface_;
    // An opaque bitmap put back at its own size on whole pixels is a copy of
    // its rows: the exact bytes, without a trip through the rasteriser.
    const Matrix& m = transform_;
    const bool identity = m.m11 == 1 && m.m12 == 0 && m.m21 == 0 && m.m22 == 1 && m.dx == 0 && m.dy == 0;
    auto whole = [](float v) { return v == std::floor(v) && v >= 0 && v < 1e9f; };
    if (opacity >= 1 && identity && bitmap.format_.alphaMode == AlphaMode::ignore &&
        cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24 && whole(src.left) && whole(src.top) &&
        whole(dst.left) && whole(dst.top) && dst.right - dst.left == src.right - src.left &&
        dst.bottom - dst.top == src.bottom - src.top && whole(src.right) && whole(src.bottom) &&
        src.right <= bitmap.size_.width && src.bottom <= bitmap.size_.height) {
        const uint32_t targetW = static_cast<uint32_t>(cairo_image_surface_get_width(surface));
        const uint32_t targetH = static_cast<uint32_t>(cairo_image_surface_get_height(surface));
        const uint32_t sx = static_cast<uint32_t>(src.left), sy = static_cast<uint32_t>(src.top);
        const uint32_t dx = static_cast<uint32_t>(dst.left), dy = static_cast<uint32_t>(dst.top);
        if (dx >= targetW || dy >= targetH) return;
        const uint32_t w = std::min(static_cast<uint32_t>(src.right - src.left), targetW - dx);
        const uint32_t h = std::min(static_cast<uint32_t>(src.bottom - src.top), targetH - dy);
        if (cr_) cairo_surface_flush(surface);
        uint8_t* out = cairo_image_surface_get_data(surface);
        const size_t outPitch = static_cast<size_t>(cairo_image_surface_get_stride(surface));
        const uint8_t* in = cairo_image_surface_get_data(bitmap.surface_);
        const size_t inPitch = static_cast<size_t>(cairo_image_surface_get_stride(bitmap.surface_));
        copyRows(out + dy * outPitch + static_cast<size_t>(dx) * 4, outPitch,
                 in + sy * inPitch + static_cast<size_t>(sx) * 4, inPitch, w, h);
        cairo_surface_mark_dirty_rectangle(surface, static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(w),
                                           static_cast<int>(h));
        markDrawn(dx, dy, dx + w, dy + h);
        return;
    }
    if (!ensureCairo()) {
        faulted_ = true;
        return;
    }
    setUp(cr_, transform_, antialias_);
    cairo_save(cr_);
    cairo_rectangle(cr_, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top);
    cairo_clip(cr_);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(bitmap.surface_);
    const double sx = (src.right - src.left) / (dst.right - dst.left),
                 sy = (src.bottom - src.top) / (dst.bottom - dst.top);
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, sx, 0, 0, sy, src.left - dst.left * sx, src.top - dst.top * sy);
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_pattern_set_filter(pattern, mode == InterpolationMode::nearestNeighbor     ? CAIRO_FILTER_NEAREST
                                      : mode == InterpolationMode::multiSampleLinear ? CAIRO_FILTER_GOOD
                                                                                     : CAIRO_FILTER_BILINEAR);
    // Samples beyond the source rectangle repeat its edge, as Direct2D clamps.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr_, pattern);
    cairo_pattern_destroy(pattern);
    cairo_paint_with_alpha(cr_, std::min(opacity, 1.0f));
    cairo_restore(cr_);
    markUser(dst.left, dst.top, dst.right, dst.bottom);
}

HRESULT DeviceContext::createSvgDocument(const void* bytes, size_t size, SizeU viewport,
                                         std::shared_ptr<SvgDocument>& document)
{
    return SvgDocument::create(bytes, size, viewport, document);
}

void DeviceContext::drawSvgDocument(const SvgDocument& document)
{
    if (!ensureCairo()) {
        faulted_ = true;
        return;
    }
    setUp(cr_, transform_, antialias_);
    cairo_save(cr_);
    if (failed(document.render(cr_))) faulted_ = true;
    cairo_restore(cr_);
    const SizeU v = document.viewportSize();
    markUser(0, 0, v.width, v.height);
}

}  // namespace Platform::Draw
