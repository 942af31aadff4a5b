// The preview's picture: an arrived 1920 x 1080 RGBA8 frame made the bitmap
// and painted fitted into 800 x 450 with 200 handles laid out and drawn,
// against the same done with Cairo directly (a swizzle loop into a reused
// RGB24 surface, a scaled paint with CAIRO_FILTER_GOOD, the shapes stroked
// directly); and the allocations of a drag step's repaint once warm (none).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>

#include "bench/BenchSupport.h"
#include "bench/CountingAllocator.h"
#include "bench/WindowBench.h"
#include "core/Singleton.h"
#include "effect/EffectBase.h"
#include "media/Direct3DService.h"
#include "media/resource/PreviewFrameImage.h"
#include "panels/preview/PreviewControl.h"
#include "panels/preview/PreviewFrameExchange.h"
#include "window/WindowClient.h"

namespace {

constexpr uint32_t frameWidth = 1920, frameHeight = 1080;
constexpr int areaWidth = 800, areaHeight = 450, handleCount = 200;

class BenchPanel : public Window::WindowClientRenderTarget {
public:
    BenchPanel() : WindowClientRenderTarget(L"bench", "Window.bench", {0, 0, 1, 1, 4, true}, 1) {}
    void paint() override {}
    void recreateClient() override {}
};

class NoEffect : public Effect::EffectBase {
public:
    NoEffect() : EffectBase(L"bench", kindFilter, mediaVideo) {}
    std::shared_ptr<EffectBase> create() override { return std::make_shared<NoEffect>(); }
};

// Where handle i sits, in NDC: a grid over the frame.
Anchor::Point handleAt(int i)
{
    return {-0.9f + 1.8f * static_cast<float>(i % 20) / 19.0f, -0.9f + 1.8f * static_cast<float>(i / 20) / 9.0f};
}

struct Preview {
    Bench::WindowServices services{"toriva-preview-bench", "[Window]\nx=0\ny=0\nw=900\nh=600\n"};
    std::unique_ptr<BenchPanel> panel;
    std::unique_ptr<Window::WindowControlHost> host;
    int32_t zoom = 0;
    std::unique_ptr<Component::PreviewControl> area;
    std::unique_ptr<Media::PreviewFrameImage> image;
    std::unique_ptr<Component::PreviewFrameExchange> exchange;
    std::shared_ptr<NoEffect> effect = std::make_shared<NoEffect>();

