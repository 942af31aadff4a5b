// The player bar and the level meter per playback frame: the seek bar, the
// counter's new time, the two channels with their markers, against the same
// fills and text drawn with Cairo and Pango directly; and the allocations of
// that repaint once warm (none).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "bench/BenchSupport.h"
#include "bench/CountingAllocator.h"
#include "bench/WindowBench.h"
#include "core/Singleton.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "effect/EffectService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "panels/preview/LevelMeterControl.h"
#include "panels/preview/PlayerNavigateControl.h"
#include "panels/preview/PreviewControl.h"
#include "window/WindowClient.h"

namespace {

constexpr int barWidth = 900, barHeight = 30, meterWidth = 24, meterHeight = 570;

class BenchPanel : public Window::WindowClientRenderTarget {
public:
    BenchPanel() : WindowClientRenderTarget(L"bench", "Window.bench", {0, 0, 1, 1, 4, true}, 1) {}
    void paint() override {}
    void recreateClient() override {}
};

struct Bar {
    Bench::WindowServices services{"toriva-player-bench", "[Window]\nx=0\ny=0\nw=900\nh=600\n"};
    std::unique_ptr<Effect::EffectService> effects = std::make_unique<Effect::EffectService>();
    std::unique_ptr<Undo::UndoService> undo = std::make_unique<Undo::UndoService>();
    std::unique_ptr<Edit::EditService> edit;
    std::unique_ptr<BenchPanel> panel;
    std::unique_ptr<Window::WindowControlHost> host;
    int32_t zoom = 0;
    std::unique_ptr<Component::PreviewControl> area;
    std::unique_ptr<Component::LevelMeterControl> meter;
    std::unique_ptr<Component::PlayerNavigateControl> bar;

