// 2D drawing into GPU images against Cairo and librsvg doing the same work by
// hand: a 1080p star outline (a reused surface, the stroke, one upload) and a
// 1080p SVG figure (the edited document drawn by librsvg, one upload). Ours
// and the reference alternate in one loop, so both see the same load; the
// counters give their mean times and the ratio.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "media/resource/Brushes.h"
#include "media/resource/RenderTargetDirect3D.h"
#include "media/resource/ResourceService.h"
#include "media/resource/SvgDocument.h"
#include "platform/gpu/GpuLock.h"
#include "platform/gpu/Half.h"

namespace {

constexpr uint32_t width = 1920, height = 1080;

struct Services {
    System::IniFile mainSettings, systemConfig, styleConfig;
    std::unique_ptr<Media::Direct2DService> direct2D;
    std::unique_ptr<Media::Direct3DService> direct3D;
    std::unique_ptr<Resource::ResourceService> resources;
    Services()
    {
        if (!std::getenv("MESA_SHADER_CACHE_DIR")) {
            static std::string dir = (std::filesystem::temp_directory_path() / "toriva-bench-mesa").string();
            setenv("MESA_SHADER_CACHE_DIR", dir.c_str(), 1);
        }
        const char* root = std::getenv("TORIVA_SOURCE_DIR");
        systemConfig.loadFile(
            System::String::utf8ToWide(std::string(root ? root : TORIVA_SOURCE_DIR) + "/defaults/system.conf"));
        styleConfig.loadMemory("[Font]\nControl=13,Noto Sans CJK JP\n");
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

// What every reference does after drawing: Cairo's premultiplied BGRA to
// half floats, one upload, the surface cleared for the next frame.
struct Upload {
    std::vector<uint16_t> half = std::vector<uint16_t>(static_cast<size_t>(width) * height * 4);
    uint16_t table[256];
    Upload()
    {
        for (int i = 0; i < 256; ++i) table[i] = Platform::Gpu::floatToHalf(i / 255.0f);
    }
    void run(cairo_surface_t* surface, Media::ResourceBuffer& image)
    {
        cairo_surface_flush(surface);
        uint8_t* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* in = data + static_cast<size_t>(y) * stride;
            uint16_t* out = half.data() + static_cast<size_t>(y) * width * 4;
            for (uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
                out[0] = table[in[2]];
                out[1] = table[in[1]];
                out[2] = table[in[0]];
                out[3] = table[in[3]];
            }
        }
        image.Direct3D.context->updateSubresource(image.texture, nullptr, half.data(), width * 8);
        image.Direct3D.context->flush();
        std::memset(data, 0, static_cast<size_t>(stride) * height);
        cairo_surface_mark_dirty(surface);
    }
};

std::vector<Platform::Draw::Point> starPoints(float x, float y, float w, float h)
{
    const double pi = 3.14159265358979323846, k = std::cos(72 * pi / 180) / std::cos(36 * pi / 180);
    std::vector<Platform::Draw::Point> points;
    for (int i = 0; i < 5; ++i) {
        const double outer = 72.0 * i * pi / 180, inner = (72.0 * i + 36) * pi / 180;
        points.push_back({static_cast<float>(x + w / 2 * (1 + std::sin(outer))),
                          static_cast<float>(y + h / 2 * (1 - std::cos(outer)))});
        points.push_back({static_cast<float>(x + w / 2 * (1 + k * std::sin(inner))),
                          static_cast<float>(y + h / 2 * (1 - k * std::cos(inner)))});
    }
    return points;
}

template <class Ours, class Reference>
void ratio(benchmark::State& state, double target, Ours&& ours, Reference&& reference)
{
    double oursTime = 0, referenceTime = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ours();
        const auto t1 = std::chrono::steady_clock::now();
        reference();
        const auto t2 = std::chrono::steady_clock::now();
        oursTime += std::chrono::duration<double, std::milli>(t1 - t0).count();
        referenceTime += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursTime / n;
    state.counters["reference_ms"] = referenceTime / n;
    state.counters["ratio"] = oursTime / referenceTime;
    state.counters["target"] = target;
}

// The star figure's outline (20 pixels, flat caps, miter joins) into a GPU
// image, as a figure draws it: clear, target, path, stroke, upload.
void BM_StarOutlineRatio(benchmark::State& state)
{
    auto& s = services();
    Platform::Gpu::GpuLock lock;
    auto image = Media::ResourceBuffer::create(width, height, s.direct3D->pixelFormat);
    image->createTexture2D();
    auto referenceImage = Media::ResourceBuffer::create(width, height, s.direct3D->pixelFormat);
    referenceImage->createTexture2D();
    const float color[4] = {1, 0.5f, 0, 1}, transparent[4] = {0, 0, 0, 0};
    const Resource::PathData& star = s.resources->pathData[Resource::PathDataList::star];
    const float t = 20 / star.strokeRatio;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    Upload upload;
    const auto points = starPoints(t / 2, t / 2, width - t, height - t);
    ratio(
        state, 1.3,
        [&] {
            image->clear(transparent);
            Media::RenderTargetDirect3D target(*image);
            Media::RenderTargetDirect3D::Scope scope(target);
            const auto brush = Resource::ColorBrush::create(*target.d2dContext, color);
            const auto geometry = star.createPathGeometry(t / 2, t / 2, width - t, height - t);
            target.d2dContext->drawGeometry(*geometry, *brush, 20, nullptr);
        },
        [&] {
            cairo_t* cr = cairo_create(surface);
            cairo_move_to(cr, points[0].x, points[0].y);
            for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, 1, 0.5, 0, 1);
            cairo_set_line_width(cr, 20);
            cairo_set_miter_limit(cr, 5);
            cairo_stroke(cr);
            cairo_destroy(cr);
            upload.run(surface, *referenceImage);
        });
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_StarOutlineRatio)->Unit(benchmark::kMillisecond)->UseRealTime();

const char* figureSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="36" viewBox="0 0 64 36">
  <path d="M32 2 L39 14 L52 14 L42 22 L46 34 L32 27 L18 34 L22 22 L12 14 L25 14 Z" fill="#ff0000"/>
  <circle cx="8" cy="8" r="6" fill="#ff0000"/><circle cx="56" cy="8" r="6" fill="#ff0000"/>
  <rect x="4" y="26" width="8" height="8" rx="2" fill="#ff0000"/><rect x="52" y="26" width="8" height="8" fill="#ff0000"/>
</svg>)";