    Preview()
    {
        Bench::prepareDriver(false);
        System::acquireInstance<Media::Direct3DService>();
        panel = std::make_unique<BenchPanel>();
        services.service->updateWindowLayout();
        Bench::WindowServices::drain();
        host = std::make_unique<Window::WindowControlHost>(panel.get(), 200);
        area = std::make_unique<Component::PreviewControl>(*host, &zoom, 0, 0, areaWidth, areaHeight);
        host->updateLayout();
        image = std::make_unique<Media::PreviewFrameImage>();
        image->image.allocate(frameWidth, frameHeight, frameWidth * 4);
        for (uint32_t y = 0; y < frameHeight; ++y)
            for (uint32_t x = 0; x < frameWidth * 4; ++x) image->image.row(y)[x] = static_cast<uint8_t>(x * 7 + y);
        exchange = std::make_unique<Component::PreviewFrameExchange>(nullptr);
        // Half points, half rectangles; key points, so they are dashed.
        Anchor::AnchorList& list = area->video.anchors;
        list.reserve(handleCount, handleCount * 4);
        for (int i = 0; i < handleCount; ++i) {
            const Anchor::Point c = handleAt(i);
            Anchor::AnchorItem* item;
            if (i % 2 == 0) {
                item = &list.addItem(Anchor::AnchorItem::typePoint, {&c, 1});
            } else {
                const Anchor::Point corners[4] = {{c.x - 0.03f, c.y + 0.04f},
                                                  {c.x + 0.03f, c.y + 0.04f},
                                                  {c.x + 0.03f, c.y - 0.04f},
                                                  {c.x - 0.03f, c.y - 0.04f}};
                item = &list.addItem(Anchor::AnchorItem::typeRectangle, corners);
            }
            item->effect = effect;
            item->effectKey = effect.get();
            item->index = i + 1;
        }
        area->updateFrame(*image, *exchange);
    }
    ~Preview()
    {
        area.reset();
        host.reset();
        panel.reset();
        image.reset();
        System::releaseInstance<Media::Direct3DService>();
    }
};

Preview& preview()
{
    static Preview p;
    return p;
}

// The same work with Cairo directly.
struct Reference {
    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 900, 600);
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, frameWidth, frameHeight);
    ~Reference()
    {
        cairo_surface_destroy(frame);
        cairo_surface_destroy(window);
    }
    void run(const Media::ImageBuffer& image)
    {
        cairo_surface_flush(frame);
        uint8_t* out = cairo_image_surface_get_data(frame);
        const int stride = cairo_image_surface_get_stride(frame);
        for (uint32_t y = 0; y < frameHeight; ++y) {
            const uint8_t* in = image.row(y);
            uint8_t* o = out + static_cast<size_t>(y) * stride;
            for (uint32_t x = 0; x < frameWidth; ++x, in += 4, o += 4) {
                o[0] = in[2];
                o[1] = in[1];
                o[2] = in[0];
                o[3] = 0xFF;
            }
        }
        cairo_surface_mark_dirty(frame);
        cairo_t* cr = cairo_create(window);
        cairo_rectangle(cr, 0, 0, areaWidth, areaHeight);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.63);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, areaWidth, areaHeight);
        cairo_clip(cr);
        cairo_scale(cr, static_cast<double>(areaWidth) / frameWidth, static_cast<double>(areaHeight) / frameHeight);
        cairo_set_source_surface(cr, frame, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        const double dashes[2] = {3 * 1.2, 3 * 1.2};
        for (int i = 0; i < handleCount; ++i) {
            const Anchor::Point c = handleAt(i);
            const double x = (c.x + 1) * areaWidth / 2, y = (1 - c.y) * areaHeight / 2;
            for (int pass = 0; pass < 2; ++pass) {
                if (i % 2 == 0)
                    cairo_arc(cr, x, y, 20, 0, 2 * M_PI);
                else
                    cairo_rectangle(cr, x - 12, y - 9, 24, 18);
                cairo_set_line_width(cr, pass == 0 ? 1.8 : 1.2);
                cairo_set_dash(cr, dashes, pass == 0 ? 0 : 2, 0);
                if (pass == 0)
                    cairo_set_source_rgb(cr, 0, 0, 0);
                else
                    cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_stroke(cr);
            }
        }
        cairo_destroy(cr);
        cairo_surface_flush(window);
    }
};

void BM_PreviewFrameWithHandlesRatio(benchmark::State& state)
{
    Preview& p = preview();
    Reference reference;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        p.area->updateFrame(*p.image, *p.exchange);
        const auto t1 = std::chrono::steady_clock::now();
        reference.run(p.image->image);
        const auto t2 = std::chrono::steady_clock::now();
        ours += Bench::ms(t0, t1);
        theirs += Bench::ms(t1, t2);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["reference_ms"] = theirs / n;
    state.counters["ratio"] = ours / theirs;
    state.counters["target"] = 1.3;
}
BENCHMARK(BM_PreviewFrameWithHandlesRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_DragRepaintAllocations(benchmark::State& state)
{
    Preview& p = preview();
    p.area->video.paint();
    p.area->video.paint();
    const uint64_t before = Bench::allocationCount();
    for (auto _ : state) {
        p.area->video.layoutAnchors();
        p.area->video.paint();
    }
    state.counters["allocations_ratio"] =
        static_cast<double>(Bench::allocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["allocations_target"] = 0;
}
BENCHMARK(BM_DragRepaintAllocations)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
