#pragma once
// The 2D drawing target: Direct2D's device context over Cairo. Its target
// bitmap is a window's persistent CPU image or a GPU image; bitmaps made from
// memory are drawn into it. A GPU image is drawn into a pooled transparent
// surface and uploaded once at endDraw, so every user clears the
// image to transparent before drawing, as the editor always does.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/draw/Brush.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/Types.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace Platform::Gpu {
class Device;
class Texture2D;
}  // namespace Platform::Gpu
namespace Platform::Text {
class TextLayout;
struct ColorBitmap;
}  // namespace Platform::Text

namespace Platform::Draw {

class Factory;
class DeviceContext;
class SvgDocument;

class Bitmap {
public:
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    SizeU pixelSize() const { return size_; }
    const PixelFormat& pixelFormat() const { return format_; }
    float dpiX() const { return dpiX_; }
    float dpiY() const { return dpiY_; }
    uint32_t options() const { return options_; }

    // Window images: the pixels (B, G, R, x per pixel), for the window to copy
    // to the screen and tests to read; and the box drawn since the last take
    // (all zero when nothing was drawn).
    const uint8_t* data() const;
    uint32_t pitch() const;
    RectU takeDrawnArea();
    // A GPU image's bitmap lets go of the image, to be kept and pointed at
    // another one by createBitmapFromDxgiSurface.
    void releaseImage() { texture_.reset(); }

    // Copies the rectangle of the context's target (a window image or a
    // memory bitmap) into this bitmap at the point; the part of the rectangle
    // outside the target is left out. Null point: (0, 0); null rectangle:
    // the whole target.
    HRESULT copyFromRenderTarget(const PointU* point, DeviceContext& context, const RectU* rect);
    // A memory bitmap's whole picture anew from rows of its own format at
    // the pitch, as createBitmap reads them: a picture that changes every
    // frame keeps its bitmap.
    HRESULT copyFromMemory(const void* data, uint32_t pitch);

    // Layer internals.
    enum class Kind { gpuImage, window, memory };
    Kind kind_ = Kind::window;
    SizeU size_;
    PixelFormat format_;
    float dpiX_ = 96, dpiY_ = 96;
    uint32_t options_ = 0;
    cairo_surface_t* surface_ = nullptr;  // window images and memory bitmaps
    uint8_t* storage_ = nullptr;          // memory bitmaps: pooled pixels
    size_t storageBytes_ = 0;
    std::shared_ptr<Gpu::Texture2D> texture_;  // GPU images
    RectU drawn_;

private:
    friend class DeviceContext;
    Bitmap() = default;
};

// Direct2D's device: the GPU device the images of its contexts live on.
class Device {
public:
    Device(std::shared_ptr<Factory> factory, std::shared_ptr<Gpu::Device> gpu)
        : factory_(std::move(factory)), gpu_(std::move(gpu))
    {
    }
    HRESULT createDeviceContext(std::shared_ptr<DeviceContext>& context);
    const std::shared_ptr<Gpu::Device>& gpu() const { return gpu_; }

private:
    std::shared_ptr<Factory> factory_;
    std::shared_ptr<Gpu::Device> gpu_;
};

class DeviceContext {
public:
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // A bitmap over a GPU image of format 10, 28, 65 or 87 (the options must
    // hold target; premultiplied alpha). A GPU image's bitmap passed in that
    // nobody else holds is pointed at the new image in place.
    HRESULT createBitmapFromDxgiSurface(const std::shared_ptr<Gpu::Texture2D>& surface,
                                        const BitmapProperties& properties, std::shared_ptr<Bitmap>& bitmap);
    // A window's persistent image, opaque, B8G8R8A8 with alpha ignored, white.
    HRESULT createWindowBitmap(SizeU size, std::shared_ptr<Bitmap>& bitmap);
    // A bitmap to draw: from rows of 8-bit RGBA (28) or BGRA (87) at the
    // pitch, or without contents when data is null. Premultiplied bytes are
    // kept as given; with alpha ignored the bitmap draws opaque. Format 0
    // (unknown) is the target's own format.
    HRESULT createBitmap(SizeU size, const void* data, uint32_t pitch, const BitmapProperties& properties,
                         std::shared_ptr<Bitmap>& bitmap);
    // The target's format (window images: B8G8R8A8, alpha ignored) and dots
    // per inch (96).
    PixelFormat getPixelFormat() const;
    void getDpi(float& dpiX, float& dpiY) const;

    HRESULT createSolidColorBrush(const Color& color, std::shared_ptr<SolidColorBrush>& brush);
    HRESULT createGradientStopCollection(const GradientStop* stops, uint32_t count, Gamma gamma, ExtendMode extend,
                                         std::shared_ptr<GradientStopCollection>& collection);
    HRESULT createLinearGradientBrush(const LinearGradientBrushProperties& properties,
                                      const std::shared_ptr<GradientStopCollection>& stops,
                                      std::shared_ptr<LinearGradientBrush>& brush);

    void setTarget(const std::shared_ptr<Bitmap>& target);
    const std::shared_ptr<Bitmap>& getTarget() const { return target_; }
    void setAntialiasMode(AntialiasMode mode) { antialias_ = mode; }
    AntialiasMode getAntialiasMode() const { return antialias_; }
    void setTextAntialiasMode(TextAntialiasMode mode) { textAntialias_ = mode; }
    TextAntialiasMode getTextAntialiasMode() const { return textAntialias_; }
    void setTransform(const Matrix& matrix) { transform_ = matrix; }
    const Matrix& getTransform() const { return transform_; }

