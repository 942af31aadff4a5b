// A three-line outlined text (Latin and Japanese, Noto Sans CJK JP at 72
// pixels, the edge decoration) laid out and painted into a GPU image, against
// the reference: Cairo filling and stroking the same glyph outlines at the
// same places into a reused surface, then one upload into the same image.
// Target: the text drawer within 1.3 times the reference.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/GlobalTables.h"
#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "media/TextDraw.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "platform/gpu/Half.h"

namespace {

const std::u16string text = u"Toriva Kelmat 2 text\n縁取り文字の速さを測る\nThe third line, 0123";
constexpr float size = 72, edgeRatio = 0.15f;
const Media::ColorF white{1, 1, 1, 1}, black{0, 0, 0, 1};

struct Services {
    System::IniFile mainSettings, systemConfig, styleConfig;
    std::unique_ptr<Media::Direct2DService> direct2D;
    std::unique_ptr<Media::Direct3DService> direct3D;
    std::unique_ptr<Resource::ResourceService> resources;
    Services()
    {
        const char* root = std::getenv("TORIVA_SOURCE_DIR");
        systemConfig.loadFile(
            System::String::utf8ToWide(std::string(root ? root : TORIVA_SOURCE_DIR) + "/defaults/system.conf"));
        styleConfig.loadMemory("[Font]\nControl=13,Noto Sans CJK JP\n");
        Global::defaultFontFamily = L"Noto Sans CJK JP";
        direct2D = std::make_unique<Media::Direct2DService>();
        direct3D = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
        resources = std::make_unique<Resource::ResourceService>(styleConfig);
    }
};

Services& services()
{
    static Services s;
    return s;
}

std::unique_ptr<Media::TextDraw> measured()
{
    auto draw = std::make_unique<Media::TextDraw>(text.c_str(), L"Noto Sans CJK JP", size, edgeRatio, 0, true, false,
                                                  false, false, 0, 0, 0, 1e9, 0, white, black);
    draw->drawText(nullptr);
    return draw;
}

std::unique_ptr<Media::ResourceBuffer> canvas(const Media::TextDraw& draw)
{
    Platform::Gpu::GpuLock lock;
    auto image =
        Media::ResourceBuffer::create(static_cast<uint32_t>(draw.pictureWidth()),
                                      static_cast<uint32_t>(draw.pictureHeight()), services().direct3D->pixelFormat);
    image->createTexture2D();
    return image;
}

void clear(Media::ResourceBuffer& image)
{
    Platform::Gpu::GpuLock lock;
    const float transparent[4] = {0, 0, 0, 0};
    image.clear(transparent);
}

void BM_TextDraw(benchmark::State& state)
{
    services();
    auto image = canvas(*measured());
    for (auto _ : state) {
        auto draw = measured();
        clear(*image);
        draw->drawToBuffer(*image);
    }
}
BENCHMARK(BM_TextDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The outlines the drawer paints, with their places.
struct Recorder final : Media::TextDrawTarget {
    struct Shape {
        std::shared_ptr<const Platform::Text::GlyphPath> path;
        float scale, x, y, width;
    };
    std::vector<Shape> shapes;
    void drawOutline(const std::shared_ptr<const Platform::Text::GlyphPath>& path, float scale, float x, float y,
                     const Media::ColorF*, float width, bool, const Media::ColorF&) override
    {
        shapes.push_back({path, scale, x, y, width});
    }
    void drawLine(float, float, float, float, const Media::ColorF&, float, bool) override {}
    void drawBitmap(const Platform::Text::ColorBitmap&, float, float, float) override {}
};

struct CairoPath final : Platform::Text::PathSink {
    cairo_t* cr;
    double x = 0, y = 0;
    explicit CairoPath(cairo_t* c) : cr(c) {}
    void beginFigure(float px, float py) override { cairo_move_to(cr, x = px, y = py); }
    void addLine(float px, float py) override { cairo_line_to(cr, x = px, y = py); }
    void addQuadraticBezier(float x1, float y1, float x2, float y2) override
    {
        cairo_curve_to(cr, x + 2.0 / 3 * (x1 - x), y + 2.0 / 3 * (y1 - y), x2 + 2.0 / 3 * (x1 - x2),
                       y2 + 2.0 / 3 * (y1 - y2), x2, y2);
        x = x2;
        y = y2;
    }
    void addBezier(float x1, float y1, float x2, float y2, float x3, float y3) override
    {
        cairo_curve_to(cr, x1, y1, x2, y2, x = x3, y = y3);
    }
    void endFigure(bool closed) override
    {
        if (closed) cairo_close_path(cr);
    }
};

void BM_CairoReference(benchmark::State& state)
{
    services();
    auto draw = measured();
    Recorder recorder;
    draw->drawText(&recorder);
    auto image = canvas(*draw);
    const int w = static_cast<int>(image->width), h = static_cast<int>(image->height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    std::vector<uint16_t> staging(static_cast<size_t>(w) * h * 4);
    uint16_t half[256];
    for (int i = 0; i < 256; ++i) half[i] = Platform::Gpu::floatToHalf(i / 255.0f);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        for (const Recorder::Shape& shape : recorder.shapes) {
            cairo_new_path(cr);
            CairoPath sink(cr);
            shape.path->replay(sink, shape.scale, shape.x, shape.y);
            cairo_set_line_width(cr, shape.width);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_stroke_preserve(cr);
            cairo_set_source_rgba(cr, 1, 1, 1, 1);
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const uint8_t* rows = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = rows + static_cast<ptrdiff_t>(y) * stride;
            uint16_t* out = staging.data() + static_cast<size_t>(y) * w * 4;
            for (int x = 0; x < w; ++x) {
                out[x * 4] = half[in[x * 4 + 2]];
                out[x * 4 + 1] = half[in[x * 4 + 1]];
                out[x * 4 + 2] = half[in[x * 4]];
                out[x * 4 + 3] = half[in[x * 4 + 3]];
            }
        }
        Platform::Gpu::GpuLock lock;
        services().direct3D->context->updateSubresource(image->texture, nullptr, staging.data(),
                                                        static_cast<uint32_t>(w) * 8);
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoReference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
