// The log window's repaint of 60 visible lines of a full ring of 200 against
// Pango laying out and drawing the same 60 lines directly, in one run; the
// repaint allocates nothing once the lines are laid out.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/CountingAllocator.h"
#include "bench/WindowBench.h"
#include "core/Log.h"
#include "core/LogService.h"
#include "core/StringConvert.h"
#include "panels/lists/LogComponent.h"
#include "platform/os/Codepage.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int visibleLines = 60;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

struct Fixture : Bench::WindowServices {
    Fixture()
        : WindowServices("log-bench",
                         "[Window]\nx=0\ny=0\nw=900\nh=1400\n[Window.log]\nhide=0\nleft=0\ntop=0\nright=1\n"
                         "bottom=1\narea=4\n[Logger]\nMaxViewLine=200\n")
    {
        Log::LogOptions options;
        options.folder = System::String::utf8ToWide((data / "log").string());
        options.debugger = false;
        System::acquireInstance<Log::LogService>(Setting::SettingService::mainSettingsFile(), options);
        for (int i = 0; i < 200; ++i)
            System::Log::info("Bench::LogView", "line %d of the ring, with some words to lay out in the font", i);
        panel = &System::acquireInstance<Component::LogComponent>();
        service->updateWindowLayout();
        drain();
        panel->view.onTimer();
    }
    ~Fixture()
    {
        System::releaseInstance<Component::LogComponent>();
        System::releaseInstance<Log::LogService>();
    }
    Component::LogComponent* panel;
};

// The same lines in the same font, each laid out and drawn from the bottom up.
struct Reference {
    Reference(int width, int height, int lineHeight_) : lineHeight(lineHeight_), height(height)
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        desc = pango_font_description_from_string("Noto Sans CJK JP 13px");
    }
    ~Reference()
    {
        pango_font_description_free(desc);
        g_object_unref(context);
        cairo_surface_destroy(surface);
    }
    void draw(const std::vector<std::string>& lines)
    {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0.125, 0.125, 0.125);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        for (size_t e = 0; e < lines.size(); ++e) {
            PangoLayout* l = pango_layout_new(context);
            pango_layout_set_font_description(l, desc);
            pango_layout_set_text(l, lines[e].data(), static_cast<int>(lines[e].size()));
            int w = 0, h = 0;
            pango_layout_get_pixel_size(l, &w, &h);
            cairo_move_to(cr, 0, height - static_cast<double>(e) * lineHeight - h);
            pango_cairo_show_layout(cr, l);
            g_object_unref(l);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
    int lineHeight, height;
    cairo_surface_t* surface;
    PangoContext* context;
    PangoFontDescription* desc;
};

void BM_LogRepaint60Of200(benchmark::State& state)
{
    Fixture f;
    Component::LogViewControl& view = f.panel->view;
    if (view.visibleCount < visibleLines) {
        state.SkipWithError("the view shows fewer than 60 lines");
        return;
    }
    // The view shows visibleCount lines; the reference draws the same ones.
    std::vector<std::string> lines;
    {
        std::lock_guard lock(Component::logService()->mutex());
        const auto& ring = Component::logService()->viewLines();
        for (int i = 0; i < view.visibleCount && i < static_cast<int>(ring.size()); ++i)
            lines.push_back(Platform::Os::ansiToUtf8(ring[static_cast<size_t>(i)].text));
    }
    Reference reference(view.controlRect.width, view.controlRect.height, view.lineHeight);
    view.paint();  // warm: every line laid out once
    double ours = 0, theirs = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = Bench::allocationCount();
        const auto a = Clock::now();
        view.paint();
        const auto b = Clock::now();
        allocations += Bench::allocationCount() - before;
        reference.draw(lines);
        const auto d = Clock::now();
        ours += seconds(a, b);
        theirs += seconds(b, d);
    }
    state.counters["ratio"] = ours / theirs;
    state.counters["target"] = 1.5;
    state.counters["allocs_per_repaint"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["lines"] = view.visibleCount;
}
BENCHMARK(BM_LogRepaint60Of200)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