    Bar()
    {
        Bench::prepareDriver(false);
        System::acquireInstance<Media::ImageService>();
        System::acquireInstance<Media::Direct3DService>();
        edit = std::make_unique<Edit::EditService>(nullptr, undo.get());
        undo->setEditService(edit.get());
        panel = std::make_unique<BenchPanel>();
        services.service->updateWindowLayout();
        Bench::WindowServices::drain();
        host = std::make_unique<Window::WindowControlHost>(panel.get(), 200);
        area = std::make_unique<Component::PreviewControl>(*host, &zoom, 0, 0, barWidth - meterWidth, meterHeight);
        meter =
            std::make_unique<Component::LevelMeterControl>(*host, barWidth - meterWidth, 0, meterWidth, meterHeight);
        bar = std::make_unique<Component::PlayerNavigateControl>(*host, *edit, *area, 0, meterHeight, barWidth,
                                                                 barHeight);
        host->updateLayout();
        Edit::Scene& s = *edit->getCurrentScene();
        s.lastFrame = 100000;
        s.playing = true;
    }
    ~Bar()
    {
        edit->getCurrentScene()->playing = false;
        bar.reset();
        meter.reset();
        area.reset();
        host.reset();
        panel.reset();
        edit.reset();
        undo.reset();
        effects.reset();
        System::releaseInstance<Media::Direct3DService>();
        System::releaseInstance<Media::ImageService>();
    }
    // One playback frame: the frame shown and its levels.
    void frame(int32_t f)
    {
        edit->getCurrentScene()->playStartFrame = f;
        bar->update();
        Component::LevelMeterValues levels;
        levels.frame = f;
        const float a = -50.0f + static_cast<float>(f % 50), b = -45.0f + static_cast<float>(f % 45);
        levels.levels = {a, a - 6, a + 2, -60, b, b - 6, b + 2, -60};
        meter->setValues(levels);
    }
};

Bar& bar()
{
    static Bar b;
    return b;
}

void fill(cairo_t* cr, double x, double y, double w, double h, double grey)
{
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

// The same fills and the counter's text, straight on Cairo and Pango.
struct Reference {
    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 900, 600);
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoLayout* layout = pango_layout_new(context);
    Reference()
    {
        PangoFontDescription* desc = pango_font_description_from_string("Noto Sans Mono CJK JP 14px");
        pango_layout_set_font_description(layout, desc);
        pango_font_description_free(desc);
    }
    ~Reference()
    {
        g_object_unref(layout);
        g_object_unref(context);
        cairo_surface_destroy(window);
    }
    void run(int32_t f)
    {
        cairo_t* cr = cairo_create(window);
        // The bar: seek bar (background, line, cursor) and counter.
        const double seekX = 120, seekW = barWidth - 12 - 120 - 224, y0 = meterHeight;
        fill(cr, seekX, y0, seekW, barHeight, 0.12);
        fill(cr, seekX + 3, y0 + 13, seekW - 6, 4, 0.3);
        fill(cr, seekX + seekW * (f % 1000) / 1000.0, y0 + 3, 7, barHeight - 6, 0.5);
        fill(cr, 6, y0, 106, barHeight, 0.12);
        char text[32];
        const double seconds = f / 30.0;
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60) % 60, static_cast<int>(seconds) % 60,
                      static_cast<int>(seconds * 100) % 100);
        pango_layout_set_text(layout, text, -1);
        int tw, th;
        pango_layout_get_pixel_size(layout, &tw, &th);
        cairo_save(cr);
        cairo_rectangle(cr, 6, y0, 106, barHeight);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
        cairo_move_to(cr, 6 + (106 - tw) / 2, y0 + (barHeight - th) / 2);
        pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
        // The meter: background, then per channel four zones, eleven scale
        // lines and two markers.
        const double mx = barWidth - meterWidth;
        fill(cr, mx, 0, meterWidth, meterHeight, 0.12);
        for (int c = 0; c < 2; ++c) {
            const double x = mx + 2 + c * 11, level = 200 + (f + c * 7) % 300;
            fill(cr, x, meterHeight - level, 9, level, 0.4);
            fill(cr, x, meterHeight - 380, 9, 380 - level, 0.2);
            fill(cr, x, meterHeight - 541, 9, 161, 0.25);
            fill(cr, x, 0, 9, meterHeight - 541, 0.3);
            for (int n = 1; n <= 11; ++n) fill(cr, x, meterHeight * n / 12.0, 9, 1, 0.12);
            fill(cr, x, meterHeight - level - 6, 9, 3, 0.45);
            fill(cr, x, meterHeight - level + 20, 9, 3, 0.12);
        }
        cairo_destroy(cr);
        cairo_surface_flush(window);
    }
};

void BM_PlaybackFrameBarAndMeterRatio(benchmark::State& state)
{
    Bar& b = bar();
    Reference reference;
    double ours = 0, theirs = 0;
    int32_t f = 0;
    for (auto _ : state) {
        ++f;
        const auto t0 = std::chrono::steady_clock::now();
        b.frame(f);
        const auto t1 = std::chrono::steady_clock::now();
        reference.run(f);
        const auto t2 = std::chrono::steady_clock::now();
        ours += Bench::ms(t0, t1);
        theirs += Bench::ms(t1, t2);
    }
    state.counters["ours_ms"] = ours / static_cast<double>(state.iterations());
    state.counters["reference_ms"] = theirs / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / theirs;
    state.counters["target"] = 1.5;
}
BENCHMARK(BM_PlaybackFrameBarAndMeterRatio)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

void BM_PlaybackFrameBarAndMeterAllocations(benchmark::State& state)
{
    Bar& b = bar();
    for (int32_t f = 0; f < 50; ++f) b.frame(f);
    const uint64_t before = Bench::allocationCount();
    int32_t f = 50;
    for (auto _ : state) b.frame(++f);
    state.counters["allocations_ratio"] =
        static_cast<double>(Bench::allocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["allocations_target"] = 0;
}
BENCHMARK(BM_PlaybackFrameBarAndMeterAllocations)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
