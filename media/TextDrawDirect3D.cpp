#include "media/TextDrawDirect3D.h"

#include <cmath>
#include <mutex>
#include <unordered_map>

#include "core/Failure.h"
#include "core/Log.h"
#include "media/Direct2DService.h"
#include "media/ResourceBuffer.h"
#include "media/TextDraw.h"
#include "media/resource/RenderTargetDirect3D.h"
#include "media/resource/ResourceService.h"

namespace Media {

namespace {

using Platform::Draw::Point;

Platform::Draw::Color colorOf(const ColorF& c)
{
    return {c.r, c.g, c.b, c.a};
}

class SinkWriter final : public Platform::Text::PathSink {
public:
    explicit SinkWriter(Platform::Draw::GeometrySink& sink) : sink_(sink) {}
    void beginFigure(float x, float y) override { sink_.beginFigure({x, y}, Platform::Draw::FigureBegin::filled); }
    void addLine(float x, float y) override { sink_.addLine({x, y}); }
    void addQuadraticBezier(float x1, float y1, float x2, float y2) override
    {
        sink_.addQuadraticBezier({{x1, y1}, {x2, y2}});
    }
    void addBezier(float x1, float y1, float x2, float y2, float x3, float y3) override
    {
        sink_.addBezier({{x1, y1}, {x2, y2}, {x3, y3}});
    }
    void endFigure(bool closed) override
    {
        sink_.endFigure(closed ? Platform::Draw::FigureEnd::closed : Platform::Draw::FigureEnd::open);
    }

private:
    Platform::Draw::GeometrySink& sink_;
};

// Geometries by outline and em size. The outline is held, so that its
// address cannot come back for another glyph while the entry lives.
struct GeometryKey {
    const Platform::Text::GlyphPath* path;
    float scale;
    bool operator==(const GeometryKey&) const = default;
};
struct GeometryKeyHash {
    size_t operator()(const GeometryKey& k) const
    {
        return std::hash<const void*>()(k.path) * 31 + std::hash<float>()(k.scale);
    }
};
struct GeometryEntry {
    std::shared_ptr<const Platform::Text::GlyphPath> path;
    std::shared_ptr<const Platform::Draw::PathGeometry> geometry;
};
struct GeometryCache {
    static constexpr size_t limit = 8192;
    std::mutex mutex;
    std::unordered_map<GeometryKey, GeometryEntry, GeometryKeyHash> entries;
};

GeometryCache& geometryCache()
{
    static GeometryCache cache;
    return cache;
}

}  // namespace

TextDrawDirect3D::TextDrawDirect3D(RenderTargetDirect3D& target)
    : target_(target), round_(Resource::ResourceService::Get().strokeStyles.get(2).get())
{
}

std::shared_ptr<const Platform::Draw::PathGeometry> TextDrawDirect3D::geometry(
    const std::shared_ptr<const Platform::Text::GlyphPath>& path, float scale)
{
    constexpr const char* place = "Media::TextDraw::drawGlyph";
    GeometryCache& cache = geometryCache();
    const GeometryKey key{path.get(), scale};
    {
        std::lock_guard lock(cache.mutex);
        auto found = cache.entries.find(key);
        if (found != cache.entries.end()) return found->second.geometry;
    }
    std::shared_ptr<Platform::Draw::PathGeometry> made;
    Platform::Draw::HRESULT hr = Direct2DService::Get().factory->createPathGeometry(made);
    if (Platform::Draw::failed(hr))
        throw System::makeHResultException("Direct2DService::Get().factory->CreatePathGeometry", place, hr);
    std::shared_ptr<Platform::Draw::GeometrySink> sink;
    hr = made->open(sink);
    if (Platform::Draw::failed(hr)) throw System::makeHResultException("geometry->Open", place, hr);
    sink->setFillMode(Platform::Draw::FillMode::winding);
    SinkWriter writer(*sink);
    path->replay(writer, scale, 0, 0);
    hr = sink->close();
    if (Platform::Draw::failed(hr)) throw System::makeHResultException("slink->Close", place, hr);
    std::lock_guard lock(cache.mutex);
    if (cache.entries.size() >= GeometryCache::limit) cache.entries.clear();
    cache.entries[key] = {path, made};
    return made;
}

void TextDrawDirect3D::drawOutline(const std::shared_ptr<const Platform::Text::GlyphPath>& path, float scale, float x,
                                   float y, const ColorF* stroke, float strokeWidth, bool round, const ColorF& fill)
{
    fill_.setColor(colorOf(fill));
    const bool stroked = stroke && strokeWidth > 0;
    if (stroked) stroke_.setColor(colorOf(*stroke));
    target_.drawGeometry(geometry(path, scale), &fill_, x, y, stroked ? &stroke_ : nullptr, strokeWidth,
                         round ? round_ : nullptr);
}

void TextDrawDirect3D::drawLine(float x0, float y0, float x1, float y1, const ColorF& color, float width, bool round)
{
    stroke_.setColor(colorOf(color));
    target_.d2dContext->drawLine(Point{x0, y0}, Point{x1, y1}, stroke_, width, round ? round_ : nullptr);
}

void TextDrawDirect3D::drawBitmap(const Platform::Text::ColorBitmap& bitmap, float x, float y, float scale)
{
    target_.d2dContext->drawGlyphBitmap(bitmap, x, y, scale);
}

void TextDraw::drawToBuffer(ResourceBuffer& image)
{
    if (characterIndex == 0) return;
    RenderTargetDirect3D target(image);
    RenderTargetDirect3D::Scope scope(target);
    TextDrawDirect3D painter(target);
    // The painter ends with this call, also when the pass throws.
    struct Detach {
        TextDrawTarget*& context;
        ~Detach() { context = nullptr; }
    } detach{context};
    drawText(&painter);
}

void TextDraw::splitCharacters(const ResourceBuffer& atlas, CharacterCallback callback)
{
    const CharacterCallback consumed = std::move(callback);
    Platform::Gpu::GpuLock lock;
    int32_t outside = 0;
    for (const CharacterRect& cell : characters) {
        if (cell.cellWidth <= 0 || cell.cellHeight <= 0) continue;
        if (static_cast<int64_t>(cell.cellX) + cell.cellWidth > atlas.width ||
            static_cast<int64_t>(cell.cellY) + cell.cellHeight > atlas.height) {
            ++outside;
            continue;
        }
        auto image = ResourceBuffer::create(static_cast<uint32_t>(cell.cellWidth),
                                            static_cast<uint32_t>(cell.cellHeight), atlas.Direct3D.pixelFormat);
        image->createTexture2D();
        image->copyRegion(atlas, static_cast<uint32_t>(cell.cellX), static_cast<uint32_t>(cell.cellY),
                          static_cast<uint32_t>(cell.cellWidth), static_cast<uint32_t>(cell.cellHeight));
        consumed(std::move(image), cell.index, cell.time, cell.x + marginLeft, cell.y + marginTop, cell.z);
    }
    // Rows are wrapped at the largest image side, so only a text of more
    // rows than an image can hold gets here.
    if (outside > 0)
        System::Log::warn("Media::TextDraw::splitCharacters", "%d characters outside the character atlas not delivered",
                          outside);
}

}  // namespace Media