    void beginDraw();
    // D2DERR_WRONG_STATE without beginDraw or without a target, or when a
    // drawing call failed; the GPU image is uploaded either way.
    HRESULT endDraw();
    bool drawing() const { return begun_ && drawSurface_ != nullptr; }

    // Replaces every pixel of the target (no transform) by the colour; null
    // is transparent black.
    void clear(const Color* color);
    // Axis-aligned clips under the transform, nested; what is drawn outside
    // the innermost clip neither changes pixels nor counts as drawn.
    void pushAxisAlignedClip(const Rect& rect, AntialiasMode mode);
    void popAxisAlignedClip();
    void fillRectangle(const Rect& rect, const Brush& brush);
    void drawRectangle(const Rect& rect, const Brush& brush, float width, const StrokeStyle* style);
    void drawLine(Point p0, Point p1, const Brush& brush, float width, const StrokeStyle* style);
    void drawGeometry(const Geometry& geometry, const Brush& brush, float width, const StrokeStyle* style);
    // Direct2D's ellipse calls, and a closed polygon stroked without a path
    // object (drawn per frame by the preview's handles).
    void drawEllipse(Point centre, float radiusX, float radiusY, const Brush& brush, float width,
                     const StrokeStyle* style);
    void fillEllipse(Point centre, float radiusX, float radiusY, const Brush& brush);
    void drawPolygon(const Point* points, uint32_t count, const Brush& brush, float width, const StrokeStyle* style);
    // An open chain of cubic segments from start, stroked without a path
    // object (curves redrawn on every move of a drag).
    void drawBeziers(Point start, const BezierSegment* segments, uint32_t count, const Brush& brush, float width,
                     const StrokeStyle* style);
    // The opacity brush is not supported: a call with one fails the drawing.
    void fillGeometry(const Geometry& geometry, const Brush& brush, const Brush* opacityBrush = nullptr);
    // The triangle filled directly, without a geometry object: small marks
    // drawn many times a frame.
    void fillTriangle(const Point points[3], const Brush& brush);
    void drawTextLayout(Point origin, const Text::TextLayout& layout, const Brush& brush);
    // The bitmap's source rectangle (null: all of it) into the destination
    // rectangle (null: at the origin, unscaled), with an opacity and nearest,
    // linear or multi-sample sampling.
    void drawBitmap(const Bitmap& bitmap, const Rect* destination, float opacity, InterpolationMode mode,
                    const Rect* source = nullptr);
    // A colour glyph's premultiplied pixels over the target with its top
    // left at (x, y) in device pixels, scaled from the strike's size, smoothly
    // filtered; the transform does not apply.
    void drawGlyphBitmap(const Text::ColorBitmap& bitmap, float x, float y, float scale);
    // An SVG document read from memory, laid out in the viewport.
    HRESULT createSvgDocument(const void* bytes, size_t size, SizeU viewport, std::shared_ptr<SvgDocument>& document);
    // Draws the document in its viewport at the transform; a document librsvg
    // cannot draw fails the drawing.
    void drawSvgDocument(const SvgDocument& document);

    // Layer internals: the Cairo context while drawing, and the device box a
    // painter outside this class has touched.
    cairo_t* cairo() { return ensureCairo() ? cr_ : nullptr; }
    void markDrawn(double left, double top, double right, double bottom);

private:
    friend class Device;
    DeviceContext(std::shared_ptr<Factory> factory, std::shared_ptr<Gpu::Device> gpu);

    // A transparent surface for a GPU image, kept warm between drawings.
    struct PooledSurface {
        cairo_surface_t* surface = nullptr;
        uint32_t width = 0, height = 0;
        bool alphaOnly = false;
        std::vector<uint8_t> staging;  // converted rows for the upload
        uint64_t lastUse = 0;
    };
    PooledSurface* takeSurface(uint32_t width, uint32_t height, bool alphaOnly);
    void upload();
    void prepare();
    void markUser(double left, double top, double right, double bottom);
    bool ensureCairo();

    std::shared_ptr<Factory> factory_;
    std::shared_ptr<Gpu::Device> gpu_;
    std::shared_ptr<Bitmap> target_;
    AntialiasMode antialias_ = AntialiasMode::perPrimitive;
    TextAntialiasMode textAntialias_ = TextAntialiasMode::defaultMode;
    Matrix transform_;

    cairo_t* cr_ = nullptr;
    cairo_surface_t* drawSurface_ = nullptr;  // the target's pixels while drawing
    bool begun_ = false;
    bool faulted_ = false;
    PooledSurface* current_ = nullptr;  // the GPU image's surface while drawing
    double dirtyLeft_ = 0, dirtyTop_ = 0, dirtyRight_ = 0, dirtyBottom_ = 0;
    std::vector<std::unique_ptr<PooledSurface>> pool_;
    uint64_t useCounter_ = 0;
    // In the target's pixels; applied once Cairo's clip holds it (a save of its own).
    struct ClipBox {
        double left, top, right, bottom;
        bool applied;
    };
    std::vector<ClipBox> clips_;
};

}  // namespace Platform::Draw