// An SVG figure file at 1080p in the chosen colour: ours reads, inspects,
// recolours, sizes and draws it into a new GPU image; the reference draws
// the already edited document with librsvg into a reused surface.
void BM_SvgFigureRatio(benchmark::State& state)
{
    auto& s = services();
    const auto folder = std::filesystem::temp_directory_path() / "toriva-bench-svg";
    std::filesystem::create_directories(folder);
    const auto file = folder / "figure.svg";
    std::ofstream(file) << figureSvg;
    const std::wstring path = System::String::utf8ToWide(file.string());
    std::string edited = figureSvg;
    for (size_t at; (at = edited.find("#ff0000")) != std::string::npos;) edited.replace(at, 7, "#0000ff");
    edited.replace(edited.find("width=\"64\" height=\"36\""), 22, "width=\"1920\" height=\"1080\"");
    const float blue[4] = {0, 0, 1, 1};
    Platform::Gpu::GpuLock lock;
    auto referenceImage = Media::ResourceBuffer::create(width, height, s.direct3D->pixelFormat);
    referenceImage->createTexture2D();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    Upload upload;
    ratio(
        state, 1.2,
        [&] {
            auto image = Media::SvgDocument::createImage(path, width, height, blue, 0);
            if (!image) state.SkipWithError("no image");
        },
        [&] {
            RsvgHandle* handle =
                rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(edited.data()), edited.size(), nullptr);
            cairo_t* cr = cairo_create(surface);
            const RsvgRectangle viewport{0, 0, width, height};
            rsvg_handle_render_document(handle, cr, &viewport, nullptr);
            cairo_destroy(cr);
            g_object_unref(handle);
            upload.run(surface, *referenceImage);
        });
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_SvgFigureRatio)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
